/*
 * Runs the loading screen in three phases driven by update: climb, finish and hide. ChangeScene
 * refuses a second change while one is loading, then _ChangeScene resets the state, shows the
 * cover and starts the next scene, whose call to Finish moves update from the climb to the finish.
 * m_time is shared by the phases, so it goes back to 0 as each begins. Timing is unscaled, so a
 * changed time scale neither stalls nor hurries the screen.
 */
#include "src/scenes/LoadScene.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "src/base/GameRandom.h"
#include "src/core/Global.h"
#include "src/sound/SoundManager.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/tipsData.h"
#include "src/ui/GlobalUI.h"

bool LoadScene::sceneLoading = false;
std::function<void()> LoadScene::loadMain_;

ENGINE_UI_REFS(LoadScene, m_Tips, m_Progress, m_LoadingBg, m_spot, m_Cover, m_Bar, m_BarFill);

void LoadScene::awake() {
    if (LoadScene* older = displaced()) engine::destroy(&older->gameObject());
    ShowProgress(false);
    if (m_Cover) m_Cover->setActive(false);
    if (m_LoadingBg) {
        spin_ = engine::tween::localRotate(m_LoadingBg->transform(), 360.0f, 2.0f,
                                           engine::RotateMode::Relative);
        spin_.setEase(engine::Ease::Linear).setLoops(-1).setUnscaled(true).setAutoKill(false);
    }
    if (!m_spot.empty()) {
        // The fades are appended, so three dots take 3 x 0.5 = 1.5 s to light up in turn before
        // Yoyo runs the sequence back.
        dots_ = engine::tween::sequence();
        for (engine::ui::Image* dot : m_spot) {
            if (!dot) continue;
            dot->setAlpha(0);
            dots_.append(engine::tween::fade(*dot, 1.0f, 0.5f).setEase(engine::Ease::InOutQuad));
        }
        dots_.setLoops(-1, engine::LoopType::Yoyo).setUnscaled(true).setAutoKill(false);
    }
}

// Both tweens loop without end and have auto-kill off, so they must be stopped here before their
// targets go.
void LoadScene::onDestroy() {
    spin_.kill();
    dots_.kill();
}

void LoadScene::ChangeScene(const std::string& name, bool progress) {
    if (sceneLoading) {
        engine::Log::error("ChangeScene when in loading : " + name);
        return;
    }
    if (!Active) {
        // No loading screen (its template is missing): change without one.
        if (name == "Main" && loadMain_) loadMain_();
        return;
    }
    sceneLoading = true;
    if (SoundManager::Active) SoundManager::Active->StopAll(true);
    Active->_ChangeScene(name, progress);
}

void LoadScene::_ChangeScene(const std::string& name, bool progress) {
    if (!m_changeParent && GlobalUI::Active && GlobalUI::Active->m_loadingroot) {
        transform().setParent(&GlobalUI::Active->m_loadingroot->transform(), false);
        m_changeParent = true;
    }
    gameObject().setActive(true);
    if (m_Cover) m_Cover->setActive(true);
    // These resets must come before loadMain_: the new scene may call Finish before it returns,
    // and clearing m_finish after that would leave the bar waiting at 90%. A leftover hiding_
    // would let update switch the new screen off.
    hiding_ = false;
    m_finish = false;
    m_time = 0;
    ShowProgress(true);
    if (m_tips.empty()) {
        if (const auto* tips = TableWrapper<tipsData>::Instance)
            for (const auto& [id, row] : tips->GetDictionary()) m_tips.push_back(id);
        std::sort(m_tips.begin(), m_tips.end());
    }
    if (!m_tips.empty())
        SetTips(
            m_tips[static_cast<size_t>(GameRandom::Range(0, static_cast<int32_t>(m_tips.size())))],
            true);
    ShowTips(true);
    // With progress true, update leaves the bar alone until Finish sets m_refresh.
    m_refresh = !progress;
    if (name == "Main") {
        if (loadMain_) {
            loadMain_();
        } else {
            engine::Engine::instance().scenes().loadScene("Main");
        }
        // The main scene is built in place, so its load has been reported by now.
        sceneLoading = false;
    } else {
        engine::Log::error("change to error scene : " + name);
        sceneLoading = false;
    }
}

void LoadScene::SetTips(int32_t id, bool IsTips) {
    tipId_ = id;
    if (m_Tips) m_Tips->setText(IsTips ? Global::GetTipString(id) : Global::GetString(id));
}

const std::string& LoadScene::tipText() const {
    static const std::string none;
    return m_Tips ? m_Tips->text() : none;
}

void LoadScene::ShowTips(bool flag) {
    if (m_Tips) m_Tips->gameObject().setActive(flag);
}

void LoadScene::ShowProgress(bool flag) {
    if (m_Progress) m_Progress->gameObject().setActive(flag);
    if (m_Bar) m_Bar->setActive(flag);
    if (flag) SetProgress(0);
}

std::string LoadScene::progressText(float pg) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", static_cast<double>(pg) * 100.0);
    return text;
}

// Only the bar is clamped; m_cup and the text keep pg as given. A pg of 0.45 puts the fill's right
// anchor at 45% of its parent's width.
void LoadScene::SetProgress(float pg) {
    m_cup = pg;
    if (m_Progress) m_Progress->setText(progressText(pg));
    if (m_BarFill) {
        if (auto* rect = engine::ui::RectTransform::of(*m_BarFill))
            rect->setAnchors({0, 0}, {std::clamp(pg, 0.0f, 1.0f), 1});
    }
}

void LoadScene::showCup(float pg) {
    SetProgress(pg);
}

// Starts the closing run from the value on display: at 0.18, m_finishpg_left is 0.82, so 0.05 s
// later the bar stands at 0.18 + 0.5 x 0.82 = 0.59.
void LoadScene::Finish() {
    m_finish = true;
    m_refresh = true;
    m_time = 0;
    m_finishpg = m_cup;
    m_finishpg_left = 1.0f - m_cup;
}

void LoadScene::update() {
    const float dt = engine::Engine::instance().time().unscaledDeltaTime();
    if (hiding_) {
        m_time += dt;
        if (m_time >= hideAt_) {
            hiding_ = false;
            if (m_Cover) m_Cover->setActive(false);
            gameObject().setActive(false);
        }
        return;
    }
    if (!m_refresh) return;
    m_time += dt;
    // After one second this gives 1 / 5 x 0.9 = 0.18; from 5 s on the bar holds at 0.9 until
    // Finish.
    if (!m_finish) {
        showCup(std::min(m_time / maxtime, 1.0f) * maxprogress);
        return;
    }
    if (m_time < finishtime) {
        showCup(m_finishpg + std::min(m_time / finishtime, 1.0f) * m_finishpg_left);
        return;
    }
    showCup(1.0f);
    m_refresh = false;
    m_finish = false;
    hiding_ = true;
    m_time = 0;
    hideAt_ = hidetime;
}
