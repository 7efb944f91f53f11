/*
 * Draws one board record as either a closed box or a cat, and runs its timers. The view is readied
 * once in awake, filled by ShowCatUI, which also registers it with the board, and withdrawn from
 * the board in onDestroy. A tap, the end of the countdown and running auto merge all open the box
 * through SetBoxState. mcat is only a copy of the record, so flags that must last are written to
 * it and to the record found by Guid.
 */
#include "src/board/UI_CatItem.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/SoundPlayer.h"
#include "src/base/BigGold.h"
#include "src/board/BoardArt.h"
#include "src/board/CatMotion.h"
#include "src/board/MoveCat.h"
#include "src/board/UI_GridPanel.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/JsonHelper.h"
#include "src/sound/SoundManager.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/boxData.h"
#include "src/tables/catData.h"
#include "src/ui/TimerManager.h"
#include "src/ui/UIPrefab.h"

namespace {
constexpr float kPopRise = 90.0f;
constexpr float kPopRiseSeconds = 0.5f;
constexpr float kPopFadeSeconds = 0.3f;
constexpr float kPopRestSeconds = 1.0f;
}  // namespace

int64_t UI_CatItem::boxTimerId(int64_t guid) {
    // The plain Guid already names the gold timer in ShowCatUI, so the countdown needs a shifted
    // key: Guid 7 gives 10007. Signed overflow would be undefined, hence the unsigned sum.
    return static_cast<int64_t>(static_cast<uint64_t>(guid) +
                                static_cast<uint64_t>(kBoxTimerOffset));
}

ENGINE_UI_REFS(UI_CatItem, m_Lvl, m_ProduceGold, m_BoxObj, m_CatObj, m_BoxEffectts);

void UI_CatItem::awake() {
    BasePanel::awake();
    drag_ = gameObject().getComponent<MoveCat>();
    for (auto* g : gameObject().getComponents<engine::ui::Graphic>()) {
        // The transparent catcher, not a picture that may sit on the same object.
        if (!dynamic_cast<engine::ui::Image*>(g) && !dynamic_cast<engine::ui::Text*>(g)) ray_ = g;
    }
    canvas_ = gameObject().getComponent<engine::ui::Canvas>();
    if (m_CatObj) motion_ = m_CatObj->addComponent<CatMotion>();
    if (m_BoxObj) m_BoxObj->onClick().addListener([this] { SetBoxState(); });
    buildPop();
}

void UI_CatItem::onDestroy() {
    // The board kept in board_ may be gone before the view, so the live panel is asked instead.
    // Passing this lets forgetView spare a newer view under the same Guid.
    if (registered_) {
        if (UI_GridPanel* board = board_.get())
            board->forgetView(mcat.Guid, this);
        else if (UI_GridPanel::mInstance)
            UI_GridPanel::mInstance->forgetView(mcat.Guid, this);
    }
    // Auto-kill is off for this sequence, so it is ended by hand.
    if (pop_.valid()) pop_.kill();
    BasePanel::onDestroy();
}

bool UI_CatItem::IsBox() const {
    // Judged by what is shown, not by mcat.IsBox: SetBoxState hides the box before it clears the
    // flags, and playArrival in between must already see a cat.
    return m_BoxObj && m_BoxObj->gameObject().activeSelf();
}

void UI_CatItem::buildPop() {
    if (!m_ProduceGold) return;
    engine::Transform& t = m_ProduceGold->transform();
    t.setLocalPosition(kPopStart);
    m_ProduceGold->setAlpha(0);
    pop_ = engine::tween::sequence();
    // Timeline in seconds: the text rises from y -40 to -130 over 0 to 0.5 and fades in over 0 to
    // 0.3, then fades out over 0.5 to 0.8. The interval keeps the sequence running until 1.5.
    pop_.append(engine::tween::localMoveY(t, kPopStart.y - kPopRise, kPopRiseSeconds))
        .join(engine::tween::fade(*m_ProduceGold, 1.0f, kPopFadeSeconds))
        .appendInterval(kPopRestSeconds)
        .insert(kPopRiseSeconds, engine::tween::fade(*m_ProduceGold, 0.0f, kPopFadeSeconds));
    pop_.setAutoKill(false).setUnscaled(true).setLink(&gameObject());
    pop_.pause();
}

