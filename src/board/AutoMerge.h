// The main screen's auto merge, bought in the auto-merge panel: timer -14 starts a run every
// second on the general routine runner, and a run slides one cat of the lowest level with a pair
// onto its partner, where the board merges them. Several runs may wait at once; UI_Main's
// `isAuto` keeps their merges apart. It sits on the main screen's object beside UI_Main and
// acts only for the main screen that is `UI_Main::live()`.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "src/player/PlayerData.h"

class UI_Main;

class AutoMerge : public engine::Behaviour {
public:
    static constexpr float kWait = 2.0f;   // a run's wait
    static constexpr float kSlide = 0.5f;  // one cat slides onto its partner

    explicit AutoMerge(UI_Main& main) : main_(main) {}

    // Candidates by level, ascending: opened cats with a row, not in the dragged cell.
    std::map<int32_t, std::vector<Player::CatAllData>> levelList() const;
    // The pair the next run would take: cells (from, to) of the lowest level with two cats.
    std::optional<std::pair<int32_t, int32_t>> nextPair() const;
    // Starts one run.
    void startRun();

private:
    engine::Routine run(float wait);
    void slide(int32_t fromIndex, int32_t toIndex);

    UI_Main& main_;
    engine::Tween slide_;
};
