// The map panel: its world, its frame and its overlays (see UI_MapPanel.h).
//
// Sections: tap area, panel life, the world, frame, end and reset, pause and tutorial,
// decorations.
#include "src/run/UI_MapPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/tilemap/Camera.h"
#include "engine/tilemap/CameraFollow.h"
#include "engine/tilemap/Grid.h"
#include "engine/tilemap/TileLayer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Effects.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SoundPlayer.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/run/RunArt.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/backgroundData.h"
#include "src/tables/catData.h"
#include "src/ui/PanelView.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::setText;
using cats::panelview::show;
using engine::GameObject;
using engine::tilemap::Cell;

namespace {

constexpr int kTextResume = 40073, kTextTutorial = 40195, kTextStage = 40044;

}  // namespace

// ---- tap area ------------------------------------------------------------------------

void RunTapArea::onPointerDown(engine::ui::PointerEventData&) {
    pressed_ = true;
}

// Reading the press also clears it, so several presses between two frames count as one tap.
bool RunTapArea::take() {
    const bool p = pressed_;
    pressed_ = false;
    return p;
}

// ---- panel life ---------------------------------------------------------------------------------

size_t UI_MapPanel::gemPointsLeft() {
    return mInstance ? mInstance->run_.path.GemPoints.size() : 0;
}

ENGINE_UI_REFS(UI_MapPanel, m_TapArea, m_Carryon, m_CarryonText, m_Tutorial, m_TutorialText,
               m_StageText, m_PearlText, m_fingerObj, m_finger, m_Sound, m_CatSound, m_ResultSound);

void UI_MapPanel::awake() {
    BasePanel::awake();
    m_needAnimation = false;
    if (m_Carryon) m_Carryon->onClick().addListener([this] { ClickCarryOn(); });
    if (m_Tutorial) m_Tutorial->onClick().addListener([this] { ClickTutorial(); });
    setText(m_CarryonText, uiText(kTextResume));
    setText(m_TutorialText, uiText(kTextTutorial));
    auto& hooks = GameHooks::instance();
    // Both hooks capture nothing and look up mInstance on each call, so they hold no pointer to a
    // panel that may be gone.
    hooks.runMapPanel = [] {
        UI_MapPanel* p = mInstance;
        if (!p) return GameHooks::RunPanel::None;
        return p->isActiveAndEnabled() ? GameHooks::RunPanel::Active
                                       : GameHooks::RunPanel::Inactive;
    };
    hooks.pauseRun = [] {
        if (mInstance) mInstance->GamePause();
    };
    world_.Build("RunWorld");
}

void UI_MapPanel::onDestroy() {
    // Only the live instance removes the hooks; a second panel being destroyed must not cut off
    // the one still in use.
    if (isLive()) {
        GameHooks::instance().runMapPanel = nullptr;
        GameHooks::instance().pauseRun = nullptr;
    }
    world_.Destroy();
    BasePanel::onDestroy();
}

void UI_MapPanel::OnEnter() {
    BasePanel::OnEnter();
    Enter();
}

void UI_MapPanel::OnExit() {
    BasePanel::OnExit();
    world_.Show(false);
}

void UI_MapPanel::Enter() {
    // The run's world draws below the interface: the main screen goes while the cat runs.
    if (auto leave = GameHooks::instance().leaveMainScreen) leave();
    // The order matters from here: the reset clears the world with the old run still in run_, Map
    // then starts the new run, and the decorations and the stage heading read the level that Map
    // loaded.
    ResetMapData();
    world_.Show(true);
    Map();
    GameConfigData::mIsMap = true;
    if (world_.m_Camera) world_.m_Camera->setDepth(1);
    if (m_Sound) m_Sound->play(0);
    RandomBGDecorate();
    setText(m_StageText, cats::panelview::format(uiText(kTextStage), {std::to_string(run_.mapId)}));
    // A level that cannot be run ends as a loss at once, with its reason in the log.
    if (run_.outcome == MapRun::Outcome::Lost) BattleResultLose();
}

// ---- the world ----------------------------------------------------------------------------------

