// The map level panel: draws a MapRun and feeds it the frames and the player's taps. The world
// of the run (the grid with its road and overlay layers, the cat, the backdrop, the decorations
// and the run camera) is built by the panel below the interface; the template holds the screen
// parts: the tap area, the level heading, the resume button, the tutorial overlay and its finger.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/tilemap/Collider.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/run/MapRun.h"
#include "src/ui/BasePanel.h"

namespace engine {
class GameObject;
namespace tilemap {
class TileLayer;
class Camera;
class CameraFollow;
}  // namespace tilemap
namespace ui {
class SkeletonAnimation;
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

// On the running cat: a pearl or arrow it starts touching on the overlay layer disappears, and
// a pearl counts while the map panel runs.
class RunCat : public engine::Behaviour, public engine::tilemap::ContactHandler {
public:
    engine::tilemap::TileLayer* m_GemTilemap = nullptr;
    void onContactBegin(const engine::tilemap::Contact& c) override;
};

class UI_MapPanel : public BasePanel, public engine::ui::IBindable {
public:
    static UI_MapPanel* mInstance;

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
    static size_t GemPointsLeft();

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void buildWorld();
    void Map();
    void Flip();
    void RandomBGDecorate();
    bool CheckVector2(std::vector<RunCell>& occupied, int32_t x, int32_t y);
    void BattleResultLose();
    void syncCat();
    void FingerAnimation();

    MapRun run_;
    engine::Handle<engine::GameObject> m_WorldLife;  // m_World while it lives
    engine::GameObject *m_World = nullptr, *m_MapPanelObj = nullptr, *m_RunCat = nullptr,
                       *m_RunCatPos = nullptr, *m_Bg = nullptr, *m_DecoratePos = nullptr,
                       *m_CameraObj = nullptr;
    engine::tilemap::TileLayer *m_Tilemap = nullptr, *m_GemTilemap = nullptr;
    engine::tilemap::Camera* m_Camera = nullptr;
    engine::tilemap::CameraFollow* m_Follow = nullptr;
    engine::ui::SkeletonAnimation* m_Model = nullptr;
    engine::ui::Image* m_BgImage = nullptr;
    struct Decoration {
        engine::GameObject* go;
        float degreesPerSecond;
    };
    std::vector<Decoration> decorations_;
    bool IsShowBattleResult = false;
    bool paused_ = false;
    float fingerClock_ = 0;
};
