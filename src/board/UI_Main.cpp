// Sections: bar ends, fields, board, player line and offer, timed events, UFO, auto merge, red
// points and lines, buttons, panel life.

#include "src/board/UI_Main.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SoundPlayer.h"
#include "engine/ui/Template.h"
#include "engine/ui/TemplateData.h"
#include "src/base/GameHooks.h"
#include "src/board/AutoMerge.h"
#include "src/board/BoardArt.h"
#include "src/board/BoostPanels.h"
#include "src/board/RedPoints.h"
#include "src/board/UI_GridPanel.h"
#include "src/board/UfoAirdrop.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/features/FeatureCommon.h"
#include "src/player/JsonHelper.h"
#include "src/run/ChallengeRun.h"
#include "src/servers/NetGameManager.h"
#include "src/servers/ServerUiHooks.h"
#include "src/social/SocialCommon.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/UIFormData.h"
#include "src/tables/catData.h"
#include "src/tables/playerData.h"
#include "src/tutorial/Tutorial.h"
#include "src/ui/PanelView.h"
#include "src/ui/SysDialog.h"
#include "src/ui/TimerManager.h"
#include "src/ui/TopTips.h"
#include "src/ui/UICurrencyCollect.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

// Runs the main screen: it shows the player's line, counters, buy offer and challenge line from
// the stored data, and passes board, UFO, auto merge and red point work on to the components that
// do it. On the live instance awake installs the hooks through which other code reaches the
// screen, and onDestroy takes them out. The first start binds the buttons, links the board and
// builds it from the records. A board rebuild raises m_IsTimer, and the next update then registers
// the timed events that credit gold, bring the UFO or a free box and count the speed-up down. A
// tap opens a panel through openPanel or sends a request whose reply does so, and purchases store
// the record before the offer is chosen again.
std::function<void()> UI_Main::sendClear;

namespace {

using cats::panelview::format;
using cats::panelview::setText;
using cats::panelview::show;

MyTimer::TimerManager* timerManager() {
    return GameManager::timerManager();
}

Player::PlayerData& Pd() {
    return GameManager::PlayerData();
}

// The sprite is compared first, so the frequent refreshes that end here do not set an unchanged
// picture again. A null holder or one without an Image is skipped.
void ShowModel(engine::GameObject* holder, int32_t catId) {
    if (!holder) return;
    if (auto* img = holder->getComponent<engine::ui::Image>()) {
        const std::string sprite = cats::board::art::catSprite(catId);
        if (img->sprite() != sprite) img->setSprite(sprite);
    }
}

}  // namespace

// ---- bar ends -----------------------------------------------------------------------------------

void UIBarGradient::readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext&) {
    // A key that is missing, not a string or not a readable colour leaves the value already in the
    // field, so a template may set one end only.
    auto read = [&](const char* key, engine::render::Rgba& into) {
        auto it = props.find(key);
        if (it == props.end() || !it->is_string()) return;
        if (auto c = engine::ui::parseColor(it->get<std::string>()))
            into = {c->r, c->g, c->b, c->a};
    };
    read("topColor", top_);
    read("bottomColor", bottom_);
}

// Takes the two colours as they stand now; a later change of top_ or bottom_ would need another
// setVerticalGradient call to show.
void UIBarGradient::awake() {
    if (auto* g = gameObject().getComponent<engine::ui::Graphic>())
        g->setVerticalGradient(top_, bottom_);
}

// ---- fields -------------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_Main, m_Level, m_LvlSlider, m_GoldNum, m_DiamondNum, m_Profit,
               m_ProduceGoldPreSecond, m_SpeedUp, m_SpeedUpTime, m_BuyCatGold, m_BuyCatModel,
               m_CurrentCatPos, m_SigninText, m_TaskText, m_SettingText, m_TimeText, m_FightText,
               m_StartGameText, m_ShopText, m_NoticeBtnText, m_MailBtnText, m_SpinBtnText,
               m_MapRankBtnText, m_WorshipBtnText, m_SpeedUpBtnText, m_AutoBtnText, m_BuyBtnText,
               m_CheckpointText, m_Challengenum, m_Checkpoint, m_PlayerName, m_ClearBtn,
               m_StartGameBtn, m_BuyBtn, m_EarningsSpeedUpBtn, m_ShopBtn, m_SigninBtn, m_TaskBtn,
               m_SettingBtn, m_FunctionBtn, m_CloseFunctionBtn, m_ChangeBtn, m_ChangeBtn1,
               m_CatufoBtn, m_TimeBtn, m_SelectMapBtn, m_AutoBtn, m_NoticeBtn, m_MailBtn, m_SpinBtn,
               m_MapRankBtn, m_WorshipBtn, m_ChallengeBtn, m_DeleteObj, m_DeleteEffectsObj,
               m_DelectBtn, m_GridPanelUI, m_OfflineMark, m_CatufoObj, m_CatufoEffects, m_root,
               m_Functionbeginningpos, m_Functiontargetpos, m_Catufobeginningpos, m_Catufotargetpos,
               m_EffectsObj, m_DiamondEffectsObj, m_SigninRedPoint, m_TaskRedPoint,
               m_FunctionRedPoint, m_NoticeRedPoint, m_MailRedPoint, m_SpinRedPoint,
               m_WorshipRedPoint);

// ---- board --------------------------------------------------------------------------------------

UI_GridPanel* UI_Main::gridPanel() const {
    // Looked up at each call and null when the object or its component is absent, so callers test
    // the result before they use it.
    return m_GridPanelUI ? m_GridPanelUI->getComponent<UI_GridPanel>() : nullptr;
}

void UI_Main::RefreshCatData() {
    if (auto* grid = gridPanel()) grid->RefreshCatData();
}

