// Tests src/shop/ShopRules.h and UI_ShopPanel.h through the real boot: the shop on the real
// templates and tables, headless, on the manual clock, with the test advert network behind the
// rewarded videos. Pay types by the top cat, purchases by gold, diamonds and video, refusals that
// take nothing, the advert cat's rest (also across a restart), the free-upgrade draw, and the
// privilege cards in level order.
// Sections: fixture, rows and purchases, the advert cat, free upgrade and cards.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/platform/CSJAdSDK.h"
#include "src/platform/TestAdProvider.h"
#include "src/player/JsonHelper.h"
#include "src/scenes/Boot.h"
#include "src/shop/ShopRules.h"
#include "src/shop/UI_ShopPanel.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/functionCardData.h"
#include "src/tables/playerData.h"
#include "src/ui/UIManager.h"
#include "tests/support/BootedGameTest.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------------

using cats::ads::TestAdProvider;

class ShopTest : public BootedGameTest {
protected:
    void SetUp() override {
        BootedGameTest::SetUp();
        ShopRules::drawSource = [this] {
            if (draws_.empty()) return 0.99;  // no upgrade unless a test asks for one
            const double r = draws_.front();
            draws_.pop_front();
            return r;
        };
        ShopRules::showFreeUpgrade = nullptr;
    }
    void TearDown() override {
        ShopRules::showFreeUpgrade = nullptr;
        ShopRules::drawSource = nullptr;
        CSJAdSDK::Destroy();
        BootedGameTest::TearDown();
    }

    // A returning player whose top cat is `top`, alone on the board.
    static void store(int32_t top, const char* gold, int64_t diamonds, int32_t cats = 1) {
        Player::PlayerData pd;
        pd.CurGoldString = gold;
        pd.CurDiamond = diamonds;
        pd.guide = 1;
        pd.CurrentMaxLv = top;
        for (int32_t i = 0; i < cats; ++i) {
            Player::CatAllData r;
            r.Guid = Global::GenerateId();
            r.Index = i;
            r.CatId = i == 0 ? top : 1;
            pd.CatAllDataList.push_back(r);
        }
        JsonHelper::Save(CacheKey::PlayerData, pd);
    }
    void boot() { ASSERT_TRUE(startGame()); }
    TestAdProvider& ads(TestAdProvider::PlayResult play = TestAdProvider::PlayResult::Reward) {
        auto p = std::make_unique<TestAdProvider>();
        p->setPlayResult(play);
        TestAdProvider& ref = *p;
        CSJAdSDK::Destroy();  // the main screen made one on the house network
        CSJAdSDK::Create(std::move(p));
        seconds(2);  // the first video loads a second after the start
        return ref;
    }
    UI_ShopPanel& openShop() {
        UIManager::Instance().PushPanel(UIPanelType::SHOPPANEL);
        frames(3);
        EXPECT_NE(UI_ShopPanel::mInstance, nullptr);
        return *UI_ShopPanel::mInstance;
    }
    // As a drawn frame does: lists place their rows at layout.
    void afterFrame() override { engine::ui::UiSystem::of(engine::Engine::instance()).layout(); }

    static const catData& cat(int32_t id) { return *TableWrapper<catData>::Instance->GetData(id); }
    static Player::PlayerData& pd() { return GameManager::PlayerData(); }
    static size_t queued(int32_t catId) {
        size_t n = 0;
        for (const auto& b : pd().AirdropCatIdList) n += b.CatId == catId && b.BoxType == 0;
        return n;
    }
    static BigGold basePrice(int32_t id, int n) {
        return Global::Calculationresults(BigGold::parse(cat(id).PriceGold),
                                          std::pow(cat(id).PriceGoldGowthFactor, n));
    }

    std::deque<double> draws_;
};

// ---- rows and purchases -------------------------------------------------------------------------

