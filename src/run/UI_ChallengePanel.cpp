// The challenge panel and its progress bar (see UI_ChallengePanel.h).
//
// Sections: progress bar, panel life, laying, frame, end, revive and reset.
#include "src/run/UI_ChallengePanel.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/tilemap/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SoundPlayer.h"
#include "src/base/GameHooks.h"
#include "src/base/GameRandom.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/JsonHelper.h"
#include "src/run/UI_ChallengeResultPanel.h"
#include "src/run/UI_MapPanel.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/ui/PanelView.h"
#include "src/ui/UIManager.h"

using cats::panelview::setText;
using cats::panelview::show;
using engine::GameObject;

// ---- progress bar -------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_ChallengeSliderPanel, m_plannedSpeed, m_RewardDiamondList);

// Shows the share of nodes passed: 3 of 12 sets 0.25. An empty run has a count of 0 and shows an
// empty bar instead of dividing by it.
void UI_ChallengeSliderPanel::Slider(int32_t current, int32_t count) {
    if (!m_plannedSpeed) return;
    m_plannedSpeed->setValue(count > 0 ? static_cast<float>(current) / static_cast<float>(count)
                                       : 0.0f);
}

// Each marker is a fraction of the bar's length: 0.5 on a length of 400 lands at 200. Spare marker
// objects are hidden, and markers beyond the objects in the list aren't drawn.
void UI_ChallengeSliderPanel::setMarkers(const std::vector<float>& markers) {
    for (size_t k = 0; k < m_RewardDiamondList.size(); ++k) {
        GameObject* marker = m_RewardDiamondList[k];
        if (!marker) continue;
        show(marker, k < markers.size());
        if (k < markers.size())
            engine::ui::ensureRect(*marker).setAnchoredPosition(
                {markers[k] * static_cast<float>(m_PlannedSpeedLength), 0});
    }
}

// ---- panel life ---------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_ChallengePanel, m_TapArea, m_Progressrate, m_ProgressrateText, m_progressRateText,
               m_Sound, m_CatSound, m_ResultSound);

void UI_ChallengePanel::awake() {
    BasePanel::awake();
    m_needAnimation = false;
    setText(m_ProgressrateText, "0%");
    // Built once and kept for the panel's life; each Map call clears it and draws the next run
    // into it.
    world_.Build("ChallengeWorld");
}

void UI_ChallengePanel::onDestroy() {
    // The world is a root object and not a child of the panel, so it wouldn't go with the panel by
    // itself.
    world_.Destroy();
    BasePanel::onDestroy();
}

void UI_ChallengePanel::OnEnter() {
    BasePanel::OnEnter();
    // The flag chooses between carrying on a lost challenge and laying a new one. Laying comes
    // before startRun, which needs started_ and the labels.
    Map(GameConfigData::mIschallengeRelive);
    startRun();
}

void UI_ChallengePanel::OnExit() {
    BasePanel::OnExit();
    world_.Show(false);
}

bool UI_ChallengePanel::labelShown(size_t i) const {
    return i < m_progressRateText.size() && m_progressRateText[i] &&
           m_progressRateText[i]->gameObject().activeSelf();
}

// ---- laying -------------------------------------------------------------------------------------

