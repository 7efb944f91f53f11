// UI_Main: the main screen (panel MAINPANEL). It holds the cat board and everything around it:
// the player line, the counters and income, the buy button and its one-click offer, the timed
// events of the idle game (per-second gold, free boxes, the UFO, the speed-up countdown, auto
// merge), the side menu, the buttons of every other feature and their red points, the challenge
// line and the reset dialog. It is made once and stays under every other panel; the first one
// made is mInstance, through which the rest of the game reaches it. The UFO, auto merge and the
// red points are components of their own beside it (UfoAirdrop, AutoMerge, RedPoints); the
// screen's calls for them are kept here and hand over.
//
// A button whose panel is not in the content yet shows a top tip that the feature is coming
// instead of opening anything.
//
// Sections: fields, board, player line and offer, timed events, UFO, auto merge, red points and
// lines, buttons, panel life.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "engine/render/Types.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Template.h"
#include "src/player/PlayerData.h"
#include "src/ui/BasePanel.h"
#include "src/ui/CurrencyCounters.h"
#include "src/ui/UIPanelType.h"

namespace engine::ui {
class Button;
class Slider;
class SoundPlayer;
class Text;
}  // namespace engine::ui
struct catData;
struct playerData;
class AutoMerge;
class RedPoints;
class UICurrencyCollect;
class UfoAirdrop;
class UI_GridPanel;

// The main screen's bar ends: a vertical gradient set once on the graphic (template keys
// "topColor", "bottomColor"), so a steady frame reshapes no mesh and allocates nothing.
class UIBarGradient : public engine::Behaviour, public engine::ui::ITemplateReadable {
public:
    void readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext& ctx) override;

protected:
    void awake() override;

private:
    engine::render::Rgba top_{255, 255, 255, 255}, bottom_{255, 255, 255, 255};
};

