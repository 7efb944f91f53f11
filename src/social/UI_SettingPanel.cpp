/*
 * Shows the player's name and id and lets the player switch sound, language and number notation.
 * Each choice goes to its global setting and engine::Prefs::save is called; the panel itself keeps
 * only m_CurMusicState, which OnEnter takes from the stored music flag. Sound and notation change
 * in place, while a new language is handed to GameManager. The button looks are always derived
 * from the current settings by showChoices.
 */
#include "src/social/UI_SettingPanel.h"

#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextServices.h"
#include "src/core/GameManager.h"
#include "src/features/FeatureCommon.h"
#include "src/social/SocialCommon.h"
#include "src/sound/SoundManager.h"
#include "src/ui/PanelView.h"
#include "src/ui/TopTips.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::setText;
using cats::panelview::show;

ENGINE_UI_REFS(UI_SettingPanel, m_Title, m_name, m_ID, m_NameText, m_IDText, m_SoundText,
               m_ModifyText, m_CopyText, m_VersionText, m_CloseBtn, m_ModifyBtn, m_CopyBtn,
               m_SoundBtn, m_UnitsBtn, m_ScientificBtn, m_LanguageBtns, m_ONObj, m_OFFObj);

void UI_SettingPanel::awake() {
    BasePanel::awake();
    // Spelling out std::pair in the first entry fixes the element type for the bare braces after
    // it.
    for (auto [t, id] : {std::pair{m_Title, 40020},
                         {m_NameText, 40021},
                         {m_SoundText, 40022},
                         {m_ModifyText, 40023},
                         {m_CopyText, 40024},
                         {m_IDText, 40300}})
        setText(t, uiText(id));
    auto on = [this](engine::ui::Button* b, void (UI_SettingPanel::*fn)()) {
        if (b) b->onClick().addListener([this, fn] { (this->*fn)(); });
    };
    on(m_CloseBtn, &UI_SettingPanel::ClickCloseBtn);
    on(m_ModifyBtn, &UI_SettingPanel::ClickModifyBtn);
    on(m_CopyBtn, &UI_SettingPanel::ClickCopyBtn);
    on(m_SoundBtn, &UI_SettingPanel::ClickSoundBtn);
    // Button i stands for kLanguages[i], so the button order in the template must match that
    // array. The double bound copes with unequal sizes: with 3 buttons and 2 languages the third
    // button gets no listener. showChoices uses the same pairing.
    for (size_t i = 0; i < m_LanguageBtns.size() && i < std::size(kLanguages); ++i)
        if (m_LanguageBtns[i])
            m_LanguageBtns[i]->onClick().addListener(
                [this, lang = kLanguages[i]] { clickLanguageBtn(lang); });
    if (m_UnitsBtn)
        m_UnitsBtn->onClick().addListener(
            [this] { clickNotationBtn(cats::gold::Notation::Units); });
    if (m_ScientificBtn)
        m_ScientificBtn->onClick().addListener(
            [this] { clickNotationBtn(cats::gold::Notation::Scientific); });
    setText(m_VersionText, cats::panelview::format(uiText(cats::social::kVersion),
                                                   {engine::Device::appVersion()}));
    ShowUI();
}

// Reads name, id and choices again, so a name changed since the last visit appears.
// m_CurMusicState must also match the stored flag here, because ClickSoundBtn flips that field and
// not the flag.
void UI_SettingPanel::OnEnter() {
    BasePanel::OnEnter();
    ShowUI();
    // Only the switch's face: the flags themselves stay as they are.
    if (GameManager::enableMusic()) {
        m_CurMusicState = enumMusicType::Open;
        OpenMusic();
    } else {
        m_CurMusicState = enumMusicType::Closed;
        CloseMusic();
    }
}

void UI_SettingPanel::ShowUI() {
    const auto& pd = GameManager::PlayerData();
    setText(m_name, pd.Name);
    setText(m_ID, std::to_string(pd.Gid));
    showChoices();
}

