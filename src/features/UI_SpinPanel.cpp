// Sections: odds, panel.

#include "src/features/UI_SpinPanel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/features/FeatureCommon.h"
#include "src/features/UI_TurnControl.h"
#include "src/platform/CSJAdSDK.h"
#include "src/servers/ServerUiHooks.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/spinData.h"
#include "src/ui/PanelView.h"
#include "src/ui/TimerManager.h"
#include "src/ui/TopTips.h"
#include "src/ui/UICurrencyCollect.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::setText;
using cats::panelview::show;

namespace {

// Values of m_type. kGold and kDiamond are also the type numbers the spinRewards hook expects, so
// they cannot be renumbered here alone; kNone means closing the panel has nothing to credit.
constexpr int32_t kGold = 0, kDiamond = 1, kNone = 3;
constexpr int32_t kAirdropBox = 2;  // BoxType::Airdrop

// Rows in the table's own order, or an empty list when there is no table. Captions, icons and odds
// all index this list, so position i is the same prize in each of them.
std::vector<spinData> SpinRows() {
    std::vector<spinData> out;
    if (const auto* t = TableWrapper<spinData>::Instance)
        for (const auto& [id, row] : t->GetDictionary()) out.push_back(row);
    return out;
}

}  // namespace

// ---- odds -----------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_SpinWeightItem, m_Des, m_Weight);

ENGINE_UI_REFS(UI_SpinWeightPanel, m_CloseBtn, m_SpinWeightItems);

// Filled once, when the odds panel starts. Slots beyond the last row are hidden, and a Weight of
// 15 is shown as "15%" as it stands, without scaling by the total.
void UI_SpinWeightPanel::start() {
    if (m_CloseBtn) m_CloseBtn->onClick().addListener([this] { gameObject().setActive(false); });
    const auto rows = SpinRows();
    for (size_t i = 0; i < m_SpinWeightItems.size(); ++i) {
        UI_SpinWeightItem* item = m_SpinWeightItems[i];
        if (!item) continue;
        show(&item->gameObject(), i < rows.size());
        if (i >= rows.size()) continue;
        setText(item->m_Des, uiText(rows[i].Description));
        setText(item->m_Weight, std::to_string(rows[i].Weight) + "%");
    }
}

// ---- panel ----------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_SpinPanel, m_GoldNum, m_AllDiamondNum, m_FreeCount, m_Time, m_TimeLine,
               m_RewardDes, m_DiamondNum, m_Names, m_Icons, m_RewardImage, m_WeightBtn,
               m_DiamondBtn, m_FreeBtn, m_CloseBtn, m_GetRewardBtn, m_CloseAwardBtn,
               m_AwardItemInfoObj, m_SpinWeightPanel, m_GoldEffectsObj, m_DiamondEffectsObj,
               m_Turn);