// The top cat 10 of the tables: gold up to 6, the advert cat 5, diamonds for 7 and 8, 9 up locked.
TEST_F(ShopTest, TheTopCatDecidesEachRowsPayTypeAndTheRowsShowIt) {
    store(10, "0", 0);
    boot();
    const catData& top = cat(10);
    ASSERT_EQ(top.AdCatLv, 5);
    ASSERT_EQ(top.UnlockGoldPurchaseLv, 6);
    ASSERT_EQ(top.UnlockDiamondPurchaseLv, 8);
    const std::pair<int32_t, ShopPayType> cases[] = {
        {1, ShopPayType::Gold},   {4, ShopPayType::Gold},    {5, ShopPayType::Free},
        {6, ShopPayType::Gold},   {7, ShopPayType::Diamond}, {8, ShopPayType::Diamond},
        {9, ShopPayType::UnLock}, {40, ShopPayType::UnLock},
    };
    for (const auto& [id, type] : cases) EXPECT_EQ(ShopRules::PayType(cat(id)), type) << id;

    // The panel opens at the advert cat and its rows say the same.
    UI_ShopPanel& shop = openShop();
    EXPECT_EQ(shop.index, 4);
    const auto row = [&](int i) -> UI_ShopCatItem& {
        engine::GameObject* item = shop.m_CatList->itemAt(i);
        EXPECT_NE(item, nullptr) << i;
        return *item->getComponent<UI_ShopCatItem>();
    };
    EXPECT_EQ(row(4).m_CostNum->text(), "Free");
    EXPECT_TRUE(row(4).m_FreeImage->activeSelf());
    EXPECT_EQ(row(5).m_CostNum->text(), Global::SetCurrencyShow(basePrice(6, 0)));
    EXPECT_TRUE(row(5).m_CostGoldIcon->activeSelf());
    EXPECT_EQ(row(6).m_CostNum->text(), std::to_string(cat(7).PriceDiamond));
    EXPECT_TRUE(row(6).m_CostDiamondIcon->activeSelf());
    EXPECT_EQ(row(8).m_UnLockText->text(), "Locked");
    EXPECT_FALSE(row(8).m_BuyBtn->interactable());
    // Cats above the top are nameless outlines; reached ones are named.
    EXPECT_EQ(row(4).m_mName->text(), Global::GetString(cat(5).Name));
    shop.m_CatList->scrollToIndex(10);
    frames(1);
    EXPECT_EQ(row(10).m_mName->text(), "? ? ?");

    // The privilege tab lists the cards, buyable first.
    shop.m_Tog2->setIsOn(true);
    frames(2);
    EXPECT_FALSE(shop.m_Item1->activeSelf());
    EXPECT_TRUE(shop.m_Item2->activeSelf());
    const auto& cards = GameManager::Shop().m_FunctionCard;
    ASSERT_FALSE(cards.empty());
    EXPECT_EQ(cards[0].State, static_cast<int32_t>(Player::ShopState::ReadyToBuy));
    EXPECT_EQ(cards[1].State, static_cast<int32_t>(Player::ShopState::ReadyToBuy));
    EXPECT_EQ(cards[2].State, static_cast<int32_t>(Player::ShopState::Lock));
}

TEST_F(ShopTest, TheMainScreensShopButtonOpensTheShopAndClosingItResumesAutoMerge) {
    store(10, "0", 0);
    boot();
    ASSERT_NE(UI_Main::mInstance, nullptr);
    UI_Main::mInstance->ClickShopBtn();
    frames(3);
    ASSERT_NE(UI_ShopPanel::mInstance, nullptr);
    EXPECT_EQ(UIManager::Instance().current(), UI_ShopPanel::mInstance);
    EXPECT_TRUE(GameConfigData::stopAuto);
    EXPECT_EQ(UI_ShopPanel::mInstance->m_Title->text(), "Shop");
    UI_ShopPanel::mInstance->clickClose();
    frames(3);
    EXPECT_EQ(UIManager::Instance().current(), UI_Main::mInstance);
    EXPECT_FALSE(GameConfigData::stopAuto);
}