// The chosen language and notation wear the green look, the others grey.
void UI_SettingPanel::showChoices() {
    auto look = [](engine::ui::Button* b, bool chosen) {
        auto* img = b ? b->gameObject().getComponent<engine::ui::Image>() : nullptr;
        cats::panelview::setSprite(
            img, chosen ? "ui/common/button_green.svg" : "ui/common/button_gray.svg");
    };
    for (size_t i = 0; i < m_LanguageBtns.size() && i < std::size(kLanguages); ++i)
        look(m_LanguageBtns[i], Global::CurrLanguage == kLanguages[i]);
    const cats::gold::Notation n = cats::gold::currentNotation();
    look(m_UnitsBtn, n == cats::gold::Notation::Units);
    look(m_ScientificBtn, n == cats::gold::Notation::Scientific);
}

// The one place where a tap changes the sound: flags, saved settings, switch face and running
// audio all move together. The OnEnter path avoids it, since merely opening the panel would
// otherwise save settings and start or stop audio.
void UI_SettingPanel::setCurrentMusicState(enumMusicType value) {
    m_CurMusicState = value;
    const bool on = value == enumMusicType::Open;
    // One switch for both: music and effects go off, or on, together.
    GameManager::setEnableMusic(on);
    GameManager::setEnableSF(on);
    engine::Prefs::save();
    if (on) {
        OpenMusic();
        // Active may be null; the flags are already set by then, so the choice is kept even with
        // no sound manager running.
        if (SoundManager::Active) SoundManager::Active->EnableBGM(true);
    } else {
        CloseMusic();
        // Effects already sounding stop with the music, not at their end.
        if (SoundManager::Active) SoundManager::Active->StopAll(true);
    }
}

// Changes only which of the two objects is visible; it touches neither flag nor audio, so OnEnter
// can use it freely.
void UI_SettingPanel::OpenMusic() {
    show(m_ONObj, true);
    show(m_OFFObj, false);
}

void UI_SettingPanel::CloseMusic() {
    show(m_ONObj, false);
    show(m_OFFObj, true);
}

void UI_SettingPanel::ClickSoundBtn() {
    setCurrentMusicState(m_CurMusicState == enumMusicType::Open ? enumMusicType::Closed
                                                                : enumMusicType::Open);
}

// Copies the id as shown on the label. Without a label it takes Gid from the player record, the
// same number that ShowUI writes there.
void UI_SettingPanel::ClickCopyBtn() {
    engine::ui::TextServices::setClipboardText(
        m_ID ? m_ID->text() : std::to_string(GameManager::PlayerData().Gid));
    TopTips::ShowTopTips(cats::social::kIdCopied);
}

void UI_SettingPanel::ClickModifyBtn() {
    UIManager::Instance().PushPanel(UIPanelType::CHANGENAMEPANEL);
}

void UI_SettingPanel::ClickCloseBtn() {
    UIManager::Instance().BackToLasePanel();
    // Called after the panel has been left, and only if someone has set the hook.
    if (auto& closer = FeatureHooks::instance().showMenuCloser) closer();
}

void UI_SettingPanel::clickLanguageBtn(Language lang) {
    // Tapping the current language must do nothing, or it would set off a needless fresh start.
    if (lang == Global::CurrLanguage) return;
    // Saved before the change, so settings are written out ahead of the fresh start.
    engine::Prefs::save();
    // The texts, tables and panels of the new language come from a fresh start, as at launch.
    if (GameManager* gm = GameManager::Manager()) gm->ChangeLanguage(lang);
}

// Order matters: showChoices reads currentNotation(), so the new value has to be stored first or
// the old button would stay green. The redrawTexts hook then lets texts already on screen take the
// new notation, with no fresh start as for a language.
void UI_SettingPanel::clickNotationBtn(cats::gold::Notation notation) {
    if (notation == cats::gold::currentNotation()) return;
    Global::storeNotationSetting(notation);
    engine::Prefs::save();
    showChoices();
    if (auto& redraw = SocialHooks::instance().redrawTexts) redraw();
}
