// Sections: shared, speed-up, auto merge, airdrop, offline revenue, registration.

#include "src/board/BoostPanels.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Template.h"
#include "src/base/BigGold.h"
#include "src/base/GameHooks.h"
#include "src/board/RewardPanels.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/platform/CSJAdSDK.h"
#include "src/player/JsonHelper.h"
#include "src/rewards/RewardGrant.h"
#include "src/servers/ServerUiHooks.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/UIFormData.h"
#include "src/tables/airdropData.h"
#include "src/ui/PanelView.h"
#include "src/ui/TimerManager.h"
#include "src/ui/TopTips.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

namespace {

Player::PlayerData& Pd() {
    return GameManager::PlayerData();
}

using cats::panelview::setText;
using cats::panelview::show;

std::string Format(const std::string& text, const std::string& value) {
    return cats::panelview::format(text, {value});
}

// A float design value of whole seconds, shown without a fraction.
std::string Whole(float v) {
    // The cast drops any fraction, so 30.0 reads "30" and 30.9 does too.
    return std::to_string(static_cast<int64_t>(v));
}

// The bar and the time left only while a boost runs: an idle panel shows no 00:00:00.
void ShowRunning(engine::ui::Slider* bar, engine::ui::Text* left, int64_t seconds) {
    if (bar) bar->gameObject().setActive(seconds > 0);
    if (left) left->gameObject().setActive(seconds > 0);
}

// A factor as the player reads it: "2", "1.5".
std::string Factor(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

}  // namespace

// ---- shared ----------------------------------------------------------------------------------

void RewardPanel::bindClick(engine::ui::Button* button, void (RewardPanel::*fn)()) {
    // A template without this button is accepted and nothing is bound. Every click bound here
    // passes the busy_ test first, so while an advert is pending neither a second advert, a
    // purchase nor the close button gets through.
    if (!button) return;
    buttons_.push_back(button);
    button->onClick().addListener([this, fn] {
        if (!busy_) (this->*fn)();
    });
}

// Raised just before an advert is requested and lowered when it ends or fails. The panels' OnEnter
// also lowers it, so a reused panel does not open with dead buttons.
void RewardPanel::setBusy(bool busy) {
    busy_ = busy;
}

// Besides going back, this clears stopAuto, which AutoMerge::run tests before it takes a pair;
// while it stays set no automatic merge starts.
void RewardPanel::closeBack() {
    busy_ = false;
    if (UIManager::_Instance) UIManager::_Instance->BackToLasePanel();
    GameConfigData::stopAuto = false;
}

// ---- speed-up --------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_SpeedUpPanel, m_Title, m_Des, m_Des1, m_Price, m_FreeText, m_SliderText,
               m_CloseBtn, m_GetBtn, m_FreeBtn, m_Slider, m_GainText);

// Texts that stay the same between openings are set once here; OnEnter handles what depends on the
// running boost.
void UI_SpeedUpPanel::awake() {
    BasePanel::awake();
    setText(m_GainText, "×" + Factor(GameConfigData::speedUpGain));
    setText(m_Title, uiText(kTitle));
    setText(m_Des, uiText(kDes));
    // Speed-ups last tens of minutes: the line says minutes, not thousands of seconds.
    setText(m_Des1, Format(uiText(kDes1), Whole(GameConfigData::speedUpTime / 60.0f)));
    bindClick(m_GetBtn, &UI_SpeedUpPanel::ClickGetBtn);
    bindClick(m_FreeBtn, &UI_SpeedUpPanel::clickFreeBtn);
    bindClick(m_CloseBtn, &UI_SpeedUpPanel::ClickCloseBtn);
}