void UI_ChallengePanel::Map(bool revive) {
    // The run's world draws below the interface: the main screen goes while the cat runs.
    if (auto leave = GameHooks::instance().leaveMainScreen) leave();
    // Goes before the new run is laid: it drops the overlay listener, so edits made while laying
    // don't reach the layer, and it removes the last run's tiles.
    world_.Clear(run_.run);
    IsShowBattleResult = false;
    resultShown_ = false;
    for (engine::ui::Text* label : m_progressRateText)
        if (label) show(&label->gameObject(), false);

    const auto& pd = GameManager::PlayerData();
    const auto* cats = TableWrapper<catData>::Instance;
    const catData* cat = cats ? cats->GetData(pd.CurCatid()) : nullptr;
    const size_t labels = m_progressRateText.size();
    if (revive) {
        // Worked out from the run that was lost, before Revive changes it. mmaxmetre is the node
        // index ShowBattleResult stored at the loss.
        const int32_t marker =
            cats::challenge::reviveMarker(GameConfigData::mmaxmetre, run_.nodes(), run_.MapNumber);
        started_ = run_.Revive(marker, cat, rnd_, labels);
    } else {
        started_ =
            run_.Start(GameManager::PlayMapInfoData().challengenLv, cat, false, rnd_, labels);
    }
    run_.run.selfContacts = false;  // the engine's contacts report the cells the cat touches

    // Bounded by both lists, as the layout may have fewer texts than the run has labels. A label
    // without a finish tile stays hidden from the loop above.
    for (size_t i = 0; i < run_.labels.size() && i < labels; ++i) {
        if (!m_progressRateText[i] || !run_.labels[i].finish) continue;
        setText(m_progressRateText[i], std::to_string(run_.labels[i].percent) + "%");
        show(&m_progressRateText[i]->gameObject(), true);
    }
    if (UI_ChallengeSliderPanel* bar = UI_ChallengeSliderPanel::mInstance) {
        bar->setMarkers(run_.markers);
        bar->Slider(0, run_.nodes());
    }
    // Comes last, since it copies the laid tiles, the cat's place and the cell size from the run.
    // Without a first map it asks for background 0.
    world_.drawRun(run_.run, pd.CurCatid(), run_.firstMap ? run_.firstMap->BackGround : 0);
}

void UI_ChallengePanel::startRun() {
    world_.Show(true);
    GameConfigData::mIsMap = false;
    // Raises the run's camera while the challenge is on; ResetState puts it back to -1.
    if (world_.m_Camera) world_.m_Camera->setDepth(1);
    if (m_Sound) m_Sound->play(0);
    show(m_Progressrate, true);
    // Throws away a tap made before the start, which would otherwise make the cat act on its first
    // frame.
    if (m_TapArea) m_TapArea->take();
    placeLabels();
    // A challenge that lays nothing (no level row, no map of the draw) ends at once.
    if (!started_) BattleResultLose();
}

// ---- frame --------------------------------------------------------------------------------------

void UI_ChallengePanel::update() {
    // Taken before the early return, so taps made while the run stands still are dropped and not
    // saved up for later.
    const bool tapped = m_TapArea && m_TapArea->take();
    MapRun& run = run_.run;
    if (run.IsShow) return;
    run.Step(gameObject().engine().time().deltaTime(), tapped);
    // Frame and the checks below read the events of the Step just made, so they have to follow it.
    world_.Frame(run);
    if (run.events.jumped && m_CatSound) m_CatSound->play(1);
    placeLabels();
    if (UI_ChallengeSliderPanel* bar = UI_ChallengeSliderPanel::mInstance)
        bar->Slider(run.m_CurrentIndex, run_.nodes());
    // A win shows its result in the same frame, while a loss first goes through BattleResultLose
    // and its delay.
    if (run.events.won) {
        GameConfigData::mIsWin = true;
        ShowBattleResult();
    } else if (run.events.lost) {
        BattleResultLose();
    }
}

void UI_ChallengePanel::placeLabels() {
    // The labels stand beside their map's finish tile, wherever the camera has gone.
    if (!world_.m_Camera) return;
    const engine::render::Point layout = engine::ui::ensureRect(gameObject()).size();
    const float s = run_.run.cellSize();
    for (size_t i = 0; i < run_.labels.size() && i < m_progressRateText.size(); ++i) {
        engine::ui::Text* label = m_progressRateText[i];
        const auto& finish = run_.labels[i].finish;
        if (!label || !finish) continue;
        // The point is 0.2 cells right of the finish tile and halfway up it: tile (3, 10) with
        // cells of 0.5 gives (2.1, 5.25) in the world.
        const engine::render::Point p =
            world_.m_Camera->worldToScreen({(static_cast<float>(finish->x) + 1.2f) * s,
                                            (static_cast<float>(finish->y) + 0.5f) * s, 0},
                                           layout);
        auto& rect = engine::ui::ensureRect(label->gameObject());
        // Both anchors sit at the parent's lower left corner, so the screen point can be used as
        // the position unchanged.
        rect.setAnchors({0, 0}, {0, 0});
        rect.setAnchoredPosition({p.x, p.y});
    }
}