void UI_Main::GenerateNewCat() {
    if (auto* grid = gridPanel()) grid->GenerateNewCat();
}

// Merges the cats of two cells, with the result in toIndex. A refusal by the board returns false
// and schedules nothing.
bool UI_Main::Compound(int32_t fromIndex, int32_t toIndex) {
    auto* grid = gridPanel();
    if (!grid || !grid->mergePair(fromIndex, toIndex)) return false;
    // Two cats became one, so a cell is free for a waiting box. It is filled only after
    // kBoxesAfterMerge, not in the same step as the merge.
    invoke([this] { GenerateNewCat(); }, kBoxesAfterMerge);
    return true;
}

// Fills the board's BoardScreen with this screen's objects and callbacks. The objects go in as
// handles, while the callbacks capture this, so they are valid only as long as this screen lives.
void UI_Main::linkBoard() {
    auto* grid = gridPanel();
    if (!grid) return;
    BoardScreen& s = grid->screen();
    s.deleteArea = engine::Handle<engine::GameObject>(m_DeleteObj);
    s.deleteEffects = engine::Handle<engine::GameObject>(m_DeleteEffectsObj);
    s.deleteSound = engine::Handle<engine::ui::SoundPlayer>(m_DelectBtn);
    s.startGameBtn = engine::Handle<engine::ui::Button>(m_StartGameBtn);
    s.challengeBtn = engine::Handle<engine::ui::Button>(m_ChallengeBtn);
    s.changeBtn1 = engine::Handle<engine::ui::Button>(m_ChangeBtn1);
    s.panel = engine::Handle<engine::GameObject>(&gameObject());
    // A new top level can change which cat is on offer, so true is passed to choose the offer
    // again and not just its price.
    s.onNewTopLevel = [this] {
        CheckWorshipRedPoint();
        ShowOneKeyBuyCatdata(true);
    };
    s.refreshPlayerInfo = [this](bool refreshCat) { RefreshPlayerInfo(refreshCat); };
    s.onSold = [this] { burstFrom(m_DeleteObj); };
    // Runs after each board rebuild. The level's table row is fetched before the rest, because
    // FreeCat and ClickBuyBtn read the board size from it; a level without a row keeps the
    // previous one.
    s.onRebuilt = [this] {
        if (auto* row = TableWrapper<playerData>::Instance
                            ? TableWrapper<playerData>::Instance->GetData(Pd().Level())
                            : nullptr)
            playerTabledata = row;
        // Only a request: update registers the timers on its next pass and clears the flag, so
        // several rebuilds before that pass lead to one registration.
        m_IsTimer = true;
        showUfoEffect();
        RefreshRedPoiint();
        refreshNumbers();
    };
}

// ---- player line and offer ----------------------------------------------------------------------

void UI_Main::RefreshGoldAndDiamond() {
    counters_.redraw();
}

// Redraws name, level, experience bar, counters, numbers, map line and locked buttons from the
// record. IsRefreshCat decides only whether the current cat's picture is set as well; the hooks
// pass false.
void UI_Main::RefreshPlayerInfo(bool IsRefreshCat) {
    const auto& pd = Pd();
    setText(m_Level, std::to_string(pd.Level()));
    setText(m_PlayerName, pd.Name);
    const auto* levels = TableWrapper<playerData>::Instance;
    if (const playerData* row = levels ? levels->GetData(pd.Level()) : nullptr) {
        playerTabledata = row;
        if (m_LvlSlider) {
            // A NextLvExp of -1, or any other value not above zero, gives a full bar and also
            // avoids a division by zero. Otherwise 30 of 120 gives 0.25, and 150 of 120 is held at
            // 1.
            const float fill =
                row->NextLvExp == -1 || row->NextLvExp <= 0
                    ? 1.0f
                    : std::clamp(static_cast<float>(pd.Exp) / static_cast<float>(row->NextLvExp),
                                 0.0f, 1.0f);
            m_LvlSlider->setValue(fill);
        }
    }
    RefreshGoldAndDiamond();
    refreshNumbers();
    // While mIsGetNewCat is set the old picture stays, even if the caller asked for a refresh.
    if (IsRefreshCat && !GameConfigData::mIsGetNewCat) ShowModel(m_CurrentCatPos, pd.CurCatid());
    MapInfo();
    // A locked feature's button is dimmed; tapping it names the unlock level.
    auto dim = [](engine::ui::Button* button, bool locked) {
        auto* img = button ? button->gameObject().getComponent<engine::ui::Image>() : nullptr;
        if (!img) return;
        const engine::Color want =
            locked ? engine::Color{0.55f, 0.55f, 0.55f, 1.0f} : engine::Color{1, 1, 1, 1};
        if (img->color() != want) img->setColor(want);
    };
    // The player is let in at the unlock level itself: with an unlock level of 8, level 7 is
    // dimmed and level 8 is not. The click handlers test with >=, the same limit, so look and
    // behaviour must be changed together.
    dim(m_TimeBtn, pd.Level() < GameConfigData::timerUnlocked);
    dim(m_SpinBtn, pd.Level() < GameConfigData::spinUnlocked);
    dim(m_AutoBtn, pd.Level() < GameConfigData::automaticMergeUnlocked);
    CheckSpinRedPoint();
}

// Redraws profit, speed-up and gold per second, then the price of the present offer. The false
// keeps the cat on offer, so a change of the counters does not swap it under the player's finger.
void UI_Main::refreshNumbers() {
    const auto& pd = Pd();
    setText(m_Profit, pd.ProfitPersentString());
    setText(m_SpeedUp, pd.ProfitSpeedUpString());
    setText(m_ProduceGoldPreSecond,
            "+" + Global::SetCurrencyShow(pd.FinalProfitOneSec()) + uiText(kGoldPerSecondUnit));
    ShowOneKeyBuyCatdata(false);
}