void UI_SpeedUpPanel::OnEnter() {
    BasePanel::OnEnter();
    setBusy(false);
    setText(m_Price, std::to_string(kPrice));
    setText(m_FreeText, uiText(kFree));
    // Restarts the countdown from the seconds stored in the record, with ShowTime as its tick. The
    // ShowRunning call below sets the bar's visibility from the same value, without relying on a
    // first tick.
    if (auto* timers = GameManager::timerManager())
        timers->SetTimer(
            GameConfigData::mSpeedUpTime, Pd().SpeedUpAllTime,
            MyTimer::CountdownCallback(this, [this](int64_t t, int64_t) { ShowTime(t); }));
    ShowRunning(m_Slider, m_SliderText, Pd().SpeedUpAllTime);
}

void UI_SpeedUpPanel::ShowTime(int64_t time) {
    ShowRunning(m_Slider, m_SliderText, time);
    setText(m_SliderText, Global::ShowTimeBySecond(static_cast<double>(time)));
    // speedBarTime is in minutes. With 60 the full bar is 3600 seconds: 1800 left fills half, and
    // 7200 left is held at 1. A zero setting gives an empty bar instead of a division by zero.
    const float full = GameConfigData::speedBarTime * 60.0f;
    if (m_Slider) m_Slider->setValue(full > 0 ? std::min(1.0f, time / full) : 0.0f);
    // At the end the factor returns to 1, the neutral value. Testing for it first means that
    // further ticks at zero do not save the record again.
    if (time <= 0 && Pd().ProfitSpeedUp != 1) {
        Pd().ProfitSpeedUp = 1;
        Global::SaveDataAndRefreshUI(true);
    }
}

// Time adds up but the factor does not: 600 seconds left plus a grant of 1800 gives 2400 seconds
// at the same gain. Both the diamond purchase and the advert go through here.
bool UI_SpeedUpPanel::apply(Player::PlayerData& pd) {
    pd.ProfitSpeedUp = GameConfigData::speedUpGain;
    pd.SpeedUpAllTime += static_cast<int64_t>(GameConfigData::speedUpTime);
    return true;
}

// Must run after apply, since it reads the new total from the record. Two timer ids count the same
// boost, so both get the same remainder; setting just one would let them drift apart.
void UI_SpeedUpPanel::afterGrant() {
    const int64_t left = Pd().SpeedUpAllTime;
    if (auto* timers = GameManager::timerManager()) {
        timers->SetTimer(GameConfigData::mSpeedUpTime, left, nullptr);
        timers->SetTimer(GameConfigData::mMainSpeedUpTime, left, nullptr);
    }
    Global::SaveDataAndRefreshUI(true);
}

// apply is handed to Purchase as the step that changes the record, and the timers are restarted
// only once Purchase reports success.
void UI_SpeedUpPanel::ClickGetBtn() {
    if (!Rewards::Purchase(kPrice, apply)) {
        TopTips::ShowTopTips(Rewards::kNotEnoughDiamonds);
        return;
    }
    afterGrant();
}

void UI_SpeedUpPanel::clickFreeBtn() {
    setBusy(true);
    // The advert may finish after the panel is gone, so the callbacks hold a handle instead of
    // this. The grant works on the player's record and is paid either way; just the busy flag
    // needs the panel.
    engine::Handle<UI_SpeedUpPanel> self(this);
    Rewards::Advert(
        AdType::SpeedUp,
        [self] {
            apply(Pd());
            Rewards::StoreAndRefresh();
            afterGrant();
            if (auto* p = self.get()) p->setBusy(false);
        },
        [self] {
            if (auto* p = self.get()) p->setBusy(false);
        });
}

void UI_SpeedUpPanel::ClickCloseBtn() {
    closeBack();
}

// ---- auto merge ------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_AutoPanel, m_Title, m_TimeText, m_Time, m_DiamondBtnText, m_FreeBtnText,
               m_FreeBtn, m_DiamondBtn, m_CloseBtn, m_Slider);

void UI_AutoPanel::awake() {
    BasePanel::awake();
    setText(m_Title, uiText(kTitle));
    setText(m_TimeText, uiText(kTimeCaption));
    setText(m_DiamondBtnText, std::to_string(GameConfigData::automaticMergePrice));
    setText(m_FreeBtnText, uiText(kFree));
    bindClick(m_DiamondBtn, &UI_AutoPanel::clickDiamondBtn);
    bindClick(m_FreeBtn, &UI_AutoPanel::clickFreeBtn);
    bindClick(m_CloseBtn, &UI_AutoPanel::ClickCloseBtn);
}

