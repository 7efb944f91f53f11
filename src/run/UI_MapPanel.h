// The map level panel: draws a MapRun and feeds it the frames and the player's taps. The world
// of the run (the grid with its road and overlay layers, the cat, the backdrop, the decorations
// and the run camera) is built by the panel below the interface; the template holds the screen
// parts: the tap area, the level heading, the resume button, the tutorial overlay and its finger.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/LiveObject.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/run/MapRun.h"
#include "src/run/RunWorld.h"
#include "src/ui/BasePanel.h"

namespace engine {
class GameObject;
namespace ui {
class SoundPlayer;
}  // namespace ui
}  // namespace engine

// The full-screen area that catches the run's taps (a press counts, as a finger down does).
class RunTapArea : public engine::Behaviour, public engine::ui::IPointerDownHandler {
public:
    void onPointerDown(engine::ui::PointerEventData& e) override;
    // A press since the last call.
    bool take();

private:
    bool pressed_ = false;
};

class UI_MapPanel : public BasePanel,
                    public engine::ui::IBindable,
                    public engine::LiveBehaviour<UI_MapPanel, engine::LiveWins::First> {
public:
    static inline UI_MapPanel* const& mInstance = live_;

    RunTapArea* m_TapArea = nullptr;
    engine::ui::Button *m_Carryon = nullptr, *m_Tutorial = nullptr;
    engine::ui::Text *m_CarryonText = nullptr, *m_TutorialText = nullptr, *m_StageText = nullptr,
                     *m_PearlText = nullptr;
    engine::GameObject *m_fingerObj = nullptr, *m_finger = nullptr;
    engine::ui::SoundPlayer *m_Sound = nullptr, *m_CatSound = nullptr, *m_ResultSound = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;
    void OnExit() override;

    void Enter();
    void GamePause();
    void ClickCarryOn();
    void ClickTutorial();
    void ShowBattleResult();
    void ResetState();
    void ResetMapData();

    const MapRun& run() const { return run_; }
    MapRun& run() { return run_; }
    // Pearls of the last run still lying on the path (none: a perfect clear).
    static size_t gemPointsLeft();

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void Map();
    void Flip();
    void RandomBGDecorate();
    bool CheckVector2(std::vector<RunCell>& occupied, int32_t x, int32_t y);
    void BattleResultLose();
    void FingerAnimation();

    MapRun run_;
    RunWorld world_;
    struct Decoration {
        engine::GameObject* go;
        float degreesPerSecond;
    };
    std::vector<Decoration> decorations_;
    bool IsShowBattleResult = false;
    bool paused_ = false;
    float fingerClock_ = 0;
};