void UI_CatItem::StartAnimation() {
    if (!m_ProduceGold || !pop_.valid() || IsBox()) return;
    m_ProduceGold->transform().setLocalPosition(kPopStart);
    pop_.restart();
}

void UI_CatItem::ShowCatUI(int32_t index, const Player::CatAllData& data, int32_t boxType) {
    mcat = data;
    m_CatData = cats::board::CatRow(data.CatId);
    // An unknown cat ends here: the view is not registered and gets no timers.
    if (!m_CatData || m_CatData->ID <= 0) return;
    m_Index = index;
    if (motion_) motion_->setCat(index, m_CatData->Lv);
    UI_GridPanel* board = board_.get() ? board_.get() : UI_GridPanel::mInstance;
    if (board) {
        board_ = engine::Handle<UI_GridPanel>(board);
        board->registerView(mcat.Guid, this);
        registered_ = true;
    }
    auto& pd = GameManager::PlayerData();
    if (m_Lvl) m_Lvl->setText(std::to_string(m_CatData->Lv));
    if (m_BoxObj) m_BoxObj->gameObject().setActive(data.IsBox);
    if (m_CatObj) m_CatObj->setActive(!data.IsBox);
    MyTimer::TimerManager* timers = UI_GridPanel::timerManager();

    if (data.IsBox) {
        const auto* boxes = TableWrapper<boxData>::Instance;
        m_BoxData = boxes ? boxes->GetData(boxType) : nullptr;
        // data may be a copy of the record, as in RefreshCatData, so lasting flags need the real
        // one.
        Player::CatAllData* rec = UI_GridPanel::findRecord(mcat.Guid);
        if (m_BoxData) {
            if (mcat.IsChangeBox) {
                LoadBoxModel(m_BoxData->IdleModel);
            } else {
                // The fall is shown once: the flag is saved straight away, so a later rebuild
                // starts with the idle model, and this view changes over after two seconds.
                mcat.IsChangeBox = true;
                if (rec) rec->IsChangeBox = true;
                LoadBoxModel(m_BoxData->FallModel);
                invoke([this] { ChangeBox(); }, kChangeBoxSeconds);
                JsonHelper::Save(CacheKey::PlayerData, pd);
            }
        }
        if (drag_) drag_->setEnabled(false);
        if (pd.AutoAllTime <= 0) {
            if (timers) {
                const int64_t id = boxTimerId(mcat.Guid);
                // Also when the flag says started but this run never started it.
                if (!mcat.IsSetfreeRoleBoxShowTime || !timers->countdown(id)) {
                    timers->SetTimer(id, static_cast<int64_t>(GameConfigData::freeRoleBoxShowTime),
                                     nullptr);
                    mcat.IsSetfreeRoleBoxShowTime = true;
                    if (rec) rec->IsSetfreeRoleBoxShowTime = true;
                }
                // Set again on each showing, because the callback belongs to this view; a
                // countdown that is already running keeps its time.
                timers->SetTimer(id, MyTimer::CountdownCallback(
                                         this, [this](int64_t t, int64_t i) { ShowTime(t, i); }));
            }
        } else {
            SetBoxState();
        }
    } else {
        if (m_CatObj) cats::board::art::LoadModel(m_CatData->ID, &m_CatObj->transform());
        if (drag_) drag_->setEnabled(true);
    }
    if (m_ProduceGold)
        m_ProduceGold->setText("+" + Global::SetCurrencyShow(BigGold(m_CatData->ProduceGold)));

    // The table holds milliseconds: 5000 gives 5 seconds, or 2.5 while ProfitSpeedUp is above 1,
    // whatever its size.
    m_ProduceGoldInterval = static_cast<float>(m_CatData->ProduceGoldInterval) / 1000.0f;
    if (pd.ProfitSpeedUp > 1) m_ProduceGoldInterval /= 2.0f;
    if (timers && m_ProduceGoldInterval > 0) {
        timers->SetEventTimer(mcat.Guid, m_ProduceGoldInterval,
                              MyTimer::EventCallback(this, [this] { StartAnimation(); }), true);
    }
}

