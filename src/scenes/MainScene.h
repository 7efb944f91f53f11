// The start of the scene "Main": the tutorial for a player who has not finished it, the
// configuration values, the main panel, the end of the loading screen, the offline revenue
// request, the box timers and the auto merge that was still running when the game was left.
#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "src/ui/TimerManager.h"

class MainScene : public engine::Behaviour,
                  public engine::LiveBehaviour<MainScene, engine::LiveWins::Last> {
public:
    // A guide value that marks the tutorial as skipped for good.
    static constexpr int32_t kGuideSkipped = 99999999;

    static inline MainScene* const& Active = live_;

    // Runs the start steps; false when the main panel did not open.
    bool openScreen(MyTimer::TimerManager& timers);
    // The auto merge left at `nowSeconds` (seconds since 1970, UTC): sets AutoAllTime and the
    // panel timer, or clears both when it has run out.
    static void resumeAuto(MyTimer::TimerManager& timers, int64_t nowSeconds);

    engine::GameObject* m_BgBlack = nullptr;
};