TEST_F(ShopTest, GoldPurchasesQueueABoxAndEachRaisesThePriceOfThatCat) {
    store(10, "100000000", 0);
    boot();
    UI_ShopPanel& shop = openShop();
    shop.m_CatList->scrollToIndex(0);
    frames(1);
    engine::GameObject* item = shop.m_CatList->itemAt(1);  // cat 2
    ASSERT_NE(item, nullptr);
    UI_ShopCatItem& row = *item->getComponent<UI_ShopCatItem>();
    for (int n = 0; n < 3; ++n) {
        const BigGold before = pd().CurGold();
        EXPECT_EQ(row.m_CurrentPrice, basePrice(2, n).toString()) << n;
        row.ClickBuyBtn();
        EXPECT_EQ(pd().CurGold(), before - basePrice(2, n)) << n;
        EXPECT_EQ(pd().ShopBuyNumList.at(1), n + 1);
    }
    // The boxes wait in the queue or already stand on the board.
    size_t onBoard = 0;
    for (const auto& r : pd().CatAllDataList) onBoard += r.CatId == 2;
    EXPECT_EQ(queued(2) + onBoard, 3u);
    // Stored at once.
    EXPECT_EQ(JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData)->ShopBuyNumList.at(1), 3);

    // Not enough gold: nothing changes.
    pd().CurGoldString = "1";
    EXPECT_EQ(ShopRules::BuyCat(cat(2)), ShopBuyResult::NoGold);
    EXPECT_EQ(pd().CurGoldString, "1");
    EXPECT_EQ(pd().ShopBuyNumList.at(1), 3);
}

TEST_F(ShopTest, DiamondPurchasesTakeTheExactPriceAndNeverGoBelowZero) {
    store(10, "0", 30);
    boot();
    const int32_t price = cat(7).PriceDiamond;
    ASSERT_LE(price, 30);
    EXPECT_EQ(ShopRules::BuyCat(cat(7)), ShopBuyResult::Bought);
    EXPECT_EQ(pd().CurDiamond, 30 - price);
    EXPECT_EQ(ShopRules::BuyCat(cat(7)), ShopBuyResult::NoDiamonds);
    EXPECT_EQ(pd().CurDiamond, 30 - price);
    // A row that would pay the player for a cat is refused.
    TableWrapper<catData>::Instance->GetData(8)->PriceDiamond = -5;
    EXPECT_EQ(ShopRules::BuyCat(cat(8)), ShopBuyResult::Refused);
    EXPECT_EQ(pd().CurDiamond, 30 - price);
    TableWrapper<catData>::Instance->GetData(8)->PriceDiamond = 26;
    // Locked rows take nothing.
    pd().CurGoldString = "999999999999999";
    EXPECT_EQ(ShopRules::BuyCat(cat(9)), ShopBuyResult::Refused);
    EXPECT_EQ(pd().CurGoldString, "999999999999999");
    EXPECT_GE(pd().CurDiamond, 0);
}

TEST_F(ShopTest, AFullBoardTakesNoMoneyAndStartsNoVideo) {
    const int32_t cells =
        TableWrapper<playerData>::Instance ? 0 : 0;  // the level table is loaded by the boot
    (void)cells;
    store(10, "999999999999", 999, 1);
    boot();
    TestAdProvider& net = ads();
    const int32_t room = TableWrapper<playerData>::Instance->GetData(pd().Level())->SpaceNum;
    while (static_cast<int32_t>(pd().CatAllDataList.size()) < room) {
        Player::CatAllData r;
        r.Guid = Global::GenerateId();
        r.Index = static_cast<int32_t>(pd().CatAllDataList.size());
        r.CatId = 1;
        pd().CatAllDataList.push_back(r);
    }
    const std::string gold = pd().CurGoldString;
    for (int32_t id : {1, 5, 7}) {
        EXPECT_EQ(ShopRules::BuyCat(cat(id)), ShopBuyResult::BoardFull) << id;
    }
    EXPECT_EQ(pd().CurGoldString, gold);
    EXPECT_EQ(pd().CurDiamond, 999);
    EXPECT_TRUE(pd().AirdropCatIdList.empty());
    EXPECT_EQ(net.lastShown(), nullptr);
}