// With true the cat on offer is chosen again; with false only its price is worked out anew. If
// there is no offer, the text, picture and m_OneKeyBuyCatPrice stay as they were.
void UI_Main::ShowOneKeyBuyCatdata(bool m_IsRefreshOneBuyCat) {
    if (m_IsRefreshOneBuyCat) oneKeyBuyCatdata = Global::GetBuyCatData();
    if (!oneKeyBuyCatdata) return;
    // The price follows the purchases so far and the owned price reduction.
    m_OneKeyBuyCatPrice = Global::getCatPrice(*oneKeyBuyCatdata).toString();
    setText(m_BuyCatGold, Global::SetCurrencyShow(m_OneKeyBuyCatPrice));
    ShowModel(m_BuyCatModel, oneKeyBuyCatdata->ID);
}

void UI_Main::MapInfo() {
    setText(m_CheckpointText, format(uiText(kMapLevel), {std::to_string(Global::GetMapId())}));
}

// ---- timed events -------------------------------------------------------------------------------

void UI_Main::SetEventTimer() {
    auto* timers = timerManager();
    if (!timers) return;
    // Fires each second; GoldIncrease pays one second's profit per call, so the interval and the
    // amount belong together.
    timers->SetEventTimer(GameConfigData::mFinalProfitOneSecTime, 1.0f,
                          MyTimer::EventCallback(this, [this] { GoldIncrease(); }), true);
    // The level is checked only when the events are registered. A player who reaches
    // airdropOpenPlayerLv gets this timer with the first registration after that, which follows a
    // board rebuild.
    if (Pd().Level() >= GameConfigData::airdropOpenPlayerLv)
        timers->SetEventTimer(GameConfigData::mairdropInterval, GameConfigData::airdropInterval,
                              MyTimer::EventCallback(this, [this] { Catufo(); }), false);
    timers->SetEventTimer(GameConfigData::mfreeRoleBoxInterval, GameConfigData::freeRoleBoxInterval,
                          MyTimer::EventCallback(this, [this] { FreeCat(); }), true);
}

// Starts the countdown from the stored SpeedUpAllTime. ShowTime writes the remainder back into
// that field at each call, so registering again after a rebuild goes on from the last remainder
// and not from the full time.
void UI_Main::SpeedUpTime() {
    auto* timers = timerManager();
    if (!timers) return;
    timers->SetTimer(
        GameConfigData::mMainSpeedUpTime, Pd().SpeedUpAllTime,
        MyTimer::CountdownCallback(this, [this](int64_t t, int64_t id) { ShowTime(t, id); }));
}

// The profit is read once, so the amount shown and the amount credited are the same even if the
// profit changes during the call.
void UI_Main::GoldIncrease() {
    auto& pd = Pd();
    const std::string perSecond = pd.FinalProfitOneSec();
    setText(m_ProduceGoldPreSecond,
            "+" + Global::SetCurrencyShow(perSecond) + uiText(kGoldPerSecondUnit));
    // Credits, stores the record and refreshes the counters.
    Global::AddGold(perSecond);
}

// Stores a free box for the player. Nothing happens until guide is 1 and the level's table row is
// known, since the row gives the number of cells.
void UI_Main::FreeCat() {
    const auto& pd = Pd();
    if (pd.guide != 1 || !playerTabledata) return;
    // Counts the records on the board, not the boxes already waiting: with a SpaceNum of 12,
    // eleven records still let a box through and twelve do not.
    if (static_cast<int32_t>(pd.CatAllDataList.size()) >= playerTabledata->SpaceNum) return;
    GameManager::StoreItem(m_GridPanelUI,
                           Player::AirdropCat{Global::GetFreeCatLevel(GameConfigData::currentMaxLv),
                                              1 /* BoxType::Free */});
}

// Countdown callback: time is what is left of the speed-up, and the second argument, the timer's
// id, is not needed. Zero or less ends the speed-up.
void UI_Main::ShowTime(int64_t time, int64_t) {
    auto& pd = Pd();
    pd.SpeedUpAllTime = time;
    if (time <= 0) {
        setText(m_SpeedUpTime, "");
        // The factor returns to 1, which is no speed-up, before the label is redrawn from it two
        // steps below.
        pd.ProfitSpeedUp = 1;
        GameManager::PlayerInfoData().SpeedUpTime = 0;
        setText(m_SpeedUp, pd.ProfitSpeedUpString());
    } else {
        setText(m_SpeedUpTime, Global::ShowTimeBySecond(static_cast<double>(time)));
    }
    // Stored at each call, so a restart loses no more of the countdown than the time since the
    // last one.
    JsonHelper::Save(CacheKey::PlayerData, pd);
}

// Ends the airdrop's profit gain when its timer fires. The timer also fires with no gain running,
// and the early return then spares the save and the redraw.
void UI_Main::ResetProfitPersent() {
    auto& pd = Pd();
    if (pd.AirdropGain <= 0) return;
    pd.AirdropGain = 0;
    Global::SaveDataAndRefreshUI(true);
}

// ---- UFO ----------------------------------------------------------------------------------------

void UI_Main::Catufo() {
    if (ufo_) ufo_->arrive();
}

void UI_Main::CatufoShow() {
    if (ufo_) ufo_->leave();
}

// Only hides, whatever the name suggests: there is no way to show the UFO through it. Catufo
// brings it in.
void UI_Main::SetActive() {
    if (ufo_) ufo_->hide();
}

bool UI_Main::ufoFlying() const {
    return ufo_ && ufo_->flying();
}

void UI_Main::showUfoEffect() {
    if (ufo_) ufo_->showSpeedUpEffect();
}