std::string UI_CatItem::voiceClip(int32_t level) {
    // Levels 1 to 5 give tier 1, and level 6 gives 5 / 5 + 1 = 2. Level 41 would give 9 and is
    // clamped to 8.
    const int32_t tier = std::clamp((level - 1) / kLevelsPerVoice + 1, 1, kVoices);
    return "cat_voice" + std::to_string(tier);
}

void UI_CatItem::voice() const {
    if (SoundManager::Active && m_CatData)
        SoundManager::Active->PlaySoundEffect(voiceClip(m_CatData->Lv));
}

void UI_CatItem::playArrival() {
    if (!motion_ || IsBox()) return;
    motion_->arrive();
    voice();
}

void UI_CatItem::playCelebration() {
    if (!motion_ || IsBox()) return;
    motion_->celebrate();
    voice();
}

void UI_CatItem::lift(bool held) {
    if (!motion_) return;
    // Asked before motion_->lift changes the state, so the voice sounds once per pick-up.
    if (held && !motion_->held()) voice();
    motion_->lift(held);
}

void UI_CatItem::ShowTime(int64_t time, int64_t) {
    if (time <= 0) SetBoxState();
}

void UI_CatItem::SetBoxState() {
    // The box's own visibility is the guard, so a tap followed by the end of the countdown opens
    // it once.
    if (!m_BoxObj || !m_BoxObj->gameObject().activeSelf()) return;
    Player::CatAllData* rec = UI_GridPanel::findRecord(mcat.Guid);
    // A view whose record went away shows nothing new.
    if (!rec) return;
    cats::board::PlaySound(m_BoxObj->gameObject().getComponent<engine::ui::SoundPlayer>());
    if (m_BoxEffectts) {
        GameManager::CreateEffect(m_BoxEffectts, UIPrefab::Hecheng);
        if (engine::Transform* first = m_BoxEffectts->transform().child(0))
            engine::destroy(&first->gameObject(), kBoxEffectSeconds);
    }
    m_BoxObj->gameObject().setActive(false);
    if (m_CatObj) {
        m_CatObj->setActive(true);
        if (m_CatData) cats::board::art::LoadModel(m_CatData->ID, &m_CatObj->transform());
    }
    // Out of the box with a hop.
    playArrival();
    rec->IsBox = false;
    rec->IsSetfreeRoleBoxShowTime = false;
    mcat.IsBox = false;
    mcat.IsSetfreeRoleBoxShowTime = false;
    if (drag_) drag_->setEnabled(true);
    if (m_CatData) {
        const int32_t lv = m_CatData->Lv;
        engine::Log::guard([lv] { Global::SetAchievementState(lv); });
    }
    // Saved last, so what is stored already has the box open.
    Global::SaveDataAndRefreshUI(false);
}

void UI_CatItem::ChangeBox() {
    if (!m_BoxObj || !m_BoxData) return;
    if (engine::Transform* first = m_BoxObj->transform().child(0)) {
        engine::GameObject& model = first->gameObject();
        // Hidden first so that it does not show beside the idle model until it is destroyed.
        model.setActive(false);
        engine::destroy(&model);
    }
    LoadBoxModel(m_BoxData->IdleModel);
}

void UI_CatItem::LoadBoxModel(const std::string& path) {
    if (!m_BoxObj) return;
    cats::board::art::loadTemplateModel(path, &m_BoxObj->transform(),
                                        cats::board::art::kBoxFallback);
}