void UI_SpinPanel::awake() {
    BasePanel::awake();
    // As the hooks are shared, only the live panel sets them, and only it clears them in
    // onDestroy.
    if (isLive()) {
        auto& hooks = ServerUiHooks::instance();
        hooks.redrawSpinPanel = [] {
            if (mInstance) mInstance->ShowUI();
        };
        hooks.startWheel = [](int32_t target) {
            if (mInstance) mInstance->startWheel(target);
        };
        // Claims a reply for the spin in flight: the first call clears m_waiting and returns true,
        // a repeated one finds it clear and returns false. The flag has to be cleared before
        // BtnState, which keeps the buttons off while it is set.
        hooks.takeSpinReply = [] {
            if (!mInstance || !mInstance->m_waiting) return false;
            mInstance->m_waiting = false;
            mInstance->BtnState(true);
            return true;
        };
    }
    const auto rows = SpinRows();
    for (size_t i = 0; i < m_Names.size() && i < rows.size(); ++i)
        setText(m_Names[i], uiText(rows[i].Description));
    // One size around the ring, the one the longest caption fits at, on one line if it can.
    cats::panelview::fitOneSize(m_Names);
    for (size_t i = 0; i < m_Icons.size() && i < rows.size(); ++i)
        cats::panelview::setSprite(m_Icons[i], rows[i].Icon);
    if (m_Turn) {
        // The wheel needs a sector count even without a table, so 6 stands in when there are no
        // rows.
        m_Turn->ItemCount = static_cast<int32_t>(rows.empty() ? 6 : rows.size());
        engine::Handle<UI_SpinPanel> self(this);
        m_Turn->onTurnStart = [self] {
            if (self.alive()) self->BtnState(false);
        };
        // The prize is granted when the wheel stops, not when the server's reply arrives. BtnState
        // still looks at IsMove, so the buttons come back only if the wheel has cleared it by this
        // call.
        m_Turn->onTurnEnd = [self] {
            if (!self.alive()) return;
            self->ShowAwardItemInfo();
            self->BtnState(true);
        };
    }
    // Both buttons only hide the award card; gold and diamonds are credited in ClickCloseBtn.
    auto hide = [this] { show(m_AwardItemInfoObj, false); };
    if (m_GetRewardBtn) m_GetRewardBtn->onClick().addListener(hide);
    if (m_CloseAwardBtn) m_CloseAwardBtn->onClick().addListener(hide);
    if (m_WeightBtn) m_WeightBtn->onClick().addListener([this] { show(m_SpinWeightPanel, true); });
    if (m_DiamondBtn) m_DiamondBtn->onClick().addListener([this] { clickDiamondBtn(); });
    if (m_FreeBtn) m_FreeBtn->onClick().addListener([this] { clickFreeBtn(); });
    if (m_CloseBtn) m_CloseBtn->onClick().addListener([this] { ClickCloseBtn(); });
    counters_.attach(m_GoldNum, m_AllDiamondNum);
}

void UI_SpinPanel::onDestroy() {
    counters_.detach();
    if (isLive()) {
        auto& hooks = ServerUiHooks::instance();
        hooks.redrawSpinPanel = nullptr;
        hooks.startWheel = nullptr;
        hooks.takeSpinReply = nullptr;
    }
    BasePanel::onDestroy();
}

void UI_SpinPanel::OnEnter() {
    BasePanel::OnEnter();
    setText(m_DiamondNum, std::to_string(GameConfigData::spinPrice));
    show(m_AwardItemInfoObj, false);
    show(m_SpinWeightPanel, false);
    ShowUI();
}

// m_freecount counts the spins used: with m_spinfree 5 and m_freecount 2, 3 are left. The floor of
// 0 keeps a count above the limit from showing as a negative number.
int32_t UI_SpinPanel::freeLeft() const {
    return std::max(0, GameConfigData::m_spinfree - GameConfigData::m_freecount);
}

void UI_SpinPanel::ShowUI() {
    BtnState(true);
    setText(m_FreeCount, "(" + std::to_string(freeLeft()) + "/" +
                             std::to_string(GameConfigData::m_spinfree) + ")");
    // A countdown to the next free spin means nothing while free spins are left.
    show(m_TimeLine, freeLeft() == 0);
    // The timer rewrites the time text as it counts down. Without a timer manager the text shows
    // m_freetime once and stands still.
    if (auto* timers = GameManager::timerManager()) {
        timers->SetTimer(GameConfigData::mSpinTime, GameConfigData::m_freetime,
                         MyTimer::CountdownCallback(this, [this](int64_t left, int64_t) {
                             setText(m_Time, Global::ShowTimeBySecond(static_cast<double>(left)));
                         }));
    } else {
        setText(m_Time, Global::ShowTimeBySecond(static_cast<double>(GameConfigData::m_freetime)));
    }
}