// ---- auto merge ---------------------------------------------------------------------------------

std::map<int32_t, std::vector<Player::CatAllData>> UI_Main::GetLevelList() const {
    // Without the component the answer is an empty map, which a caller can walk like a board with
    // nothing on it.
    return autoMerge_ ? autoMerge_->levelList()
                      : std::map<int32_t, std::vector<Player::CatAllData>>{};
}

std::optional<std::pair<int32_t, int32_t>> UI_Main::nextAutoPair() const {
    return autoMerge_ ? autoMerge_->nextPair() : std::nullopt;
}

// Called once a second by the event OnEnter registers, so startRun has to cope with calls while
// there is nothing to start.
void UI_Main::Auto() {
    if (autoMerge_) autoMerge_->startRun();
}

// ---- red points and lines -----------------------------------------------------------------------

void UI_Main::RefreshRedPoiint() {
    if (redPoints_) redPoints_->refreshMenu();
}

void UI_Main::CheckSpinRedPoint() {
    if (redPoints_) redPoints_->refreshSpin();
}

void UI_Main::CheckWorshipRedPoint() {
    if (redPoints_) redPoints_->refreshWorship();
}

void UI_Main::CheckNoticeRedPoint() {
    if (redPoints_) redPoints_->refreshNotices();
}

void UI_Main::CheckMailRedPoint(bool State) {
    if (redPoints_) redPoints_->showMail(State);
}

// Redraws the ticket count and the challenge progress, and also writes to the map record:
// m_freenum is set here, and the first challenge is given its starting values.
void UI_Main::ChallengeDes() {
    auto& map = GameManager::PlayMapInfoData();
    // Both kinds of ticket count together, and a negative sum is shown as 0: 2 and 1 give 3, 0 and
    // -1 give 0.
    const int32_t tickets = map.challengeNumber + map.adNumber;
    map.m_freenum = tickets > 0 ? tickets : 0;
    setText(m_Challengenum,
            format(uiText(kTickets), {std::to_string(map.m_freenum),
                                      std::to_string(GameConfigData::challengeNumber)}));
    // The challenge opens on the map after challengeUnlocked: with a value of 10, map 10 still
    // shows the general caption and map 11 the progress. ClickChallengeBtn refuses by the same
    // limit.
    if (GameConfigData::challengeUnlocked < Global::GetMapId()) {
        // A level of 0 means the challenge was never begun, so the line starts at level 1,
        // checkpoint 1. Later values are left alone.
        if (map.challengenLv == 0) {
            map.challengenLv = 1;
            map.challengenCp = 1;
        }
        setText(m_Checkpoint,
                format(uiText(kChallengeProgress),
                       {std::to_string(map.challengenLv), std::to_string(map.challengenCp)}));
    } else {
        setText(m_Checkpoint, uiText(kEndlessChallenge));
    }
}

void UI_Main::ShowOfflineRecenueEffects() {
    if (m_EffectsObj) m_EffectsObj->BoombToCollectCurrency();
}

// Lets the coins fly from another object, such as the delete area after a sale. If a burst is
// already playing, this one is dropped, so the running one keeps its start.
void UI_Main::burstFrom(engine::GameObject* from) {
    if (!m_EffectsObj || !from || m_EffectsObj->isPlaying()) return;
    // The coins leave from `from` this once; the payout bursts keep their own starting point.
    const engine::Vec3 home = m_EffectsObj->startPos();
    // The coins' holder hangs under the burst object: the start is seen from there.
    m_EffectsObj->setStartPos(m_EffectsObj->transform().worldToLocal(from->transform().position()));
    m_EffectsObj->BoombToCollectCurrency();
    // Put back straight after the launch, which relies on the burst having read its start during
    // that call. Without this the next payout burst would leave from the other object.
    m_EffectsObj->setStartPos(home);
}

// Credits a wheel reward: type 1 is diamonds, type 0 is gold given as a decimal string, and
// another type does nothing. The credit comes before the burst, so a missing effect object costs
// the player no reward.
void UI_Main::SpinRewards(int32_t m_Currencytype, const std::string& m_RewardGold,
                          int32_t m_RewardDiamond) {
    if (m_Currencytype == 1) {
        Global::AddDiamond(m_RewardDiamond);
        if (m_DiamondEffectsObj) m_DiamondEffectsObj->BoombToCollectCurrency();
    } else if (m_Currencytype == 0) {
        Global::AddGold(m_RewardGold);
        if (m_EffectsObj) m_EffectsObj->BoombToCollectCurrency();
    } else {
        return;
    }
    // Draws the counters once more after the coins have had 1.5 seconds to fly.
    invoke([this] { RefreshGoldAndDiamond(); }, 1.5f);
}

void UI_Main::stopBursts() {
    if (m_EffectsObj) m_EffectsObj->StopAni();
    if (m_DiamondEffectsObj) m_DiamondEffectsObj->StopAni();
}

// ---- buttons ------------------------------------------------------------------------------------

bool UI_Main::openPanel(UIPanelType kind) {
    // The table row and the template are both checked before the push, so a panel that cannot load
    // shows a tip and leaves the panel stack untouched. Callers use the result to decide whether
    // to close the menu, hide the UFO or pause.
    const auto* forms = TableWrapper<UIFormData>::Instance;
    const UIFormData* row = forms ? forms->GetData(static_cast<int32_t>(kind)) : nullptr;
    if (!row || !engine::ui::TemplateLibrary::instance().load(row->Path)) {
        TopTips::ShowTopTips(kComingSoon);
        return false;
    }
    UIManager::Instance().PushPanel(kind);
    return true;
}

