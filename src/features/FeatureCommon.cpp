/*
 * Ties the feature panels to the rest of the game: it links template type names to component
 * classes, holds the one shared set of main-screen hooks, and sends the panels' game messages. The
 * sign-in and wheel requests both pass through sendGame, which looks for a live connection first,
 * so the button code learns at once whether anything was sent.
 */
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

FeatureHooks& FeatureHooks::instance() {
    static FeatureHooks hooks;
    return hooks;
}

namespace cats::features {

// On false nothing was sent and the player has already seen the tip, so a caller that locked its
// buttons must unlock them itself. True means the message was handed over, not answered.
bool sendGame(GAME_MSG_ID id, JsonPtr body) {
    NetGameManager* net = NetGameManager::live();
    if (!net || !net->hasServer()) {
        TopTips::ShowTopTips(kNoNetwork);
        return false;
    }
    net->sendmsg(id, std::move(body));
    return true;
}

bool requestSignInInfo() {
    return sendGame(GAME_MSG_ID::SIGNININFO);
}

bool requestSpinInfo() {
    return sendGame(GAME_MSG_ID::SPININFO);
}

}  // namespace cats::features
