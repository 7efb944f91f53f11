/*
 * Turns clicks and toggle changes into sounds through the active SoundManager. The template
 * supplies clip names and play type, which must be in place before awake, because awake attaches
 * no listener without clips or for ManualType.
 */
#include "src/ui/UISound.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Toggle.h"
#include "src/base/GameRandom.h"
#include "src/ui/BasePanel.h"

void UISound::readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext&) {
    if (auto it = props.find("clips"); it != props.end() && it->is_array()) {
        m_ClipsName.clear();
        for (const auto& n : *it)
            if (n.is_string()) m_ClipsName.push_back(n.get<std::string>());
    }
    m_Type = static_cast<PlayType>(props.value("playType", 0));
    m_isBGM = props.value("isBGM", false);
    m_fxSettings = static_cast<FXSettings>(props.value("fxSettings", 0));
}

void UISound::awake() {
    if (m_ClipsName.empty() || m_Type == PlayType::ManualType) return;
    // A panel plays its own sounds when it opens.
    if (gameObject().getComponent<BasePanel>()) return;
    // If the object has both components, the button is the one listened to.
    if (auto* button = gameObject().getComponent<engine::ui::Button>()) {
        button->onClick().addListener([this] { PlaySound(-1); });
    } else if (auto* toggle = gameObject().getComponent<engine::ui::Toggle>()) {
        toggle->onValueChanged().addListener([this](bool) { PlaySound(-1); });
    }
}

// Without an active manager or clips the call does nothing. TogetherType matters just for -1; an
// explicit index plays that single clip.
void UISound::PlaySound(int index) {
    SoundManager* sm = SoundManager::Active;
    if (!sm || m_ClipsName.empty()) return;
    const int count = static_cast<int>(m_ClipsName.size());
    if (index == -1) {
        if (m_Type == PlayType::TogetherType) {
            sm->PlaySoundEffect(m_ClipsName, m_fxSettings, false);
            return;
        }
        index = m_Type == PlayType::RandomType ? GameRandom::Range(0, count) : 0;
    }
    // With three clips, indexes 0 to 2 pass; 3 or -2 is ignored silently.
    if (index < 0 || index >= count) return;
    if (m_isBGM)
        sm->PlayBGM(m_ClipsName[index], true, 0.5f, 0.5f);
    else
        sm->PlaySoundEffect(m_ClipsName[index], m_fxSettings, false);
}
