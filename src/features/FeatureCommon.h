// What the feature panels share: their registration for the templates, the few things they ask
// of the main screen (set by it, empty while it is missing), the requests that open the server's
// panels, and the texts they show (the view helpers are src/ui/PanelView.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Forward.h"
#include "src/net/JsonData.h"
#include "src/servers/GameMsgId.h"

// Registers UI_TaskPanel, UI_TaskItem, UI_AchievementItem, UI_SignPanel, UI_SignItem,
// UI_SpinPanel, UI_TurnControl, UI_SpinWeightPanel, UI_SpinWeightItem, UI_TimepropsPanel and
// UI_TimepropsItem. Safe to call more than once.
void registerFeatureComponents();

struct FeatureHooks {
    // UI_Main::SpinRewards: credits a wheel's pending gold (0) or diamonds (1) with its burst.
    std::function<void(int32_t type, const std::string& gold, int32_t diamond)> spinRewards;
    // Shows the side menu's close button again (the menu's buttons hid it).
    std::function<void()> showMenuCloser;

    static FeatureHooks& instance();
};

namespace cats::features {

// Texts the panels show besides their template captions.
inline constexpr int32_t kNoNetwork = 1005;
inline constexpr int32_t kNotEnoughDiamonds = 40059;
inline constexpr int32_t kTimeSkipped = 40058;
inline constexpr int32_t kClaim = 40033;
inline constexpr int32_t kSignDay = 40029;

// Sends a game message when a game connection exists; false (and tip 1005) when it does not.
bool sendGame(GAME_MSG_ID id, JsonPtr body = JsonData::Create());

// The main screen's sign-in and wheel buttons: ask the server, whose reply opens the panel.
bool requestSignInInfo();
bool requestSpinInfo();

}  // namespace cats::features