void UI_AutoPanel::OnEnter() {
    BasePanel::OnEnter();
    setBusy(false);
    if (auto* timers = GameManager::timerManager())
        timers->SetTimer(
            GameConfigData::mAutoTime, Pd().AutoAllTime,
            MyTimer::CountdownCallback(this, [this](int64_t t, int64_t) { ShowTime(t); }));
    ShowRunning(m_Slider, m_Time, Pd().AutoAllTime);
}

void UI_AutoPanel::ShowTime(int64_t time) {
    ShowRunning(m_Slider, m_Time, time);
    setText(m_Time, Global::ShowTimeBySecond(static_cast<double>(time)));
    const int64_t cap = capSeconds();
    // A total above the cap still draws as a full bar.
    if (m_Slider) m_Slider->setValue(cap > 0 ? std::min(1.0f, float(time) / float(cap)) : 0.0f);
    auto& pd = Pd();
    // Worked out before the record is overwritten, because it compares the old remainder with the
    // new one. A step from 1 to 0 counts as the end; a later tick from 0 to 0 does not, so the end
    // is saved once.
    const bool ended = time <= 0 && pd.AutoAllTime > 0;
    pd.AutoAllTime = time;
    if (ended) {
        pd.FinishAutoTime = 0;
        Global::SaveDataAndRefreshUI(true);
    }
}

// automaticMergeTime is the minutes of one grant and automaticMergeLimit the number of grants: 10
// minutes times 6 gives 3600 seconds.
int64_t UI_AutoPanel::capSeconds() {
    return static_cast<int64_t>(GameConfigData::automaticMergeTime *
                                GameConfigData::automaticMergeLimit * 60.0f);
}

// Looks at the time already held, not at the sum after a grant. With a cap of 3600 and grants of
// 600, a player with 3599 seconds left may still take one and reach 4199.
bool UI_AutoPanel::Full(const Player::PlayerData& pd) {
    return pd.AutoAllTime >= capSeconds();
}

// Keeps two values in step: FinishAutoTime is the end as a clock time, which resumeAtStart needs,
// and AutoAllTime is the remainder the timer counts down. At the cap it returns false and leaves
// the record unchanged.
bool UI_AutoPanel::apply(Player::PlayerData& pd, int64_t now) {
    if (Full(pd)) return false;
    // The cast comes before the multiplication, so a grant is whole minutes: 2.5 would add 120
    // seconds.
    const int64_t add = static_cast<int64_t>(GameConfigData::automaticMergeTime) * 60;
    // An end already passed counts from now, not from then.
    pd.FinishAutoTime = std::max(pd.FinishAutoTime, now) + add;
    pd.AutoAllTime += add;
    return true;
}

void UI_AutoPanel::afterGrant() {
    if (auto* timers = GameManager::timerManager())
        timers->SetTimer(GameConfigData::mAutoTime, Pd().AutoAllTime, nullptr);
    Global::SaveInfo();
}

// Rebuilds the remainder from the saved end time, so time spent with the game closed counts too:
// an end at 5000 and a clock of 4400 leave 600 seconds. The timer is tied to the given owner,
// because this static method has no auto-merge panel of its own.
void UI_AutoPanel::resumeAtStart(BasePanel* owner) {
    auto& pd = Pd();
    const int64_t now = Global::Now();
    if (pd.FinishAutoTime > now) {
        pd.AutoAllTime = pd.FinishAutoTime - now;
        if (auto* timers = GameManager::timerManager())
            timers->SetTimer(GameConfigData::mAutoTime, pd.AutoAllTime,
                             MyTimer::CountdownCallback(owner, [](int64_t t, int64_t) {
                                 auto& p = Pd();
                                 // The same test as in ShowTime: the old remainder is compared
                                 // before it is replaced, so the end is stored once.
                                 const bool ended = t <= 0 && p.AutoAllTime > 0;
                                 p.AutoAllTime = t;
                                 if (ended) {
                                     p.FinishAutoTime = 0;
                                     JsonHelper::Save(CacheKey::PlayerData, p);
                                 }
                             }));
    } else if (pd.FinishAutoTime != 0 || pd.AutoAllTime != 0) {
        pd.AutoAllTime = 0;
        pd.FinishAutoTime = 0;
        JsonHelper::Save(CacheKey::PlayerData, pd);
    }
}

