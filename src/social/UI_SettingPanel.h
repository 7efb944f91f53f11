// Settings: the player's name (with the rename button) and numeric id (with a copy button), one
// switch for all sound, the language among the shipped ones, how big numbers are written, and
// the version. The language and the notation are kept in the local settings; a new language is
// applied as a start does (through the update scene).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/LiveObject.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/core/Global.h"
#include "src/ui/BasePanel.h"

enum class enumMusicType : int32_t { Open = 0, Closed = 1 };

class UI_SettingPanel : public BasePanel,
                        public engine::ui::IBindable,
                        public engine::LiveBehaviour<UI_SettingPanel, engine::LiveWins::First> {
public:
    static inline UI_SettingPanel* const& mInstance = live_;
    // The languages of the content, in the order of the panel's buttons.
    static constexpr Language kLanguages[] = {Language::English, Language::ChineseSimplified,
                                              Language::ChineseTraditional, Language::Vietnamese};

    engine::ui::Text *m_Title = nullptr, *m_name = nullptr, *m_ID = nullptr, *m_NameText = nullptr,
                     *m_SoundText = nullptr, *m_ModifyText = nullptr, *m_CopyText = nullptr,
                     *m_VersionText = nullptr, *m_IDText = nullptr;
    engine::ui::Button *m_CloseBtn = nullptr, *m_ModifyBtn = nullptr, *m_CopyBtn = nullptr,
                       *m_SoundBtn = nullptr, *m_UnitsBtn = nullptr, *m_ScientificBtn = nullptr;
    std::vector<engine::ui::Button*> m_LanguageBtns;
    engine::GameObject *m_ONObj = nullptr, *m_OFFObj = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    enumMusicType CurrentMusicState() const { return m_CurMusicState; }
    void setCurrentMusicState(enumMusicType value);
    void ShowUI();
    void OpenMusic();
    void CloseMusic();
    void ClickSoundBtn();
    void ClickCopyBtn();
    void ClickModifyBtn();
    void ClickCloseBtn();
    void clickLanguageBtn(Language lang);
    void clickNotationBtn(cats::gold::Notation notation);

protected:
    void awake() override;

private:
    void showChoices();

    enumMusicType m_CurMusicState = enumMusicType::Closed;
};