// Buys the cat on offer. All refusals (no offer, too little gold, no room) come before the first
// change, so a refused tap costs nothing.
void UI_Main::ClickBuyBtn() {
    // The price is taken afresh: what the button shows is what is charged.
    ShowOneKeyBuyCatdata(!oneKeyBuyCatdata);
    if (!oneKeyBuyCatdata) return;
    auto& pd = Pd();
    // An empty price string is read as 0. The comparison uses BigGold because gold is kept as a
    // decimal string that may not fit a plain number.
    const BigGold price = BigGold::parse(m_OneKeyBuyCatPrice.empty() ? "0" : m_OneKeyBuyCatPrice);
    if (pd.CurGold() < price) {
        TopTips::ShowTopTips(kNotEnoughGold);
        return;
    }
    const int32_t room =
        playerTabledata ? playerTabledata->SpaceNum : GameConfigData::currentSpaceNum;
    // Two tests for room: the record count against the level's size, and a cell that is really
    // empty. Either can fail alone, for example when the cells do not match the level's row, and
    // the cat needs both.
    if (static_cast<int32_t>(pd.CatAllDataList.size()) >= room || !gridPanel() ||
        !gridPanel()->GetEmptyGrid()) {
        TopTips::ShowTopTips(kBoardFull);
        return;
    }
    // A copy, so that the cat created and the purchase counted are the same one, even if a refresh
    // during these steps puts another cat on offer.
    const catData offer = *oneKeyBuyCatdata;
    Global::ReduceGold(m_OneKeyBuyCatPrice);
    GameManager::CreateCatCell(m_GridPanelUI, offer.ID);
    auto& counts = Pd().ShopBuyNumList;
    // Ids start at 1 and the list at 0: cat 5 is counted at index 4. A list of 3 entries is first
    // grown to 5 with zeros, so the counts of the cats between stay 0.
    if (counts.size() < static_cast<size_t>(offer.ID))
        counts.resize(static_cast<size_t>(offer.ID), 0);
    counts[static_cast<size_t>(offer.ID - 1)] += 1;
    Global::SaveDataAndRefreshUI(false);
    RefreshGoldAndDiamond();
    // Comes after the count was raised, because the price depends on the purchases so far; chosen
    // earlier, the button would show the old price.
    ShowOneKeyBuyCatdata(true);
}

void UI_Main::ClickSpeedUpBtn() {
    openPanel(UIPanelType::SPEEDUPPANEL);
}
void UI_Main::ClickShopBtn() {
    openPanel(UIPanelType::SHOPPANEL);
}
void UI_Main::ClickSigninBtn() {
    // The game server's reply opens the panel with its state of the cycle.
    if (cats::features::requestSignInInfo())
        show(m_CloseFunctionBtn ? &m_CloseFunctionBtn->gameObject() : nullptr, false);
}
void UI_Main::ClickTaskBtn() {
    // The menu's dimmer goes away only if the panel really opened; after a failed try the menu
    // stays as it was.
    if (openPanel(UIPanelType::TASKPANEL))
        show(m_CloseFunctionBtn ? &m_CloseFunctionBtn->gameObject() : nullptr, false);
}
void UI_Main::ClickSttingBtn() {
    if (openPanel(UIPanelType::SETTINGPANEL))
        show(m_CloseFunctionBtn ? &m_CloseFunctionBtn->gameObject() : nullptr, false);
}

// Bound to both the menu button and the dimmer behind the menu, so each tap on either one turns
// the state over. m_IsShow must change first, since menuMark picks the target by it.
void UI_Main::ClickFunctionBtn() {
    engine::GameObject* closer = m_CloseFunctionBtn ? &m_CloseFunctionBtn->gameObject() : nullptr;
    m_IsShow = !m_IsShow;
    GameConfigData::stopAuto = m_IsShow;
    show(closer, m_IsShow);
    // The marks follow the screen's left edge (a wider screen moves them out), so the slide is
    // made for where they stand now.
    engine::GameObject* mark = menuMark();
    if (!m_root || !mark) return;
    // A quick second tap may find the first slide still running. It is ended first, or two slides
    // would pull m_root in opposite directions.
    if (menuSlide_.valid()) menuSlide_.kill();
    menuSlide_ = engine::tween::localMoveX(m_root->transform(), mark->transform().localPosition().x,
                                           kMenuSeconds);
    menuSlide_.setEase(engine::Ease::Linear).setLink(m_root);
}

// The mark where the menu belongs in its present state: the target mark while open, the beginning
// mark while closed.
engine::GameObject* UI_Main::menuMark() const {
    return m_IsShow ? m_Functiontargetpos : m_Functionbeginningpos;
}

// Called by update. It moves the resting menu along when its mark moves, for example from x -300
// to -340 after a change of screen width, and stays out of the way while a slide is playing.
void UI_Main::keepMenuAtMark() {
    engine::GameObject* mark = menuMark();
    if (!m_root || !mark || (menuSlide_.valid() && menuSlide_.isPlaying())) return;
    auto p = m_root->transform().localPosition();
    const float x = mark->transform().localPosition().x;
    // An exact comparison is enough here, because x is copied from the mark and not computed; it
    // spares a transform change in each frame.
    if (p.x == x) return;
    p.x = x;
    m_root->transform().setLocalPosition(p);
}

void UI_Main::ClickChangeBtn() {
    openPanel(UIPanelType::SELECTCATPANEL);
}
// The UFO is hidden only once its panel is open, so a tap that opens nothing can be repeated.
void UI_Main::ClickCatufoBtn() {
    if (openPanel(UIPanelType::CATUFOPANEL)) SetActive();
}

void UI_Main::ClickTimeBtn() {
    if (Pd().Level() >= GameConfigData::timerUnlocked)
        openPanel(UIPanelType::TIMEPROPSPANEL);
    else
        TopTips::ShowTopTips(
            format(uiText(kUnlocksAtLevel), {std::to_string(GameConfigData::timerUnlocked)}));
}