void UI_MapPanel::Map() {
    // The next level of a player whose records name levels the tables no longer have (content
    // that shrank) is past the last one: play the last level instead of refusing the run.
    if (const auto* maps = TableWrapper<mapsData>::Instance;
        maps && !maps->GetData(GameConfigData::mCurrentMap)) {
        // Finds the highest id in the table. With levels 1 to 50, a stored 60 becomes 50; a
        // missing id below the highest is left as it is, and so is every id when the table is
        // empty. The result goes back into mCurrentMap, so later readers see the level really
        // played.
        int32_t last = 0;
        for (const auto& [id, row] : maps->GetDictionary()) last = std::max(last, id);
        if (last > 0 && GameConfigData::mCurrentMap > last) GameConfigData::mCurrentMap = last;
    }
    const auto& pd = GameManager::PlayerData();
    const auto* cats = TableWrapper<catData>::Instance;
    // Without the table the cat is null, and Start is called with that null.
    const catData* cat = cats ? cats->GetData(pd.CurCatid()) : nullptr;
    run_.Start(GameConfigData::mCurrentMap, cat);
    run_.selfContacts = false;  // the engine's contacts report the cells the cat touches

    world_.drawRun(run_, pd.CurCatid(), run_.mapsdata ? run_.mapsdata->BackGround : 0);
    // The flip comes 0.05 seconds later and looks the model up only then, so Flip tests it for
    // null.
    if (run_.mapsdata && run_.mapsdata->Direction == 2) invoke([this] { Flip(); }, 0.05f);
}

void UI_MapPanel::Flip() {
    if (world_.m_Model) world_.m_Model->setFlipY(true);
}

// ---- frame --------------------------------------------------------------------------------------

void UI_MapPanel::update() {
    // The tap is taken even when the frame returns early below, so a press made during a pause is
    // dropped and does not act on the first frame after it.
    const bool tapped = m_TapArea && m_TapArea->take();
    if (paused_ || run_.IsShow) {
        show(m_fingerObj, run_.fingerShown && !paused_);
        return;
    }
    // Step comes before everything that draws or plays sounds: the events and counts read below
    // are those of this very frame.
    run_.Step(gameObject().engine().time().deltaTime(), tapped);
    const MapRun::Events& ev = run_.events;
    world_.Frame(run_);
    // The turn is scaled by the frame time, so it does not depend on the frame rate; the early
    // return above also halts it during a pause or a tutorial.
    for (const Decoration& d : decorations_)
        if (d.go)
            d.go->transform().setLocalRotationZ(d.go->transform().localRotationZ() +
                                                d.degreesPerSecond *
                                                    gameObject().engine().time().deltaTime());
    if (ev.jumped && m_CatSound) m_CatSound->play(1);
    if (ev.pearls > 0 && m_CatSound) m_CatSound->play(2);
    // The total is the pearls collected plus those still on the path: 3 collected with 7 left
    // shows "3 / 10".
    if (m_PearlText)
        setText(m_PearlText, std::to_string(run_.m_GemCount) + " / " +
                                 std::to_string(run_.m_GemCount + run_.path.GemPoints.size()));
    show(m_fingerObj, run_.fingerShown);
    if (run_.fingerShown) FingerAnimation();
    // The overlay stays and the cat's model stands still until ClickTutorial undoes both.
    if (ev.tutorial) {
        show(m_Tutorial ? &m_Tutorial->gameObject() : nullptr, true);
        if (world_.m_Model) world_.m_Model->setPaused(true);
    }
    // A win is tested first, so a frame that reports both events counts as won.
    if (ev.won) {
        GameConfigData::mIsWin = true;
        ShowBattleResult();
    } else if (ev.lost) {
        BattleResultLose();
    }
}

void UI_MapPanel::FingerAnimation() {
    // The finger taps back and forth over the screen's middle.
    if (!m_finger) return;
    // Unscaled time keeps the finger's rhythm independent of the time scale.
    fingerClock_ += gameObject().engine().time().unscaledDeltaTime();
    // A cosine eases t from 0 to 1 in 0.7 seconds and back in the next 0.7: at 0.35 seconds t is
    // 0.5. The finger thus moves between (20, -20) and (40, -40), slowing at both ends.
    const float t = 0.5f - 0.5f * std::cos(fingerClock_ / 0.7f * 3.14159265f);
    m_finger->transform().setLocalPosition({20 + 20 * t, -20 - 20 * t, 0});
}