// ---- end ----------------------------------------------------------------------------------------

void UI_ChallengePanel::BattleResultLose() {
    GameConfigData::mIsWin = false;
    // Set while the death animation plays, so a second call in that half second doesn't queue
    // another result.
    if (IsShowBattleResult) return;
    if (m_CatSound) m_CatSound->play(0);
    world_.Die();
    IsShowBattleResult = true;
    invoke(
        [this] {
            ShowBattleResult();
            IsShowBattleResult = false;
        },
        0.5f);
}

void UI_ChallengePanel::ShowBattleResult() {
    // Kept outside the run because both the revive marker and the result panel need it later.
    GameConfigData::mmaxmetre = run_.run.m_CurrentIndex;
    world_.Show(false);
    show(m_Progressrate, false);
    if (auto leave = GameHooks::instance().leaveMainScreen) leave();
    // A revive is offered only for a loss of a run that was really laid; with started_ false there
    // is nothing to carry on.
    if (!GameConfigData::mIsWin && started_) {
        const auto& info = GameManager::PlayMapInfoData();
        const worshipData* worship = Global::GetWorshipData(GameManager::PlayerData().worshipCatid);
        if (cats::challenge::canRevive(info.IschallengeRelive, worship,
                                       GameConfigData::challengeRelive)) {
            // Returns without a result, so resultShown_ stays false and Resurrected can still go
            // ahead.
            UIManager::Instance().PushPanel(UIPanelType::RESURRECTEDPANEL);
            return;
        }
    }
    showResult();
}

void UI_ChallengePanel::showResult() {
    if (resultShown_) return;
    resultShown_ = true;
    if (m_ResultSound) m_ResultSound->play(GameConfigData::mIsWin ? 0 : 1);
    // Pushed first, so that the panel's instance can be found on the next line and filled in.
    UIManager::Instance().PushPanel(UIPanelType::CHALLENGERESULTPANEL, true);
    if (UI_ChallengeResultPanel* result = UI_ChallengeResultPanel::mInstance)
        result->Show(GameConfigData::mmaxmetre, run_.nodes(), run_.RewardDiamond,
                     run_.level ? &*run_.level : nullptr);
}

// ---- revive and reset ---------------------------------------------------------------------------

void UI_ChallengePanel::Resurrected() {
    if (resultShown_) return;  // too late: this run's result went out
    auto& info = GameManager::PlayMapInfoData();
    info.IschallengeRelive += 1;
    info.m_Relivenum += 1;
    // The revive is counted and saved before the run is laid again, so closing the game afterwards
    // doesn't give it back.
    JsonHelper::Save(CacheKey::PlayerData, GameManager::PlayerData());
    JsonHelper::Save(CacheKey::PlayerMapInfo, info);
    GameConfigData::mIschallengeRelive = true;
    Map(true);
    // Held true only while Map runs; left on, the next OnEnter would try to revive instead of
    // starting a new challenge.
    GameConfigData::mIschallengeRelive = false;
    startRun();
}

// Puts the panel back for the next challenge: the world is emptied and hidden, and the progress
// display that ShowBattleResult hid is shown again. The node index and the reward go to 0, so a
// caller that still needs them must read them first.
void UI_ChallengePanel::ResetState() {
    world_.Clear(run_.run);
    world_.Show(false);
    if (world_.m_Camera) world_.m_Camera->setDepth(-1);
    run_.run.m_CurrentIndex = 0;
    run_.RewardDiamond = 0;
    show(m_Progressrate, true);
}