void UI_Main::ClickAutoBtn() {
    if (Pd().Level() >= GameConfigData::automaticMergeUnlocked)
        openPanel(UIPanelType::AUTOPANEL);
    else
        TopTips::ShowTopTips(format(uiText(kUnlocksAtLevel),
                                    {std::to_string(GameConfigData::automaticMergeUnlocked)}));
}

void UI_Main::ClickSpinBtn() {
    if (Pd().Level() >= GameConfigData::spinUnlocked)
        cats::features::requestSpinInfo();  // the reply opens the wheel with the server's free
                                            // turns
    else
        TopTips::ShowTopTips(
            format(uiText(kUnlocksAtLevel), {std::to_string(GameConfigData::spinUnlocked)}));
}

void UI_Main::ClickNoticeBtn() {
    openPanel(UIPanelType::NOTICEPANEL);
}
void UI_Main::ClickMailBtn() {
    cats::features::sendGame(GAME_MSG_ID::MAILCHECK);  // the reply opens the mail panel
}
void UI_Main::ClickMapRankBtn() {
    JsonPtr body = JsonData::Create();
    body->Set("type", 1);
    cats::features::sendGame(GAME_MSG_ID::MAPRNAKLIST,
                             std::move(body));  // the reply opens the panel
}
void UI_Main::ClickWorshipBtn() {
    openPanel(UIPanelType::WORSHIPPANEL);
}

void UI_Main::ClickStartGameBtn() {
    stopBursts();
    GameConfigData::mCurrentMap = Global::GetMapId();
    // The screen pauses only if the map panel opened; otherwise the player would be left on a
    // paused screen with nothing above it.
    if (openPanel(UIPanelType::MAPPANEL)) OnPause();
}

// Makes the same checks as openPanel but cannot use it, since this panel is pushed with a second
// argument that openPanel does not pass on.
void UI_Main::SelectMapBtn() {
    stopBursts();
    const auto* forms = TableWrapper<UIFormData>::Instance;
    const UIFormData* row =
        forms ? forms->GetData(static_cast<int32_t>(UIPanelType::SELECTMAPS)) : nullptr;
    if (!row || !engine::ui::TemplateLibrary::instance().load(row->Path)) {
        TopTips::ShowTopTips(kComingSoon);
        return;
    }
    UIManager::Instance().PushPanel(UIPanelType::SELECTMAPS, true);
}

// The order matters: first the map limit, then the tickets, then whether the panel can load. Only
// after these is a ticket taken and the record changed.
void UI_Main::ClickChallengeBtn() {
    GameConfigData::mCurrentMap = Global::GetMapId();
    // Refuses up to and including the limit: with challengeUnlocked at 10, map 10 gets the tip and
    // map 11 goes on.
    if (GameConfigData::challengeUnlocked >= GameConfigData::mCurrentMap) {
        TopTips::ShowTopTips(
            format(uiText(kChallengeClosed), {std::to_string(GameConfigData::challengeUnlocked)}));
        return;
    }
    auto& map = GameManager::PlayMapInfoData();
    // With no ticket of either kind the player is sent to the coupon panel instead, and the record
    // stays as it is.
    if (map.challengeNumber + map.adNumber < 1) {
        openPanel(UIPanelType::GETCHALLENGECOUPONPANEL);
        return;
    }
    // No ticket is spent on a panel that cannot open.
    const auto* forms = TableWrapper<UIFormData>::Instance;
    const UIFormData* row =
        forms ? forms->GetData(static_cast<int32_t>(UIPanelType::CHALLENGEPANEL)) : nullptr;
    if (!row || !engine::ui::TemplateLibrary::instance().load(row->Path)) {
        TopTips::ShowTopTips(kComingSoon);
        return;
    }
    stopBursts();
    // takeTicket changes the map record and reports which kind it used; only a Video ticket needs
    // the extra PlayerInfo call.
    if (cats::challenge::takeTicket(map) == cats::challenge::Ticket::Video) Global::PlayerInfo();
    map.alreadychallenged = true;
    UIManager::Instance().PushPanel(UIPanelType::CHALLENGEPANEL);
    // Saved last, so the ticket taken and the alreadychallenged mark reach the store together.
    JsonHelper::Save(CacheKey::PlayerMapInfo, map);
}

// Both answers of the dialog reset the local progress and quit. The first also calls sendClear, if
// one is set, and does so before the wipe while the progress still exists.
void UI_Main::ClickClearBtn() {
    auto wipe = [] {
        Global::resetLocalProgress();
        GameManager::quitApplication();
    };
    SysDialog::ShowMsgBox2(
        kResetQuestion,
        [wipe] {
            if (sendClear) sendClear();
            wipe();
        },
        wipe);
}

// ---- panel life ---------------------------------------------------------------------------------

void UI_Main::bindButton(engine::ui::Button* button, void (UI_Main::*handler)()) {
    // A button the template does not have is skipped, so its handler is simply never called. The
    // listener captures this and must not outlive the screen.
    if (button) button->onClick().addListener([this, handler] { (this->*handler)(); });
}