void UI_AutoPanel::clickDiamondBtn() {
    // At the cap nothing is sold: the diamonds stay with the player.
    if (Full(Pd())) {
        TopTips::ShowTopTips(kFull);
        return;
    }
    const int64_t now = Global::Now();
    if (!Rewards::Purchase(GameConfigData::automaticMergePrice,
                           [now](Player::PlayerData& pd) { return apply(pd, now); })) {
        // The cap was ruled out above, so a failed purchase is reported as a lack of diamonds.
        // Without that earlier check a refusal by apply would show this message too.
        TopTips::ShowTopTips(Rewards::kNotEnoughDiamonds);
        return;
    }
    afterGrant();
}

void UI_AutoPanel::clickFreeBtn() {
    if (Full(Pd())) {
        TopTips::ShowTopTips(kFull);
        return;
    }
    setBusy(true);
    engine::Handle<UI_AutoPanel> self(this);
    Rewards::Advert(
        AdType::Auto,
        [self] {
            if (auto* p = self.get()) p->setBusy(false);
            // The cap is tested again inside apply, because the remainder may have changed while
            // the advert ran. Busy is lowered before this, so the refusal path leaves the buttons
            // usable as well.
            if (!apply(Pd(), Global::Now())) {
                TopTips::ShowTopTips(kFull);
                return;
            }
            Rewards::StoreAndRefresh();
            afterGrant();
        },
        [self] {
            if (auto* p = self.get()) p->setBusy(false);
        });
}

void UI_AutoPanel::ClickCloseBtn() {
    closeBack();
}

// ---- airdrop ---------------------------------------------------------------------------------

namespace {

// Compared with the type column of airdropData, so these numbers must match the table.
enum AirdropType { FourCat = 0, Gold = 1 };

// Changes the record only and leaves saving and timers to the callers, so it can serve as a
// purchase step. A row of another type returns false and changes nothing.
bool ApplyAirdrop(Player::PlayerData& pd, const airdropData& row) {
    if (row.type == FourCat) {
        // Each box draws its own level, so one airdrop can hold different cats. They are queued in
        // the record, not placed on the board here.
        for (int k = 0; k < UI_CatufoPanel::kBoxes; ++k)
            pd.AirdropCatIdList.push_back(
                {Global::GetFreeCatLevel(GameConfigData::currentMaxLv), 2 /* BoxType::Airdrop */});
        return true;
    }
    if (row.type == Gold) {
        // Set, not added: a second gold airdrop during the first does not raise the factor.
        pd.AirdropGain = GameConfigData::airdropGain;
        return true;
    }
    return false;
}

void AfterAirdrop(const airdropData& row) {
    if (row.type == Gold) {
        // The bonus ends with the next tick of its timer, owned by the pooled airdrop panel.
        auto* ui = UIManager::_Instance;
        BasePanel* owner = ui ? ui->pooled(UIPanelType::CATUFOPANEL) : nullptr;
        if (auto* timers = GameManager::timerManager(); timers && owner)
            timers->SetEventTimer(GameConfigData::mAirdropSpeedUpTime,
                                  GameConfigData::airdropSpeedUpTime,
                                  MyTimer::EventCallback(owner,
                                                         [] {
                                                             // Zero is the idle value of this bonus, unlike
                                                             // ProfitSpeedUp, which rests at 1.
                                                             Pd().AirdropGain = 0;
                                                             Global::SaveDataAndRefreshUI(true);
                                                         }),
                                  true);
    }
    Global::SaveDataAndRefreshUI(true);
}

}  // namespace

