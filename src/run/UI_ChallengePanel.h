// The challenge run: draws a ChallengeRun in the shared run world and feeds it frames and taps.
// Over the world the template holds the tap area, the progress bar with its diamond markers and
// the map labels ("33%" at each map's finish, placed over the world each frame). A lost run is
// offered a revive when the day still allows one; otherwise, and after a won run, the result.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/LiveObject.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/run/ChallengeRun.h"
#include "src/run/RunWorld.h"
#include "src/ui/BasePanel.h"

class RunTapArea;
namespace engine::ui {
class SoundPlayer;
class Slider;
}  // namespace engine::ui

// The progress bar of a challenge: its value and the diamond markers along it.
class UI_ChallengeSliderPanel
    : public engine::Behaviour,
      public engine::ui::IBindable,
      public engine::LiveBehaviour<UI_ChallengeSliderPanel, engine::LiveWins::First> {
public:
    static inline UI_ChallengeSliderPanel* const& mInstance = live_;
    static constexpr int32_t m_PlannedSpeedLength = 900;  // the bar's length in interface units

    engine::ui::Slider* m_plannedSpeed = nullptr;
    std::vector<engine::GameObject*> m_RewardDiamondList;

    void describeRefs(engine::ui::RefBinder& b) override;
    void Slider(int32_t m_CurrentIndex, int32_t m_linkedPointsCount);
    // Shows one marker per entry of `markers` (0 … 1 along the bar) and hides the others.
    void setMarkers(const std::vector<float>& markers);
};

class UI_ChallengePanel : public BasePanel,
                          public engine::ui::IBindable,
                          public engine::LiveBehaviour<UI_ChallengePanel, engine::LiveWins::First> {
public:
    static inline UI_ChallengePanel* const& mInstance = live_;

    RunTapArea* m_TapArea = nullptr;
    engine::GameObject* m_Progressrate = nullptr;
    engine::ui::Text* m_ProgressrateText = nullptr;
    std::vector<engine::ui::Text*> m_progressRateText;  // their number bounds the maps of a run
    engine::ui::SoundPlayer *m_Sound = nullptr, *m_CatSound = nullptr, *m_ResultSound = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;
    void OnExit() override;

    // Offers a revive or shows the result (the run is over).
    void ShowBattleResult();
    // Shows and grants the result of this run, once.
    void showResult();
    // After the revive's video: the same chain again, the cat at the marker its progress earned.
    void Resurrected();
    void ResetState();

    const ChallengeRun& challenge() const { return run_; }
    ChallengeRun& challenge() { return run_; }
    // Whether the label of map `i` shows (a laid map with a finish).
    bool labelShown(size_t i) const;

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void Map(bool revive);
    void startRun();
    void BattleResultLose();
    void placeLabels();

    ChallengeRun run_;
    RunWorld world_;
    std::mt19937 rnd_;
    bool IsShowBattleResult = false;
    bool started_ = false;      // the chain could be laid (else no revive is offered)
    bool resultShown_ = false;  // this run's diamonds went out
};
