// What the message handlers do to panels that are built elsewhere (sign-in, wheel, mail, rank
// and offline revenue panels). Each hook is set by its panel while it exists; an empty hook
// means the panel is not there. Opening a panel goes through GameHooks::pushPanel (UIManager).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct ServerUiHooks {
    // Sign-in panel: grants the day's reward (1 normal, 2 double) and redraws.
    std::function<void(int32_t type)> signInReward;
    int32_t signInType = 1;  // which button sent SIGNIN (m_Type)
    // Sign-in panel: the server refused its take (nothing is credited).
    std::function<void()> signInRefused;
    // Main screen red dots (sign-in, wheel, mail).
    std::function<void()> refreshRedDots;
    std::function<void(bool on)> mailRedDot;
    // A new mail that came before the main screen (the list sent at entry): the main screen
    // lights its point when it opens.
    bool mailRedDotWaiting = false;

    // Mail panel: redraw all, redraw one row, show and grant a reward (kind 0 gold, 1 diamonds,
    // 2 both, 3 neither). Without the panel a reward is credited at once.
    std::function<void()> redrawMailPanel;
    std::function<void(size_t row)> redrawMailRow;
    std::function<void(int32_t kind, const std::string& gold, int32_t diamond)> mailReward;

    // Rank panel: whether it is open and active, and its redraw for a type (1 or 3).
    std::function<bool()> rankPanelActive;
    std::function<void(int32_t type)> redrawRankPanel;
    int32_t rankType = 1;  // m_RankType

    // Wheel panel and its turning control (target index −i).
    std::function<void()> redrawSpinPanel;
    std::function<void(int32_t targetIndex)> startWheel;
    // The wheel panel's one awaited spin reply: true once per SPIN it sent. While the panel
    // lives, a reply it did not ask for (a repeat) is dropped before anything is charged.
    std::function<bool()> takeSpinReply;

    // Offline revenue panel, which grants the gold itself; without it the gold is added at once.
    std::function<void()> openOfflineRevenuePanel;

    static ServerUiHooks& instance();
};