ENGINE_UI_REFS(UI_CatufoPanel, m_Title, m_Des, m_PriceDiamond, m_FreeText, m_CloseBtn, m_GetBtn,
               m_FreeBtn, m_BoxIcon, m_GoldIcon, m_GainText);

void UI_CatufoPanel::awake() {
    BasePanel::awake();
    setText(m_Title, uiText(kTitle));
    setText(m_FreeText, uiText(kFree));
    setText(m_GainText, "×" + Factor(GameConfigData::airdropGain));
    bindClick(m_GetBtn, &UI_CatufoPanel::ClickGetBtn);
    bindClick(m_FreeBtn, &UI_CatufoPanel::clickFreeBtn);
    bindClick(m_CloseBtn, &UI_CatufoPanel::ClickCloseBtn);
}

void UI_CatufoPanel::OnEnter() {
    BasePanel::OnEnter();
    setBusy(false);
    // The row is fetched anew at each opening and may be null. In that case both offer buttons are
    // hidden and the texts blanked, and m_Data is not dereferenced; the close button still works.
    m_Data = Global::GetAirdropData();
    const bool drawn = m_Data != nullptr;
    for (auto* b : {m_GetBtn, m_FreeBtn})
        if (b) b->gameObject().setActive(drawn);
    show(m_BoxIcon, drawn && m_Data->type == FourCat);
    show(m_GoldIcon, drawn && m_Data->type == Gold);
    if (!drawn) {
        setText(m_Des, "");
        setText(m_PriceDiamond, "");
        return;
    }
    setText(m_PriceDiamond, std::to_string(m_Data->priceDiamond));
    const std::string des = uiText(m_Data->description);
    // The gold description has a placeholder for the bonus length in seconds; the box description
    // is shown as it stands.
    setText(m_Des,
            m_Data->type == Gold ? Format(des, Whole(GameConfigData::airdropSpeedUpTime)) : des);
}

// The advert's counterpart to the purchase: it applies the row to the record, stores it, then
// starts the follow-up. It needs no panel, so the reward is paid even if the panel has gone.
void UI_CatufoPanel::Grant(const airdropData& row) {
    if (!ApplyAirdrop(Pd(), row)) return;
    Rewards::StoreAndRefresh();
    AfterAirdrop(row);
}

void UI_CatufoPanel::ClickGetBtn() {
    if (!m_Data) return;
    // The button shows the row's diamond price, and that is what it costs.
    const airdropData row = *m_Data;
    if (!Rewards::Purchase(row.priceDiamond,
                           [&row](Player::PlayerData& pd) { return ApplyAirdrop(pd, row); })) {
        TopTips::ShowTopTips(Rewards::kNotEnoughDiamonds);
        return;
    }
    AfterAirdrop(row);
    Rewards::Commit();
    closeBack();
}

void UI_CatufoPanel::clickFreeBtn() {
    if (!m_Data) return;
    setBusy(true);
    // Copied so that the advert pays the offer shown at the click, even if a later opening puts
    // another row into m_Data.
    const airdropData row = *m_Data;
    engine::Handle<UI_CatufoPanel> self(this);
    Rewards::Advert(
        AdType::Catufo,
        [self, row] {
            Grant(row);
            // Going back names no panel, so it is done only while this one is still on show;
            // otherwise it could dismiss a different screen.
            if (auto* p = self.get(); p && p->gameObject().activeSelf()) p->closeBack();
        },
        [self] {
            if (auto* p = self.get()) p->setBusy(false);
        });
}

// Closing without taking the offer books the next airdrop after airdropInterval seconds. With no
// main screen to install the hook, the panel just closes.
void UI_CatufoPanel::ClickCloseBtn() {
    closeBack();
    if (auto& restart = GameHooks::instance().startAirdropTimer)
        restart(GameConfigData::mairdropInterval, GameConfigData::airdropInterval);
}