class UI_Main : public BasePanel,
                public engine::ui::IBindable,
                public engine::LiveBehaviour<UI_Main, engine::LiveWins::First> {
public:
    static inline UI_Main* const& mInstance = live_;
    // Tells the game server that the player reset the progress; the server connection sets it.
    static std::function<void()> sendClear;

    // Language texts of the screen.
    static constexpr int32_t kGoldPerSecondUnit = 40035;  // "/s"
    static constexpr int32_t kMapLevel = 40044;
    static constexpr int32_t kBoardFull = 40055;
    static constexpr int32_t kNotEnoughGold = 40062;
    static constexpr int32_t kTickets = 40094;
    static constexpr int32_t kChallengeClosed = 40096;
    static constexpr int32_t kEndlessChallenge = 40100;
    static constexpr int32_t kUnlocksAtLevel = 40109;
    static constexpr int32_t kResetQuestion = 40110;
    static constexpr int32_t kChallengeProgress = 40111;
    static constexpr int32_t kComingSoon = 40190;  // "this feature is on its way"

    static constexpr float kBoxesAfterMerge = 2.0f;
    static constexpr float kMenuSeconds = 0.3f;

    // ---- fields (bound from the template) ----
    engine::ui::Text *m_Level = nullptr, *m_GoldNum = nullptr, *m_DiamondNum = nullptr;
    engine::ui::Slider* m_LvlSlider = nullptr;
    engine::ui::Text *m_Profit = nullptr, *m_ProduceGoldPreSecond = nullptr;
    engine::ui::Text *m_SpeedUp = nullptr, *m_SpeedUpTime = nullptr;
    engine::ui::Text* m_BuyCatGold = nullptr;
    engine::GameObject *m_BuyCatModel = nullptr, *m_CurrentCatPos = nullptr;
    engine::ui::Text *m_SigninText = nullptr, *m_TaskText = nullptr, *m_SettingText = nullptr,
                     *m_TimeText = nullptr, *m_FightText = nullptr, *m_StartGameText = nullptr,
                     *m_ShopText = nullptr, *m_NoticeBtnText = nullptr, *m_MailBtnText = nullptr,
                     *m_SpinBtnText = nullptr, *m_MapRankBtnText = nullptr,
                     *m_WorshipBtnText = nullptr, *m_SpeedUpBtnText = nullptr,
                     *m_AutoBtnText = nullptr, *m_BuyBtnText = nullptr;
    engine::ui::Text *m_CheckpointText = nullptr, *m_Challengenum = nullptr,
                     *m_Checkpoint = nullptr;
    engine::ui::Text* m_PlayerName = nullptr;
    engine::ui::Button *m_ClearBtn = nullptr, *m_StartGameBtn = nullptr, *m_BuyBtn = nullptr,
                       *m_EarningsSpeedUpBtn = nullptr, *m_ShopBtn = nullptr,
                       *m_SigninBtn = nullptr, *m_TaskBtn = nullptr, *m_SettingBtn = nullptr,
                       *m_FunctionBtn = nullptr, *m_CloseFunctionBtn = nullptr,
                       *m_ChangeBtn = nullptr, *m_ChangeBtn1 = nullptr, *m_CatufoBtn = nullptr,
                       *m_TimeBtn = nullptr, *m_SelectMapBtn = nullptr, *m_AutoBtn = nullptr,
                       *m_NoticeBtn = nullptr, *m_MailBtn = nullptr, *m_SpinBtn = nullptr,
                       *m_MapRankBtn = nullptr, *m_WorshipBtn = nullptr, *m_ChallengeBtn = nullptr;
    engine::GameObject *m_DeleteObj = nullptr, *m_DeleteEffectsObj = nullptr;
    engine::ui::SoundPlayer* m_DelectBtn = nullptr;
    engine::GameObject* m_GridPanelUI = nullptr;
    engine::GameObject* m_OfflineMark = nullptr;  // shown while the game server is out of reach
    engine::GameObject *m_CatufoObj = nullptr, *m_CatufoEffects = nullptr;
    engine::GameObject *m_root = nullptr, *m_Functionbeginningpos = nullptr,
                       *m_Functiontargetpos = nullptr;
    engine::GameObject *m_Catufobeginningpos = nullptr, *m_Catufotargetpos = nullptr;
    UICurrencyCollect *m_EffectsObj = nullptr, *m_DiamondEffectsObj = nullptr;
    engine::GameObject *m_SigninRedPoint = nullptr, *m_TaskRedPoint = nullptr,
                       *m_FunctionRedPoint = nullptr, *m_NoticeRedPoint = nullptr,
                       *m_MailRedPoint = nullptr, *m_SpinRedPoint = nullptr,
                       *m_WorshipRedPoint = nullptr;

    // ---- own state ----
    const playerData* playerTabledata = nullptr;
    const catData* oneKeyBuyCatdata = nullptr;
    std::string m_OneKeyBuyCatPrice;
    bool m_IsShow = false;   // side menu open
    bool m_IsTimer = false;  // restart the timed events on the next frame
    float i = 0;             // seconds towards the next once-per-second check
    bool isAuto = false;     // an auto merge is in flight

    void describeRefs(engine::ui::RefBinder& b) override;

    // ---- board ----
    UI_GridPanel* gridPanel() const;
    void RefreshCatData();
    void GenerateNewCat();
    // The merge of an auto-merge pair (cells of the two cats); waiting boxes follow 2 s later.
    bool Compound(int32_t fromIndex, int32_t toIndex);

    // ---- player line and offer ----
    void RefreshPlayerInfo(bool IsRefreshCat);
    void RefreshGoldAndDiamond();
    void ShowOneKeyBuyCatdata(bool m_IsRefreshOneBuyCat);
    // The numbers that money, purchases and boosts move: income bonus, speed-up bonus, gold per
    // second and the offer's price. Redrawn on every change of the counters and every rebuild.
    void refreshNumbers();
    void MapInfo();

    // ---- timed events ----
    void SetEventTimer();
    void SpeedUpTime();
    void GoldIncrease();
    void FreeCat();
    void ShowTime(int64_t time, int64_t id);
    void ResetProfitPersent();

    // ---- UFO (UfoAirdrop) ----
    void Catufo();
    void CatufoShow();
    // Hides the UFO and pauses its flight.
    void SetActive();
    bool ufoFlying() const;
    // The speed-up effect shows exactly while AirdropGain is 5.
    void showUfoEffect();

    // ---- auto merge (AutoMerge) ----
    // Candidates by level, ascending: opened cats with a row, not in the dragged cell.
    std::map<int32_t, std::vector<Player::CatAllData>> GetLevelList() const;
    // The pair the next run would take: cells (from, to) of the lowest level with two cats.
    std::optional<std::pair<int32_t, int32_t>> nextAutoPair() const;
    void Auto();
    const AutoMerge* autoMerger() const { return autoMerge_; }

    // ---- red points (RedPoints) and lines ----
    void RefreshRedPoiint();
    void CheckSpinRedPoint();
    void CheckWorshipRedPoint();
    void CheckNoticeRedPoint();
    void CheckMailRedPoint(bool State);
    void ChallengeDes();
    void ShowOfflineRecenueEffects();
    // The gold burst starting over another object (the delete area after a sale).
    void burstFrom(engine::GameObject* from);
    void SpinRewards(int32_t m_Currencytype, const std::string& m_RewardGold,
                     int32_t m_RewardDiamond);

    // ---- buttons ----
    void ClickBuyBtn();
    void ClickSpeedUpBtn();
    void ClickShopBtn();
    void ClickSigninBtn();
    void ClickTaskBtn();
    void ClickSttingBtn();
    void ClickFunctionBtn();
    // The side menu's mark for its state (open or closed); at rest the menu stands on it.
    engine::GameObject* menuMark() const;
    void keepMenuAtMark();
    void ClickChangeBtn();
    void ClickCatufoBtn();
    void ClickTimeBtn();
    void ClickAutoBtn();
    void ClickSpinBtn();
    void ClickNoticeBtn();
    void ClickMailBtn();
    void ClickMapRankBtn();
    void ClickWorshipBtn();
    void ClickStartGameBtn();
    void SelectMapBtn();
    void ClickChallengeBtn();
    void ClickClearBtn();
    // Opens the panel when the content has it; otherwise the "coming" tip.
    static bool openPanel(UIPanelType kind);

    // ---- panel life ----
    void OnEnter() override;

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void bindButton(engine::ui::Button* button, void (UI_Main::*handler)());
    void linkBoard();
    void installHooks();
    void installFeatureHooks();
    void installSocialHooks();
    void stopBursts();

    engine::Tween menuSlide_;
    UfoAirdrop* ufo_ = nullptr;
    AutoMerge* autoMerge_ = nullptr;
    RedPoints* redPoints_ = nullptr;
    bool started_ = false;
    CurrencyCounters counters_;
    uint32_t numbersListener_ = 0;  // on GameHooks::countersChanged
};