// ---- the advert cat -----------------------------------------------------------------------------

TEST_F(ShopTest, TheAdvertCatIsGrantedOncePerViewThenCostsGoldUntilItsRestEnds) {
    store(10, "100000000", 0);
    boot();
    ads();
    UI_ShopPanel& shop = openShop();
    UI_ShopCatItem& row = *shop.m_CatList->itemAt(4)->getComponent<UI_ShopCatItem>();
    ASSERT_EQ(row.PayType, ShopPayType::Free);
    const std::string gold = pd().CurGoldString;
    row.ClickBuyBtn();
    EXPECT_TRUE(ShopRules::adPending());
    row.ClickBuyBtn();  // a second tap while the video plays
    frames(5);
    EXPECT_FALSE(ShopRules::adPending());
    EXPECT_EQ(pd().CurGoldString, gold);
    EXPECT_TRUE(GameManager::PlayerInfoData().IsShowFreeCat);
    size_t cats5 = queued(5);
    for (const auto& r : pd().CatAllDataList) cats5 += r.CatId == 5;
    EXPECT_EQ(cats5, 1u);
    // A late second reward of the same view grants nothing.
    EXPECT_FALSE(ShopRules::adCatGranted(cat(5)));
    // Meanwhile the advert cat is a gold cat.
    EXPECT_EQ(row.PayType, ShopPayType::Gold);
    EXPECT_EQ(row.m_CostNum->text(), Global::SetCurrencyShow(basePrice(5, 0)));

    seconds(GameConfigData::adCarInterval - 2);
    EXPECT_TRUE(GameManager::PlayerInfoData().IsShowFreeCat);
    seconds(3);
    EXPECT_FALSE(GameManager::PlayerInfoData().IsShowFreeCat);
    EXPECT_EQ(row.PayType, ShopPayType::Free);
    // The player-info record is never stored; the rest survives a restart through its own key,
    // which goes with the rest.
    EXPECT_FALSE(engine::Prefs::hasKey(ShopRules::kAdCatTakenKey));
}

TEST_F(ShopTest, AFailedVideoGrantsNothingAndTheRestOutlivesARestart) {
    store(10, "0", 0);
    boot();
    ads(TestAdProvider::PlayResult::Abort);
    EXPECT_EQ(ShopRules::BuyCat(cat(5)), ShopBuyResult::AdStarted);
    frames(5);
    EXPECT_FALSE(GameManager::PlayerInfoData().IsShowFreeCat);
    EXPECT_TRUE(pd().AirdropCatIdList.empty());

    // Taken, and the game closed for longer than the rest: free again at the next opening.
    ASSERT_TRUE(ShopRules::adCatGranted(cat(5)));
    game_.reset();
    clock_.advanceSeconds(GameConfigData::adCarInterval / 2);
    boot();
    ShopRules::ShopData();
    EXPECT_TRUE(GameManager::PlayerInfoData().IsShowFreeCat);  // half the rest is left
    EXPECT_NEAR(ShopRules::adCatRestLeft(), GameConfigData::adCarInterval / 2, 1.0);
    clock_.advanceSeconds(GameConfigData::adCarInterval);
    ShopRules::ShopData();
    EXPECT_FALSE(GameManager::PlayerInfoData().IsShowFreeCat);
}

// ---- free upgrade and cards ---------------------------------------------------------------------