// The argument is a wish, not the final word: a turning wheel or a spin awaiting its reply keeps
// the buttons off. That is why ShowUI may pass true at any moment, even when the server asks for a
// redraw in the middle of a turn.
void UI_SpinPanel::BtnState(bool enabled) {
    const bool turning = m_Turn && m_Turn->IsMove;
    const bool on = enabled && !turning && !m_waiting;
    for (auto* b : {m_DiamondBtn, m_WeightBtn, m_CloseBtn})
        if (b) b->setInteractable(on);
    cats::panelview::setGrayButton(m_FreeBtn, on && freeLeft() > 0);
    if (m_FreeBtn && !on && freeLeft() > 0) {
        // Busy, not spent: the free button keeps its colour while it waits.
        if (auto* img = m_FreeBtn->gameObject().getComponent<engine::ui::Image>())
            img->setGray(false);
    }
}

// Type 1 is the spin for diamonds, 0 the free one after a video. m_waiting goes up before the
// message is sent, since takeSpinReply accepts a reply only while it is set; on failure it must
// come down before BtnState(true), or the buttons would stay locked.
void UI_SpinPanel::sendSpin(int32_t type) {
    JsonPtr body = JsonData::Create();
    body->Set("type", type);
    m_waiting = true;
    BtnState(false);
    if (!cats::features::sendGame(GAME_MSG_ID::SPIN, std::move(body))) {
        m_waiting = false;
        BtnState(true);
    }
}

void UI_SpinPanel::clickDiamondBtn() {
    if (m_waiting || (m_Turn && m_Turn->IsMove)) return;
    // A balance equal to the price is enough. This is only a check; no diamonds are deducted here.
    if (GameManager::PlayerData().CurDiamond < GameConfigData::spinPrice) {
        TopTips::ShowTopTips(cats::features::kNotEnoughDiamonds);
        return;
    }
    sendSpin(1);
}

void UI_SpinPanel::clickFreeBtn() {
    if (m_waiting || (m_Turn && m_Turn->IsMove) || freeLeft() <= 0) return;
    engine::Handle<UI_SpinPanel> self(this);
    CSJAdSDK::Show(
        AdType::Spin,
        [self] {
            // The video locks nothing, so a diamond spin may have been sent while it ran; the
            // second look at m_waiting keeps two requests from overlapping.
            if (self.alive() && !self->m_waiting) self->sendSpin(0);
        },
        CSJAdSDK::adFail);
}

// Without a wheel there is no turn to wait for, so the prize is granted at once.
void UI_SpinPanel::startWheel(int32_t targetIndex) {
    if (m_Turn) {
        m_Turn->startTurn(targetIndex);
        BtnState(false);
    } else {
        ShowAwardItemInfo();
    }
}

// The prize comes from GameConfigData::m_spinId, not from the sector the wheel stopped at, so
// m_spinId must be set before the wheel starts. An unknown row returns early, before the card is
// shown or a reward is worked out.
void UI_SpinPanel::ShowAwardItemInfo() {
    const auto* table = TableWrapper<spinData>::Instance;
    const spinData* row = table ? table->GetData(GameConfigData::m_spinId) : nullptr;
    if (!row) {
        engine::Log::errorf("spin: row {} is not in the wheel table; nothing granted",
                            GameConfigData::m_spinId);
        return;
    }
    show(m_AwardItemInfoObj, true);
    if (m_RewardImage) {
        cats::panelview::setSprite(m_RewardImage, row->Icon);
        m_RewardImage->setPreserveAspect(true);
    }
    setText(m_RewardDes, uiText(row->Description));
    GetRewardType(row->ID);
}