// ---- end and reset ------------------------------------------------------------------------------

void UI_MapPanel::BattleResultLose() {
    GameConfigData::mIsWin = false;
    // The flag is set while a result is pending, so another loss reported within the half second
    // neither plays the sound again nor pushes a second result panel.
    if (IsShowBattleResult) return;
    if (m_CatSound) m_CatSound->play(0);
    world_.Die();
    IsShowBattleResult = true;
    invoke(
        [this] {
            // mIsWin was set to false above, which ShowBattleResult needs to choose the sound.
            ShowBattleResult();
            IsShowBattleResult = false;
        },
        0.5f);
}

void UI_MapPanel::ShowBattleResult() {
    show(m_fingerObj, false);
    world_.Show(false);
    if (m_ResultSound) m_ResultSound->play(GameConfigData::mIsWin ? 0 : 1);
    UIManager::Instance().PushPanel(UIPanelType::BATTLERESULTPANEL);
}

void UI_MapPanel::ResetState() {
    ResetMapData();
    if (world_.m_Camera) world_.m_Camera->setDepth(-1);
}

void UI_MapPanel::ResetMapData() {
    // Clear is given the run that was drawn, so it has to come before the next Start replaces that
    // run's data.
    world_.Clear(run_);
    paused_ = false;
    IsShowBattleResult = false;
    fingerClock_ = 0;
    show(m_Carryon ? &m_Carryon->gameObject() : nullptr, false);
    show(m_Tutorial ? &m_Tutorial->gameObject() : nullptr, false);
    show(m_fingerObj, false);
    // Throws away a press left over from before the reset, which would otherwise count as the new
    // run's first tap.
    if (m_TapArea) m_TapArea->take();
}

// ---- pause and tutorial -------------------------------------------------------------------------

void UI_MapPanel::GamePause() {
    // Only a run on screen pauses; after its result the world is hidden.
    if (!world_.isShown() || run_.outcome != MapRun::Outcome::Running) return;
    paused_ = true;
    run_.GamePause();
    if (m_CarryonText && world_.m_CameraObj)
        m_CarryonText->gameObject().transform().setLocalRotationZ(
            world_.m_CameraObj->transform().localRotationZ());
    show(m_Carryon ? &m_Carryon->gameObject() : nullptr, true);
    // The time scale belongs to the whole engine, so everything that runs on scaled time stops
    // with the run; ClickCarryOn sets it back to 1.
    gameObject().engine().time().setTimeScale(0);
}

void UI_MapPanel::ClickCarryOn() {
    if (!paused_) return;
    paused_ = false;
    run_.ClickCarryOn();
    if (run_.tutorialOpen) run_.IsShow = true;  // the tutorial still waits for its tap
    gameObject().engine().time().setTimeScale(1);
    show(m_Carryon ? &m_Carryon->gameObject() : nullptr, false);
}

void UI_MapPanel::ClickTutorial() {
    // A paused run has to be resumed first; until then the tutorial stays open and keeps waiting.
    if (paused_) return;
    show(m_Tutorial ? &m_Tutorial->gameObject() : nullptr, false);
    run_.ClickTutorial();
    if (world_.m_Model) world_.m_Model->setPaused(false);
}

// ---- decorations --------------------------------------------------------------------------------

bool UI_MapPanel::CheckVector2(std::vector<RunCell>& occupied, int32_t x, int32_t y) {
    // Tests and reserves in one call: a free cell is added and gives true, a taken one gives false
    // and changes nothing. The list therefore holds no cell twice.
    for (const RunCell& c : occupied)
        if (c.x == x && c.y == y) return false;
    occupied.push_back({x, y});
    return true;
}

