/*
 * Lets the player type a new name, checks it with nameRefusal, and stores it in the player record.
 * A refused name shows its tip and leaves the panel open with the text as typed. An accepted one
 * is saved, the settings panel and main screen are redrawn, and the panel closes.
 */
#include "src/social/UI_ChangeNamePanel.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "src/core/GameManager.h"
#include "src/player/JsonHelper.h"
#include "src/social/SocialCommon.h"
#include "src/social/UI_SettingPanel.h"
#include "src/ui/PanelView.h"
#include "src/ui/TopTips.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::setText;

ENGINE_UI_REFS(UI_ChangeNamePanel, m_Title, m_Tips, m_OkText, m_PlaceholderText, m_InputField,
               m_OkBtn, m_CloseBtn);

void UI_ChangeNamePanel::awake() {
    BasePanel::awake();
    m_needAnimation = false;
    for (auto [t, id] : {std::pair{m_Title, 40065},
                         {m_Tips, 40066},
                         {m_OkText, 40067},
                         {m_PlaceholderText, 40068}})
        setText(t, uiText(id));
    // Limits typing only; nameRefusal checks the length again on OK, so both use kNameChars.
    if (m_InputField) m_InputField->setCharacterLimit(static_cast<int>(cats::social::kNameChars));
    if (m_OkBtn) m_OkBtn->onClick().addListener([this] { ClickOkBtn(); });
    if (m_CloseBtn) m_CloseBtn->onClick().addListener([this] { ClickCloseBtn(); });
}

void UI_ChangeNamePanel::OnEnter() {
    BasePanel::OnEnter();
    // Each opening starts from the name the player has, ready to be typed over.
    if (m_InputField) {
        m_InputField->setText(GameManager::PlayerData().Name);
        m_InputField->focus();
        m_InputField->selectAll();
    }
}

// True for an empty name as well as for one of white space only, as both give kNameEmpty.
bool UI_ChangeNamePanel::IsSpace(const std::string& name) {
    return cats::social::nameRefusal(name) == cats::social::kNameEmpty;
}

bool UI_ChangeNamePanel::ClickOkBtn() {
    // Without an input field the name is taken as empty, so it is refused rather than stored.
    const std::string typed = m_InputField ? m_InputField->text() : "";
    if (const int32_t tip = cats::social::nameRefusal(typed)) {
        TopTips::ShowTopTips(tip);
        return false;
    }
    auto& pd = GameManager::PlayerData();
    // The record is changed and saved before the redraws, so that whatever they read from it is
    // already the new name.
    pd.Name = typed;
    JsonHelper::Save(CacheKey::PlayerData, pd);
    if (UI_SettingPanel::mInstance) UI_SettingPanel::mInstance->ShowUI();
    // The hook is empty while the main screen is missing; the rename is complete without it.
    if (auto& redraw = SocialHooks::instance().redrawTexts) redraw();
    TopTips::ShowTopTips(cats::social::kNameChanged);
    ClickCloseBtn();
    return true;
}

// Also the last step of a successful rename. The field gives up focus before the panel goes, so
// that typing does not stay tied to a closed panel.
void UI_ChangeNamePanel::ClickCloseBtn() {
    if (m_InputField) m_InputField->blur();
    UIManager::Instance().BackToLasePanel();
}