// Each hook looks mInstance up when it is called and captures no screen, so a call that comes
// while there is none does nothing. A hook added here also has to be cleared in onDestroy.
void UI_Main::installHooks() {
    auto& hooks = GameHooks::instance();
    hooks.hasMainScreen = [] { return mInstance != nullptr; };
    hooks.refreshPlayerInfo = [] {
        if (mInstance) mInstance->RefreshPlayerInfo(false);
    };
    hooks.rebuildBoard = [] {
        if (mInstance) mInstance->RefreshCatData();
    };
    hooks.refreshChallengeLine = [] {
        if (mInstance) mInstance->ChallengeDes();
    };
    hooks.goldBurst = [] {
        if (mInstance) mInstance->ShowOfflineRecenueEffects();
    };
    // A screen that is already inactive is not left a second time, so OnExit does not run twice.
    hooks.leaveMainScreen = [] {
        if (mInstance && mInstance->gameObject().activeSelf()) mInstance->OnExit();
    };
    hooks.refreshMainScreen = [] {
        if (mInstance) mInstance->RefreshCatData();
    };
    hooks.redrawMainCounters = [] {
        if (mInstance) mInstance->RefreshGoldAndDiamond();
    };
    // Lets other code start the UFO's timer with its own id and delay. The screen is checked when
    // the timer is set and again when it fires, because it may be gone by then.
    hooks.startAirdropTimer = [](int64_t id, float seconds) {
        if (!mInstance) return;
        if (auto* timers = timerManager())
            timers->SetEventTimer(id, seconds,
                                  MyTimer::EventCallback(mInstance,
                                                         [] {
                                                             if (mInstance) mInstance->Catufo();
                                                         }),
                                  false);
    };
}

void UI_Main::awake() {
    // The three helpers are added before anything else, so the methods that forward to them work
    // from here on; before this their pointers are null and those methods do nothing.
    ufo_ = gameObject().addComponent<UfoAirdrop>(*this);
    autoMerge_ = gameObject().addComponent<AutoMerge>(*this);
    redPoints_ = gameObject().addComponent<RedPoints>(*this);
    BasePanel::awake();
    m_needAnimation = false;
    counters_.attach(m_GoldNum, m_DiamondNum);
    // A purchase in the Shop, a card or a boost moves these without passing through this screen.
    numbersListener_ = GameHooks::instance().countersChanged.addListener([this] {
        // Before start there is no offer and the board is not linked, so changes that come earlier
        // are passed over; start draws the numbers itself.
        if (started_) refreshNumbers();
    });
    // Only the live instance installs hooks. A second screen would otherwise replace them, and the
    // guard in onDestroy keeps it from clearing those of the first.
    if (isLive()) {
        installHooks();
        registerBoostPanels();
        installFeatureHooks();
    }
}

// The feature panels (tasks, sign-in, wheel, time props) open over this screen.
void UI_Main::installFeatureHooks() {
    registerFeatureComponents();
    auto& features = FeatureHooks::instance();
    features.spinRewards = [](int32_t type, const std::string& gold, int32_t diamond) {
        if (mInstance) mInstance->SpinRewards(type, gold, diamond);
    };
    // Sign In and Tasks sit on the main screen, not in the side menu: their panels' close must
    // not bring back the menu's dimmer (it then covered the screen and ate the next tap).
    features.showMenuCloser = [] {
        if (mInstance && mInstance->m_CloseFunctionBtn && mInstance->m_IsShow)
            show(&mInstance->m_CloseFunctionBtn->gameObject(), true);
    };
    ServerUiHooks::instance().refreshRedDots = [] {
        if (!mInstance) return;
        mInstance->RefreshRedPoiint();
        mInstance->CheckSpinRedPoint();
    };
    installSocialHooks();
}

// Mail, notices and settings open over this screen too.
void UI_Main::installSocialHooks() {
    registerSocialComponents();
    auto& server = ServerUiHooks::instance();
    server.mailRedDot = [](bool on) {
        if (mInstance) mInstance->CheckMailRedPoint(on);
    };
    // A mail mark may have come in before this screen existed. It is shown now and the flag
    // cleared, so a later screen does not show the same mark again.
    if (server.mailRedDotWaiting) CheckMailRedPoint(true);
    server.mailRedDotWaiting = false;
    auto& social = SocialHooks::instance();
    social.noticesSeen = [] {
        if (mInstance) show(mInstance->m_NoticeRedPoint, false);
    };
    social.redrawTexts = [] {
        if (mInstance) mInstance->RefreshPlayerInfo(false);
    };
}

// Undoes what awake set up: the counters, the listener and, for the live instance, the hooks.
void UI_Main::onDestroy() {
    counters_.detach();
    // An id of 0 stands for no listener, which is the case if awake never ran. The listener
    // captures this, so leaving it in place would call into a destroyed screen.
    if (numbersListener_ != 0)
        GameHooks::instance().countersChanged.removeListener(numbersListener_);
    numbersListener_ = 0;
    if (isLive()) {
        auto& hooks = GameHooks::instance();
        hooks.hasMainScreen = nullptr;
        hooks.refreshPlayerInfo = nullptr;
        hooks.rebuildBoard = nullptr;
        hooks.refreshChallengeLine = nullptr;
        hooks.goldBurst = nullptr;
        hooks.startAirdropTimer = nullptr;
        hooks.leaveMainScreen = nullptr;
        hooks.refreshMainScreen = nullptr;
        hooks.redrawMainCounters = nullptr;
        // Replacing the whole struct clears each of its members, also those this class did not set
        // itself; the same holds for SocialHooks below.
        FeatureHooks::instance() = FeatureHooks{};
        ServerUiHooks::instance().refreshRedDots = nullptr;
        ServerUiHooks::instance().mailRedDot = nullptr;
        SocialHooks::instance() = SocialHooks{};
    }
    BasePanel::onDestroy();
}

