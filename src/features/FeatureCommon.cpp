#include "src/features/FeatureCommon.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Template.h"
#include "src/features/UI_SignPanel.h"
#include "src/features/UI_SpinPanel.h"
#include "src/features/UI_TaskPanel.h"
#include "src/features/UI_TimepropsPanel.h"
#include "src/features/UI_TurnControl.h"
#include "src/servers/NetGameManager.h"
#include "src/ui/TopTips.h"

void registerFeatureComponents() {
    using engine::ui::ComponentRegistry;
    ComponentRegistry::registerType<UI_TaskPanel>("UI_TaskPanel");
    ComponentRegistry::registerType<UI_TaskItem>("UI_TaskItem");
    ComponentRegistry::registerType<UI_AchievementItem>("UI_AchievementItem");
    ComponentRegistry::registerType<UI_SignPanel>("UI_SignPanel");
    ComponentRegistry::registerType<UI_SignItem>("UI_SignItem");
    ComponentRegistry::registerType<UI_SpinPanel>("UI_SpinPanel");
    ComponentRegistry::registerType<UI_TurnControl>("UI_TurnControl");
    ComponentRegistry::registerType<UI_SpinWeightPanel>("UI_SpinWeightPanel");
    ComponentRegistry::registerType<UI_SpinWeightItem>("UI_SpinWeightItem");
    ComponentRegistry::registerType<UI_TimepropsPanel>("UI_TimepropsPanel");
    ComponentRegistry::registerType<UI_TimepropsItem>("UI_TimepropsItem");
}

FeatureHooks& FeatureHooks::current() {
    static FeatureHooks hooks;
    return hooks;
}

namespace features {

bool SendGame(GAME_MSG_ID id, JsonPtr body) {
    NetGameManager* net = NetGameManager::Current();
    if (!net) {
        TopTips::ShowTopTips(kNoNetwork);
        return false;
    }
    net->sendmsg(id, std::move(body));
    return true;
}

bool RequestSignInInfo() {
    return SendGame(GAME_MSG_ID::SIGNININFO);
}

bool RequestSpinInfo() {
    return SendGame(GAME_MSG_ID::SPININFO);
}

std::string Format(std::string text, const std::vector<std::string>& values) {
    for (size_t k = 0; k < values.size(); ++k) {
        const std::string key = "{" + std::to_string(k) + "}";
        for (size_t at = text.find(key); at != std::string::npos;
             at = text.find(key, at + values[k].size()))
            text.replace(at, key.size(), values[k]);
    }
    return text;
}

void SetText(engine::ui::Text* t, const std::string& s) {
    if (t && t->text() != s) t->setText(s);
}

void Show(engine::GameObject* go, bool on) {
    if (go && go->activeSelf() != on) go->setActive(on);
}

void SetSprite(engine::ui::Image* img, const std::string& path) {
    if (img && img->sprite() != path) img->setSprite(path);
}

void SetButton(engine::ui::Button* button, bool enabled) {
    if (!button) return;
    button->setInteractable(enabled);
    if (auto* img = button->gameObject().getComponent<engine::ui::Image>()) img->setGray(!enabled);
}

}  // namespace features