// ---- offline revenue -------------------------------------------------------------------------

namespace {

// isDecimal runs first, so the first character is examined only in text it accepted. "250" can be
// paid, "-250" cannot.
bool PayableGold(const std::string& text) {
    return BigGold::isDecimal(text) && text[0] != '-';
}

}  // namespace

ENGINE_UI_REFS(UI_OfflineRevenuePanel, m_Title, m_Des, m_Gold, m_CostDiamond, m_ButtonText1,
               m_ButtonText2, m_IncomeBtn, m_DoubleIncomeBtn, m_CloseBtn);

void UI_OfflineRevenuePanel::awake() {
    // Set ahead of the base class's awake, so the value is already in place when that runs.
    m_needAnimation = false;
    BasePanel::awake();
    setText(m_Title, uiText(kTitle));
    setText(m_Des, uiText(kDes));
    setText(m_ButtonText1, uiText(kTriple));
    setText(m_ButtonText2, uiText(kDouble));
    bindClick(m_IncomeBtn, &UI_OfflineRevenuePanel::clickIncomeBtn);
    bindClick(m_DoubleIncomeBtn, &UI_OfflineRevenuePanel::clickDoubleIncomeBtn);
    bindClick(m_CloseBtn, &UI_OfflineRevenuePanel::ClickCloseBtn);
}

void UI_OfflineRevenuePanel::OnEnter() {
    BasePanel::OnEnter();
    setBusy(false);
    // The amount belongs to this opening; the reply's record is emptied once it is paid.
    m_AllGold = GameManager::OfflineProfit().m_AllGold;
    // An unusable amount starts out as paid: the panel shows 0 and its buttons merely lead back to
    // the main screen. A usable one is noted as owed before the player chooses, and credit clears
    // that note when it pays.
    paid_ = !PayableGold(m_AllGold);
    if (!paid_) Rewards::OweOfflineGold(m_AllGold);
    if (!m_AllGold.empty() && !paid_)
        setText(m_Gold, Global::SetCurrencyShow(m_AllGold));
    else
        setText(m_Gold, "0");
}

// Pays this opening's amount at most once. After payment a free request reports success without
// paying again, and a priced one reports failure, so no diamonds are taken for nothing. For an
// amount of 250, factor 3 pays 750.
bool UI_OfflineRevenuePanel::credit(int factor, int32_t price) {
    if (paid_) return price == 0;
    const BigGold amount = BigGold::parse(m_AllGold) * BigGold(factor);
    const auto pay = [&amount](Player::PlayerData& pd) {
        pd.setCurGold(pd.CurGold() + amount);
        // Paid: no longer owed, in the same write as the gold.
        Rewards::ClearOfflineGold();
        return true;
    };
    // Too few diamonds end the call here, before pay can run and clear the owed amount.
    if (price > 0 && Pd().CurDiamond < price) return false;
    if (!Rewards::Purchase(price, pay)) return false;
    paid_ = true;
    burstDue_ = true;
    auto& reply = GameManager::OfflineProfit();
    // Cleared only if it still holds the amount just paid; a newer reply that arrived meanwhile is
    // kept.
    if (reply.m_AllGold == m_AllGold) reply.m_AllGold.clear();
    return true;
}

void UI_OfflineRevenuePanel::finish() {
    setBusy(false);
    if (UIManager::_Instance) UIManager::_Instance->PushPanel(UIPanelType::MAINPANEL, true);
    // The payout lands on the counter as the main screen's gold burst, once the screen is back
    // (coming back stops any burst in flight).
    if (burstDue_) {
        // Lowered before the burst, so one payout gives one burst even if finish is called again.
        burstDue_ = false;
        if (auto& burst = GameHooks::instance().goldBurst) burst();
    }
}

void UI_OfflineRevenuePanel::clickIncomeBtn() {
    if (paid_) {
        finish();
        return;
    }
    // With 250 on offer the player gets 750 for kPrice diamonds, or else 250 for free. Either way
    // the panel is settled when finish runs.
    if (!credit(3, kPrice)) {
        // Too few diamonds: the plain amount, and back to the board.
        TopTips::ShowTopTips(Rewards::kNotEnoughDiamonds);
        credit(1, 0);
    }
    finish();
}