// Replaces the old decorations with new ones beside the road. Cells on and next to the road are
// reserved first, then every third node gets one try at a free cell nearby, and update turns what
// was placed.
void UI_MapPanel::RandomBGDecorate() {
    for (Decoration& d : decorations_)
        if (d.go) engine::destroy(d.go);
    decorations_.clear();
    const auto* bgs = TableWrapper<backgroundData>::Instance;
    const backgroundData* bg =
        run_.mapsdata && bgs ? bgs->GetData(run_.mapsdata->BackGround) : nullptr;
    // A level without a backdrop row ends here, after the old decorations are gone, and so has
    // none.
    if (!bg) return;
    std::vector<RunCell> occupied;
    const auto& nodes = run_.path.linkedPoints;
    // Each node reserves the 3 by 3 block around it, which keeps decorations off the road and its
    // border. Only the reserving matters here, so the result is ignored: blocks overlap, and two
    // nodes side by side take 12 cells, not 18.
    for (const mapNodeData& n : nodes)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) CheckVector2(occupied, n.XPoint + dx, n.YPoint + dy);
    // Seeded by the level, so a level looks the same every time it is played.
    std::mt19937 rnd(static_cast<uint32_t>(run_.mapId) * 7919u);
    const float s = run_.cellSize();
    // Ten nodes give the indices 0, 3, 6 and 9, so at most four decorations.
    for (size_t i = 0; i < nodes.size(); i += 3) {
        // The 35 cells around a node may all be taken: give up after as many draws.
        bool found = false;
        int32_t x = 0, y = 0;
        // The draw covers 7 by 5 cells, and the node's own block already takes 9 of them, so at
        // most 26 can be free. Draws may repeat, so a free cell can be missed; the node then goes
        // without a decoration.
        for (int tries = 0; tries < 35 && !found; ++tries) {
            x = nodes[i].XPoint + std::uniform_int_distribution<int>(-3, 3)(rnd);
            y = nodes[i].YPoint + std::uniform_int_distribution<int>(-2, 2)(rnd);
            found = CheckVector2(occupied, x, y);
        }
        if (!found) continue;
        // One draw, rounded to hundredths, sets both size and opacity, so larger pieces are also
        // nearer the maximum opacity when both ranges ascend. All draws share one generator:
        // adding, removing or reordering one changes the rest of the level's layout.
        const float r = std::round(std::uniform_real_distribution<double>(0, 1)(rnd) * 100) / 100;
        const float angle = std::uniform_real_distribution<float>(0, 360)(rnd);
        const float zoom = GameConfigData::bgDecorateMinZoomOutFactor +
                           (GameConfigData::bgDecorateMaxZoomInFactor -
                            GameConfigData::bgDecorateMinZoomOutFactor) *
                               r;
        // Runs linearly between the row's two limits: from 0.2 to 0.6 with r at 0.5 gives 0.4. The
        // clamp further down catches rows with values outside 0 to 1.
        const float alpha = bg->BGDecorateMinTransparency +
                            (bg->BGDecorateMaxTransparency - bg->BGDecorateMinTransparency) * r;
        const float speed =
            GameConfigData::bgDecorateMaxSpeed +
            (GameConfigData::bgDecorateMaxSpeed - GameConfigData::bgDecorateMinSpeed) * r;
        // At a zoom of 1 the image fills nine tenths of a cell's side.
        engine::ui::Image* img = RunWorld::worldImage(
            "Decoration", &world_.m_DecoratePos->transform(), 0.9f * s * zoom, 0.9f * s * zoom);
        img->setSprite(bg->BGDecorate);
        img->setAlpha(std::clamp(alpha, 0.0f, 1.0f));
        // The half cell moves the image from the cell's corner to its centre: cell (2, -1) with a
        // side of 100 lies at (250, -50).
        img->gameObject().transform().setPosition({(x + 0.5f) * s, (y + 0.5f) * s, 0});
        img->gameObject().transform().setLocalRotationZ(angle);
        // The value acts as a period, five seconds per unit for a full turn: 2 gives 36 degrees
        // per second. Zero or less means no turning and avoids the division by zero.
        decorations_.push_back({&img->gameObject(), speed > 0 ? 360.0f / (speed * 5) : 0});
    }
}