TEST_F(ShopTest, TheFreeUpgradeDrawFollowsTheLevelDistanceAndNeverLosesTheCat) {
    store(10, "999999999999", 0);
    boot();
    // Cat 8 is two below the top: 1 in 10, one level up. Cat 4 is six below: 1 in 4, three up.
    const struct {
        int32_t catId;
        double draw;
        std::optional<int32_t> to;
    } cases[] = {
        {8, 0.10, 9},
        {8, 0.104, 9},
        {8, 0.11, std::nullopt},
        {4, 0.25, 7},
        {4, 0.26, std::nullopt},
        {9, 0.0, std::nullopt},  // one below: no row, no draw
    };
    for (const auto& c : cases) {
        draws_ = {c.draw};
        EXPECT_EQ(ShopRules::freeUpgradeDraw(cat(c.catId)), c.to) << c.catId << " " << c.draw;
    }

    // A won draw hands the cat to the offer; without an offer the bought box is queued.
    std::pair<int32_t, int32_t> offered{0, 0};
    ShopRules::showFreeUpgrade = [&](int32_t lv, int32_t up) {
        offered = {lv, up};
        return true;
    };
    draws_ = {0.0};
    EXPECT_EQ(ShopRules::BuyCat(cat(4)), ShopBuyResult::UpgradeOffer);
    EXPECT_EQ(offered, (std::pair<int32_t, int32_t>{4, 7}));
    EXPECT_EQ(queued(4), 0u);
    ShopRules::showFreeUpgrade = nullptr;
    draws_ = {0.0};
    EXPECT_EQ(ShopRules::BuyCat(cat(4)), ShopBuyResult::Bought);
    size_t cats4 = queued(4);
    for (const auto& r : pd().CatAllDataList) cats4 += r.CatId == 4;
    EXPECT_EQ(cats4, 1u);
}

TEST_F(ShopTest, CardsSellInLevelOrderOnceEachAndAPriceCardLowersEveryGoldPrice) {
    store(10, "0", 0);
    boot();
    const auto* cards = TableWrapper<functionCardData>::Instance;
    // The first and second price cards (type 2).
    int32_t first = 0, second = 0;
    for (const auto& [id, row] : cards->GetDictionary()) {
        if (row.Type == 2 && row.Lv == 1) first = id;
        if (row.Type == 2 && row.Lv == 2) second = id;
    }
    ASSERT_TRUE(first && second);
    pd().CurGoldString = "999999999999999";
    const BigGold before = pd().CurGold();
    EXPECT_EQ(ShopRules::buyCard(second), ShopBuyResult::Refused);  // not its turn
    EXPECT_EQ(pd().CurGold(), before);

    const BigGold plain = ShopRules::currentPrice(cat(3)).value();
    EXPECT_EQ(ShopRules::buyCard(first), ShopBuyResult::Bought);
    EXPECT_EQ(pd().CurGold(), before - BigGold(cards->GetData(first)->PriceGold));
    EXPECT_EQ(ShopRules::buyCard(first), ShopBuyResult::Refused);  // owned: a repeat takes nothing
    EXPECT_EQ(pd().CurGold(), before - BigGold(cards->GetData(first)->PriceGold));
    EXPECT_EQ(pd().PriceReductionIdList, std::vector<int32_t>{first});
    const double off = cards->GetData(first)->Value;
    EXPECT_EQ(GameManager::PlayerInfoData().CurrentPriceReduction(), off);
    EXPECT_EQ(ShopRules::currentPrice(cat(3)).value(),
              Global::Calculationresults(plain, 1 - off / 100));
    // The main screen's offer is priced the same way.
    ASSERT_NE(UI_Main::mInstance, nullptr);
    UI_Main::mInstance->ShowOneKeyBuyCatdata(true);
    const catData& offer = *UI_Main::mInstance->oneKeyBuyCatdata;
    EXPECT_EQ(UI_Main::mInstance->m_OneKeyBuyCatPrice, ShopRules::currentPrice(offer)->toString());

    // The next level of the type is buyable now; the card states follow the owned ids.
    ShopRules::ShopData();
    for (const auto& c : GameManager::Shop().m_FunctionCard) {
        if (c.CardTabId == first) {
            EXPECT_EQ(c.State, static_cast<int32_t>(Player::ShopState::AlreadyHave));
        }
        if (c.CardTabId == second) {
            EXPECT_EQ(c.State, static_cast<int32_t>(Player::ShopState::ReadyToBuy));
        }
    }
    pd().CurGoldString = "1";
    EXPECT_EQ(ShopRules::buyCard(second), ShopBuyResult::NoGold);
    EXPECT_EQ(pd().CurGoldString, "1");
}

}  // namespace