void UI_OfflineRevenuePanel::clickDoubleIncomeBtn() {
    if (paid_) {
        finish();
        return;
    }
    setBusy(true);
    engine::Handle<UI_OfflineRevenuePanel> self(this);
    // The view pays double this opening's amount, also if the panel went meanwhile.
    const std::string amount = m_AllGold;
    Rewards::Advert(
        AdType::OfflineRevenue,
        [self, amount] {
            UI_OfflineRevenuePanel* p = self.get();
            // Three cases are told apart. The same opening, still unpaid, is credited through the
            // panel. A panel that is gone or now shows another amount is bypassed and the gold
            // goes straight to the record. The same amount already paid gets nothing more.
            if (p && p->m_AllGold == amount && !p->paid_) {
                p->credit(2, 0);
                p->finish();
                return;
            }
            if (!p || p->m_AllGold != amount) {
                Rewards::ClearOfflineGold();
                Global::AddGold((BigGold::parse(amount) * BigGold(2)).toString());
                auto& reply = GameManager::OfflineProfit();
                if (reply.m_AllGold == amount) reply.m_AllGold.clear();
            }
        },
        [self] {
            if (auto* p = self.get()) p->setBusy(false);
        });
}

// Closing does not forfeit the gold: the plain amount is paid first, and credit does nothing if it
// was paid before.
void UI_OfflineRevenuePanel::ClickCloseBtn() {
    credit(1, 0);
    finish();
}

// Shows the offer when possible and otherwise pays the plain amount directly, so a missing table
// row, template or interface manager does not cost the player the gold.
void UI_OfflineRevenuePanel::openOrCredit() {
    const auto* forms = TableWrapper<UIFormData>::Instance;
    const UIFormData* row =
        forms ? forms->GetData(static_cast<int32_t>(UIPanelType::OFFLINEREVENUEPANEL)) : nullptr;
    if (UIManager::_Instance && row && engine::ui::TemplateLibrary::instance().load(row->Path)) {
        UIManager::_Instance->PushPanel(UIPanelType::OFFLINEREVENUEPANEL);
        // Being on show is confirmed after the push. If the panel did not open, control falls
        // through to the direct payment.
        if (BasePanel* p = UIManager::_Instance->pooled(UIPanelType::OFFLINEREVENUEPANEL);
            p && p->gameObject().activeSelf())
            return;
    }
    auto& reply = GameManager::OfflineProfit();
    if (PayableGold(reply.m_AllGold)) Global::AddGold(reply.m_AllGold);
    // Emptied even when the text was not payable, so the same reply is not handled twice.
    reply.m_AllGold.clear();
}

// ---- registration ----------------------------------------------------------------------------

void registerBoostPanels() {
    using engine::ui::ComponentRegistry;
    // The strings are the names by which interface templates ask for these components, so renaming
    // one means changing the templates too.
    ComponentRegistry::registerType<UI_SpeedUpPanel>("UI_SpeedUpPanel");
    ComponentRegistry::registerType<UI_AutoPanel>("UI_AutoPanel");
    ComponentRegistry::registerType<UI_CatufoPanel>("UI_CatufoPanel");
    ComponentRegistry::registerType<UI_OfflineRevenuePanel>("UI_OfflineRevenuePanel");
    registerRewardPanels();
    // Gold still owed is dealt with here, before any panel can open and note a new amount.
    Rewards::SettleOfflineGold();
    // The panels' adverts need the advert object; a game without server links has not made it.
    if (!CSJAdSDK::Instance) CSJAdSDK::Create();
    // Lets the server side open the offer through a hook, without depending on the panel class.
    ServerUiHooks::instance().openOfflineRevenuePanel = [] {
        UI_OfflineRevenuePanel::openOrCredit();
    };
}