// Rewards take two paths. Gold and diamonds are only noted in m_type and its amounts, for
// ClickCloseBtn to credit; airdrop boxes and the two boosts change the player data here and are
// saved at once. The reset at the top leaves kNone for the second path and for an unknown id, so
// closing pays nothing extra for them.
void UI_SpinPanel::GetRewardType(int32_t id) {
    m_RewardGold.clear();
    m_RewardDiamond = 0;
    m_type = kNone;
    const auto* table = TableWrapper<spinData>::Instance;
    const spinData* row = table ? table->GetData(id) : nullptr;
    if (!row) return;
    auto& pd = GameManager::PlayerData();
    switch (id) {
        case 1:
        case 5: {
            m_type = kGold;
            // RewardCount is in minutes of income. With RewardCount 30 and timerGain 2 the factor
            // is 2 * 30 * 60 = 3600, so a profit of 100 per second gives 360000 gold, kept as
            // decimal text because AddGold takes text.
            const double factor = GameConfigData::timerGain * (row->RewardCount * 60.0);
            m_RewardGold =
                Global::Calculationresults(BigGold::parse(pd.FinalProfitOneSec()), factor)
                    .toString();
            break;
        }
        case 2:
            // Each box draws its own cat level, so one prize can hold different cats; the save
            // follows once, after the last box.
            for (int32_t k = 0; k < row->RewardCount; ++k)
                pd.AirdropCatIdList.push_back(
                    {Global::GetFreeCatLevel(GameConfigData::currentMaxLv), kAirdropBox});
            Global::SaveDataAndRefreshUI(true);
            break;
        case 3:
            m_type = kDiamond;
            m_RewardDiamond = row->RewardCount;
            break;
        case 4:
            // The gain is a plain value in the player data that does not run out by itself; the
            // timer's event sets it back to 0, then saves and refreshes again.
            pd.AirdropGain = GameConfigData::airdropGain;
            Global::SaveDataAndRefreshUI(true);
            if (auto* timers = GameManager::timerManager())
                timers->SetEventTimer(
                    GameConfigData::mAirdropSpeedUpTime, GameConfigData::airdropSpeedUpTime,
                    MyTimer::EventCallback(this,
                                           [] {
                                               GameManager::PlayerData().AirdropGain = 0;
                                               Global::SaveDataAndRefreshUI(true);
                                           }),
                    true);
            break;
        case 6:
            // The gain is assigned, so a second prize does not multiply it, while the time adds
            // up: a SpeedUpAllTime of 600 plus a speedUpTime of 1800 gives 2400. Both timers
            // therefore get the new total, not just the added part.
            pd.ProfitSpeedUp = GameConfigData::speedUpGain;
            pd.SpeedUpAllTime += static_cast<int64_t>(GameConfigData::speedUpTime);
            Global::SaveDataAndRefreshUI(true);
            if (auto* timers = GameManager::timerManager()) {
                timers->SetTimer(GameConfigData::mSpeedUpTime, pd.SpeedUpAllTime, nullptr);
                timers->SetTimer(GameConfigData::mMainSpeedUpTime, pd.SpeedUpAllTime, nullptr);
            }
            break;
        default:
            break;
    }
}

// Pays the noted gold or diamonds on the way out. The hook's burst belongs to the main screen, so
// this panel is left before the credit runs.
void UI_SpinPanel::ClickCloseBtn() {
    if (m_GoldEffectsObj) m_GoldEffectsObj->StopAni();
    if (m_DiamondEffectsObj) m_DiamondEffectsObj->StopAni();
    UIManager::Instance().BackToLasePanel();
    if (m_type == kGold || m_type == kDiamond) {
        if (auto& credit = FeatureHooks::instance().spinRewards) {
            credit(m_type, m_RewardGold, m_RewardDiamond);
        } else if (m_type == kGold) {
            // No main screen to burst on: the reward must not be lost.
            Global::AddGold(m_RewardGold);
        } else {
            Global::AddDiamond(m_RewardDiamond);
        }
    }
    // Forget the reward once it is paid, so that closing again without a new spin credits nothing.
    m_type = kNone;
    m_RewardGold.clear();
    m_RewardDiamond = 0;
    GameConfigData::stopAuto = false;
}