void UI_Main::start() {
    // A second call would add each button listener again, and one tap would then act twice.
    if (started_) return;
    started_ = true;
    // Auto merge bought in an earlier run goes on until its stored end.
    if (isLive()) UI_AutoPanel::resumeAtStart(this);
    bindButton(m_BuyBtn, &UI_Main::ClickBuyBtn);
    bindButton(m_EarningsSpeedUpBtn, &UI_Main::ClickSpeedUpBtn);
    bindButton(m_ShopBtn, &UI_Main::ClickShopBtn);
    bindButton(m_SigninBtn, &UI_Main::ClickSigninBtn);
    bindButton(m_TaskBtn, &UI_Main::ClickTaskBtn);
    bindButton(m_SettingBtn, &UI_Main::ClickSttingBtn);
    bindButton(m_FunctionBtn, &UI_Main::ClickFunctionBtn);
    bindButton(m_CloseFunctionBtn, &UI_Main::ClickFunctionBtn);
    bindButton(m_ChangeBtn, &UI_Main::ClickChangeBtn);
    bindButton(m_ChangeBtn1, &UI_Main::ClickChangeBtn);
    bindButton(m_CatufoBtn, &UI_Main::ClickCatufoBtn);
    bindButton(m_TimeBtn, &UI_Main::ClickTimeBtn);
    bindButton(m_SelectMapBtn, &UI_Main::SelectMapBtn);
    bindButton(m_AutoBtn, &UI_Main::ClickAutoBtn);
    bindButton(m_NoticeBtn, &UI_Main::ClickNoticeBtn);
    bindButton(m_MailBtn, &UI_Main::ClickMailBtn);
    bindButton(m_SpinBtn, &UI_Main::ClickSpinBtn);
    bindButton(m_MapRankBtn, &UI_Main::ClickMapRankBtn);
    bindButton(m_WorshipBtn, &UI_Main::ClickWorshipBtn);
    bindButton(m_StartGameBtn, &UI_Main::ClickStartGameBtn);
    bindButton(m_ChallengeBtn, &UI_Main::ClickChallengeBtn);
    bindButton(m_ClearBtn, &UI_Main::ClickClearBtn);
    // Pairs each fixed caption with its id in the text table; a new caption needs only an entry
    // here.
    const std::pair<engine::ui::Text*, int32_t> captions[] = {
        {m_SigninText, 40008},  {m_TaskText, 40009},       {m_SettingText, 40010},
        {m_TimeText, 40011},    {m_FightText, 40012},      {m_StartGameText, 40013},
        {m_ShopText, 40015},    {m_NoticeBtnText, 40074},  {m_MailBtnText, 40081},
        {m_SpinBtnText, 70007}, {m_MapRankBtnText, 40085}, {m_WorshipBtnText, 80004},
    };
    for (const auto& [text, id] : captions) setText(text, uiText(id));

    // The UFO flies between its turning points.
    if (ufo_) ufo_->makeFlight();

    // Has to come before RefreshCatData: the rebuild calls onRebuilt, and without it m_IsTimer
    // would not be raised and no timed events would start.
    linkBoard();
    // The cat views register with these timers, so they are set before the rebuild creates the
    // first view.
    UI_GridPanel::setTimers(timerManager());
    SetActive();
    RefreshCatData();
    ShowOneKeyBuyCatdata(true);

    auto& pd = Pd();
    bool newPlayer = false;
    // Until guide is 1 the change button stays off; the board enables it with the first merge.
    if (pd.guide != 1) {
        if (m_ChangeBtn1) m_ChangeBtn1->setInteractable(false);
        // Only an empty board gets the starting gift. A player who left during the guide and still
        // has a cat does not receive it again on the next start.
        if (pd.CatAllDataList.empty()) {
            // A brand-new player: the first cat and 100 gold.
            newPlayer = true;
            GameManager::CreateCatCell(m_GridPanelUI, 1);
            Global::AddGold("100");
            Global::SaveInfo();
        }
    }
    Tutorial::startGuide(newPlayer);
    ChallengeDes();
    show(m_ClearBtn ? &m_ClearBtn->gameObject() : nullptr, false);
    // Comes last, so the level, gold and cat picture already include the starting gift.
    RefreshPlayerInfo(true);
}

// Besides redrawing, sets the two timed events that do not depend on a board rebuild: the end of
// the airdrop's gain and the check for auto merge.
void UI_Main::OnEnter() {
    BasePanel::OnEnter();
    MapInfo();
    if (auto* timers = timerManager()) {
        timers->SetEventTimer(GameConfigData::mAirdropSpeedUpTime,
                              GameConfigData::airdropSpeedUpTime,
                              MyTimer::EventCallback(this, [this] { ResetProfitPersent(); }), true);
        // Asks once a second whether auto merge has something to do, so a run bought in a panel
        // starts without a call from there.
        timers->SetEventTimer(GameConfigData::mCheckAutoTime, 1.0f,
                              MyTimer::EventCallback(this, [this] { Auto(); }), true);
    }
    ChallengeDes();
    CheckSpinRedPoint();
    CheckNoticeRedPoint();
}

void UI_Main::update() {
    if (m_OfflineMark) {
        const NetGameManager* net = NetGameManager::live();
        // No network manager counts as offline, just like one that has lost its connection.
        const bool offline = !net || !net->online();
        if (m_OfflineMark->activeSelf() != offline) m_OfflineMark->setActive(offline);
    }
    keepMenuAtMark();
    // Runs in the first update after a rebuild and then clears the flag, so the timers are not
    // registered anew in each frame.
    if (m_IsTimer) {
        SetEventTimer();
        SpeedUpTime();
        m_IsTimer = false;
    }
    i += gameObject().engine().time().deltaTime();
    // About once a second, looks for a change of day and updates the timed refills. The sum is set
    // to 0 and the rest dropped: 0.98 plus a frame of 0.05 gives 1.03, and counting begins again
    // at 0, so the gap is never shorter than a second of game time.
    if (i >= 1.0f) {
        Global::CheckDiffDay();
        Global::PlayInfoRelivetime();
        i = 0;
    }
}
