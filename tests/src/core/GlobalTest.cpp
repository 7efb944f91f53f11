// Tests src/core/Global.h: prices, the one-click offer, weighted draws, money, texts, ids, map
// levels, the language setting and files.
//
// Sections: prices and draws, money and texts, ids and map levels, language and design values, day
// change and files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "src/base/GameRandom.h"
#include "src/core/Global.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/airdropData.h"
#include "src/tables/catData.h"
#include "src/tables/configData.h"
#include "src/tables/freeCatData.h"
#include "src/tables/functionCardData.h"
#include "src/tables/languageData.h"
#include "src/tables/tipsData.h"
#include "src/tables/worshipData.h"
#include "tests/src/player/SpineFixture.h"

namespace {

using spine_test::installTable;

// Each test starts from the records the base fixture prepares, a seeded random source that makes
// its draws repeatable, and one card row. SetUp calls the base first, so whatever that prepares is
// in place before the seed and the table go in.
class GlobalTest : public spine_test::SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        GameRandom::initState(12345);
        // This is the card that id 1 in PriceReductionIdList refers to; its Value of 10 means ten
        // percent off in the price test.
        installTable<functionCardData>(R"([{"ID":1,"Lv":1,"Type":2,"Value":10}])");
    }

    // Cats 1..n with price 100·level, growth 1.5; the top cat (row `top`) unlocks gold
    // purchases up to `unlock` and offers `adCat` for an advert.
    static std::string cats(int n, int unlock, int adCat) {
        // The rows are built as JSON text because installTable takes a table in that form. Prices
        // are quoted strings, since a price may have more digits than a number type holds. Every
        // row carries the same `unlock` and `adCat`, so whichever cat a test makes the top one has
        // them.
        std::string rows = "[";
        for (int i = 1; i <= n; ++i) {
            if (i > 1) rows += ",";
            rows += "{\"ID\":" + std::to_string(i) + ",\"Lv\":" + std::to_string(i) +
                    ",\"PriceGold\":\"" + std::to_string(100 * i) +
                    "\",\"PriceGoldGowthFactor\":1.5,\"UnlockGoldPurchaseLv\":" +
                    std::to_string(unlock) + ",\"AdCatLv\":" + std::to_string(adCat) + "}";
        }
        return rows + "]";
    }
};

// ---- prices and draws ---------------------------------------------------------------------------

TEST_F(GlobalTest, CatPriceGrowsWithPurchasesAndFallsWithTheReduction) {
    // The second price has 30 digits, far beyond 64 bits and beyond what a double holds exactly,
    // so any step through either type would show up as wrong digits.
    installTable<catData>(R"([{"ID":1,"Lv":1,"PriceGold":"100","PriceGoldGowthFactor":1.5},
        {"ID":2,"Lv":2,"PriceGold":"123456789012345678901234567890","PriceGoldGowthFactor":1.07}])");
    const catData& first = *TableWrapper<catData>::Instance->GetData(1);
    const catData& big = *TableWrapper<catData>::Instance->GetData(2);
    auto& player = records.PlayerData();

    EXPECT_EQ(Global::getCatPrice(first), BigGold(100));  // never bought: the base price
    EXPECT_EQ(Global::getCatPrice(big).toString(), "123456789012345678901234567890");
    // Entry ID - 1 holds the purchases of a cat. Two purchases of cat 1 give 100 × 1.5 × 1.5 =
    // 225; one of cat 2 multiplies its price by 1.07 once, and the fraction of .3 is dropped.
    player.ShopBuyNumList = {2, 1};
    EXPECT_EQ(Global::getCatPrice(first), BigGold(225));
    EXPECT_EQ(Global::getCatPrice(big).toString(), "132098764243209876424320987642");  // ×1.070

    // The reduction applies to the grown price, not the base: 225 less ten percent is 202.5, and
    // the half is cut off.
    player.PriceReductionIdList = {1};  // a 10 % card
    EXPECT_EQ(Global::getCatPrice(first), BigGold(202));
}

// A candidate weighs its current price times 2^k, where k is its distance below the highest
// candidate. The heaviest is taken out before the draw, so the tests choose prices that decide
// which one goes.
TEST_F(GlobalTest, OneClickOfferSkipsTheDearestWeight) {
    // Top cat 10 unlocks gold purchases up to level 10, offers 8 for adverts, limit 2: the
    // candidates are 10 (k = 0) and 9 (k = 1).
    installTable<catData>(cats(12, 10, 8));
    GameConfigData::oneClickBuyLimit = 2;
    auto& player = records.PlayerData();
    player.CurrentMaxLv = 10;
    // The list is deliberately shorter than the table of 12 cats, so that the call has to pad it.
    player.ShopBuyNumList = std::vector<int32_t>(10, 0);
    // Level 10 at 500 weighs 500; level 9 at 300 weighs 2 × 300 = 600, the dearest: removed.
    auto& table = *TableWrapper<catData>::Instance;
    table.GetData(10)->PriceGold = "500";
    table.GetData(9)->PriceGold = "300";
    // With two candidates and one removed, the draw has a single possible result; repeating it
    // shows that chance plays no part.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Global::GetBuyCatData()->ID, 10);
    EXPECT_EQ(player.ShopBuyNumList.size(), 12u);  // padded to one entry per cat

    // Make level 10 dear: bought twice → 500 × 2.25 = 1125 > 600, so 9 is offered.
    player.ShopBuyNumList[9] = 2;
    EXPECT_EQ(Global::GetBuyCatData()->ID, 9);
    table.GetData(10)->PriceGold = "1000";
    table.GetData(9)->PriceGold = "900";

    // While the advert cat is sold for gold it is a candidate as well.
    GameConfigData::oneClickBuyLimit = 3;
    // Clearing the purchases puts level 10 back to its plain 1000; with two purchases it would
    // weigh 2250 and change the comparison below.
    player.ShopBuyNumList[9] = 0;
    records.PlayerInfoData().IsShowFreeCat = true;
    std::set<int32_t> offered;
    // The draw is random between the two cats left, so it is repeated often enough for both to
    // turn up and for a wrongly kept cat 8 to show.
    for (int i = 0; i < 200; ++i) offered.insert(Global::GetBuyCatData()->ID);
    // 10: 1000, 9: 1800, 8: 800 × 4 = 3200 (dearest): 10 and 9 remain.
    EXPECT_EQ(offered, (std::set<int32_t>{9, 10}));
}

// The offer is never null here: whenever no candidate is left, for either reason below, the cat
// with ID 1 is returned.
TEST_F(GlobalTest, OneClickOfferFallsBackToTheFirstCat) {
    installTable<catData>(cats(5, 5, 0));
    auto& player = records.PlayerData();
    GameConfigData::oneClickBuyLimit = 1;  // a single candidate is also the dearest
    player.CurrentMaxLv = 5;
    EXPECT_EQ(Global::GetBuyCatData()->ID, 1);
    player.CurrentMaxLv = 77;  // no row for the top cat: no candidates
    EXPECT_EQ(Global::GetBuyCatData()->ID, 1);

    // Padding must keep the counts already there. The list has 30 entries for 40 cats, so index 29
    // keeps its 1 and index 30 is the first new entry, set to 0.
    installTable<catData>(cats(40, 3, 0));
    player.ShopBuyNumList = std::vector<int32_t>(30, 1);
    player.CurrentMaxLv = 3;
    Global::GetBuyCatData();
    EXPECT_EQ(player.ShopBuyNumList.size(), 40u);
    EXPECT_EQ(player.ShopBuyNumList[29], 1);
    EXPECT_EQ(player.ShopBuyNumList[30], 0);
}

// One cat without a usable price must not spoil the whole offer: it is logged and skipped, and the
// remaining cats are weighed as usual.
TEST_F(GlobalTest, ACatWhosePriceOverflowsIsLeftOutOfTheOfferAlone) {
    // 1.5^6000 is past the double range: cat 1 has no price. The others still weigh
    // 500, 400·2, 300·4, 200·8 (dearest, skipped).
    installTable<catData>(cats(5, 5, 0));
    GameConfigData::oneClickBuyLimit = 5;
    auto& player = records.PlayerData();
    player.CurrentMaxLv = 5;
    // Only cat 1 has purchases, so the other four keep their base prices and the weights stay easy
    // to work out: 500, 800, 1200 and 1600.
    player.ShopBuyNumList = {6000, 0, 0, 0, 0};
    // The capture has to exist before the first draw, because the message about cat 1 is logged
    // during the draws.
    engine::LogCapture log;
    std::set<int32_t> offered;
    for (int i = 0; i < 100; ++i) {
        const catData* offer = nullptr;
        // The overflow has to be dealt with inside the call; an exception reaching the caller
        // would fail here at once instead of ending the loop unexplained.
        ASSERT_NO_THROW(offer = Global::GetBuyCatData());
        ASSERT_NE(offer, nullptr);
        offered.insert(offer->ID);
    }
    EXPECT_EQ(offered, (std::set<int32_t>{3, 4, 5}));
    EXPECT_TRUE(log.contains("cat 1 has no price"));
}

// The argument is matched against Lv, not ID: 6 selects row 1. The three rows cover a normal draw,
// an empty weight list and weights that add up to 0.
TEST_F(GlobalTest, FreeBoxDrawFollowsTheWeights) {
    installTable<freeCatData>(R"([{"ID":1,"Lv":6,"Randoms":[{"RandLv":3,"RandWeight":70},
                                                             {"RandLv":5,"RandWeight":30}]},
                                  {"ID":2,"Lv":7,"Randoms":[]},
                                  {"ID":3,"Lv":8,"Randoms":[{"RandLv":4,"RandWeight":0}]}])");
    std::map<int32_t, int> seen;
    for (int i = 0; i < 2000; ++i) ++seen[Global::GetFreeCatLevel(6)];
    // Exactly two levels may appear. A third key, such as the fallback level 1, would mean that
    // some draws fell outside both ranges.
    ASSERT_EQ(seen.size(), 2u);
    // With 2000 draws the share has a standard deviation of about 0.01, so a margin of 0.05 leaves
    // room for chance yet still catches swapped or ignored weights.
    EXPECT_NEAR(seen[3] / 2000.0, 0.7, 0.05);
    EXPECT_NEAR(seen[5] / 2000.0, 0.3, 0.05);
    const auto& ranges = TableWrapper<freeCatData>::Instance->GetData(1)->Randoms;
    // The bounds are not in the installed JSON but derived from the weights. Both ends are
    // inclusive and each range starts one past the previous: 70 and 30 give 0 to 69 and 70 to 99,
    // so a draw of 69 means level 3 and 70 means level 5.
    EXPECT_EQ(ranges[0].MinValue, 0);
    EXPECT_EQ(ranges[0].MaxValue, 69);
    EXPECT_EQ(ranges[1].MinValue, 70);
    EXPECT_EQ(ranges[1].MaxValue, 99);

    EXPECT_EQ(Global::GetFreeCatLevel(7), 1);   // no weights
    EXPECT_EQ(Global::GetFreeCatLevel(8), 1);   // weights summing to 0
    EXPECT_EQ(Global::GetFreeCatLevel(99), 1);  // no row
}

// A missing table gives null, while a table whose weights are all 0 still gives a row, so callers
// need a null check only for the first case.
TEST_F(GlobalTest, AirdropDrawReturnsARow) {
    spine_test::dropTable<airdropData>();
    EXPECT_EQ(Global::GetAirdropData(), nullptr);  // no table
    installTable<airdropData>(R"([{"ID":1,"type":0,"weight":0},{"ID":2,"type":1,"weight":0}])");
    EXPECT_EQ(Global::GetAirdropData()->ID, 1);  // nothing to draw: the first row
    installTable<airdropData>(R"([{"ID":1,"type":0,"weight":1},{"ID":2,"type":1,"weight":3}])");
    std::map<int32_t, int> seen;
    for (int i = 0; i < 2000; ++i) ++seen[Global::GetAirdropData()->ID];
    // Row 2 holds 3 of the total weight of 4, hence 0.75.
    EXPECT_NEAR(seen[2] / 2000.0, 0.75, 0.05);
}

// ---- money and texts ----------------------------------------------------------------------------

TEST_F(GlobalTest, MoneyChangesAreStoredAndShown) {
    // Every change is announced, with or without a main screen: an open panel's counters listen.
    int refreshed = 0;
    auto& changed = GameHooks::instance().countersChanged;
    // The listener holds a reference to the local counter, so it must be removed before the test
    // returns; otherwise a later change would write to a dead variable.
    const auto listener = changed.addListener([&] { ++refreshed; });
    auto& player = records.PlayerData();
    // Twenty nines are already more than an unsigned 64-bit number can hold, and adding 1 carries
    // through every digit, so the sum has to be done on big numbers.
    Global::AddGold("99999999999999999999");
    Global::AddGold("1");
    EXPECT_EQ(player.CurGoldString, "100000000000000000000");
    // The saved JSON writes the balance as a bare number without quotes, under the key CurGold
    // rather than the field name CurGoldString. Finding it here also shows that AddGold saves
    // without a separate call.
    EXPECT_NE(engine::Prefs::getString("PlayerData").find("\"CurGold\":100000000000000000000,"),
              std::string::npos);
    EXPECT_EQ(refreshed, 2);

    Global::ReduceGold("100000000000000000005");
    EXPECT_EQ(player.CurGoldString, "-5");  // callers test the balance first
    EXPECT_EQ(refreshed, 3);

    // The saved text is kept so that the refused amounts below can be shown to leave storage
    // unchanged, not just the balance in memory.
    const std::string stored = engine::Prefs::getString("PlayerData");
    // Only plain whole numbers are accepted: an empty text, a fraction, an exponent, a leading
    // space and letters are each refused by both methods.
    for (const char* bad : {"", "12.5", "1e3", " 7", "abc"}) {
        EXPECT_THROW(Global::AddGold(bad), GoldFormatError) << bad;
        EXPECT_THROW(Global::ReduceGold(bad), GoldFormatError) << bad;
    }
    EXPECT_EQ(player.CurGoldString, "-5");
    EXPECT_EQ(engine::Prefs::getString("PlayerData"), stored);
    EXPECT_EQ(refreshed, 3);  // a refused amount changes nothing and says nothing

    player.CurDiamond = 30;
    // Diamonds stop at zero, unlike gold, which goes negative above: 30 less 50 leaves 0. The 7
    // added next therefore gives 7, not -13.
    Global::ReduceDiamond(50);
    EXPECT_EQ(player.CurDiamond, 0);
    Global::AddDiamond(7);
    EXPECT_EQ(player.CurDiamond, 7);
    // Three gold changes and two diamond changes make five; the one that was cut off at zero is
    // announced too.
    EXPECT_EQ(refreshed, 5);
    changed.removeListener(listener);
}

TEST_F(GlobalTest, Texts) {
    EXPECT_EQ(Global::SetCurrencyShow("9999"), "9999");
    EXPECT_EQ(Global::SetCurrencyShow(BigGold::parse("12345678")), "12M");
    // Shortened text is for display only and cannot be fed back in, so amounts must be kept in
    // full and shortened last.
    EXPECT_THROW(Global::SetCurrencyShow("12M"), GoldFormatError);

    // Hours are not wrapped into days and may grow to three digits, fractions of a second are cut
    // off rather than rounded, and negative times show as zero. For example, 3725 is 3600 + 2 × 60
    // + 5.
    const std::pair<double, const char*> times[] = {
        {0, "00:00:00"},       {59, "00:00:59"},   {3725, "01:02:05"}, {359999, "99:59:59"},
        {360000, "100:00:00"}, {61.9, "00:01:01"}, {-1, "00:00:00"},   {-3725, "00:00:00"}};
    for (const auto& [s, text] : times) EXPECT_EQ(Global::ShowTimeBySecond(s), text) << s;
    // This variant gives only the seconds within the minute, without a leading zero: 65 leaves 5
    // and 120 leaves 0.
    EXPECT_EQ(Global::ShowTimeBySecond1(65), "5");
    EXPECT_EQ(Global::ShowTimeBySecond1(120), "0");
    EXPECT_EQ(Global::ShowTimeBySecond1(-65), "0");

    installTable<languageData>(R"([{"ID":40115,"txt":"No video right now"}])");
    EXPECT_EQ(Global::GetString(40115), "No video right now");
    // A text id without a row comes back as its own digits, so a gap in the table is visible on
    // screen instead of failing; the tips below do the same even when their whole table is gone.
    EXPECT_EQ(Global::GetString(40036), "40036");
    spine_test::dropTable<tipsData>();
    EXPECT_EQ(Global::GetTipString(11001), "11001");
}

// ---- ids and map levels -------------------------------------------------------------------------

TEST_F(GlobalTest, GeneratedIdsAreRandomVersionFourIdentifiers) {
    std::set<int64_t> ids;
    bool negative = false, positive = false;
    for (int i = 0; i < 500; ++i) {
        const int64_t id = Global::GenerateId();
        // Byte 6 counted from the low end covers bits 48 to 55, and its upper half, bits 52 to 55,
        // holds the version, so shifting by 52 brings it to the bottom.
        EXPECT_EQ((static_cast<uint64_t>(id) >> 52) & 0xF, 4u);  // byte 6 carries the version
        ids.insert(id);
        (id < 0 ? negative : positive) = true;
    }
    EXPECT_EQ(ids.size(), 500u);
    // The top bit is random as well, so a negative id is an ordinary one and the sign cannot be
    // used to mark a missing id.
    EXPECT_TRUE(negative && positive);
}

TEST_F(GlobalTest, MapLevelsAndWorship) {
    EXPECT_EQ(Global::GetMapId(), 1);
    // The expected 6 is one past the highest level listed, 5, although that entry is neither last
    // nor marked 1 like the others. An empty list above gives 1.
    records.PlayMapInfoData().mapList = {{1, 1}, {5, 0}, {2, 1}};
    EXPECT_EQ(Global::GetMapId(), 6);
    // Level 3000 is the end: the result stays there and does not move on to 3001.
    records.PlayMapInfoData().mapList = {{3000, 0}, {12, 1}};
    EXPECT_EQ(Global::GetMapId(), 3000);

    // Both rows name the same CatID, so the check for ID 1 shows that the first match wins. A cat
    // without a row gives null.
    installTable<worshipData>(R"([{"ID":1,"CatID":4,"Value":5},{"ID":2,"CatID":4,"Value":9}])");
    ASSERT_NE(Global::GetWorshipData(4), nullptr);
    EXPECT_EQ(Global::GetWorshipData(4)->ID, 1);
    EXPECT_EQ(Global::GetWorshipData(5), nullptr);
}

// ---- language and design values -----------------------------------------------------------------

TEST_F(GlobalTest, LanguageSetting) {
    // Only the two Chinese settings and Vietnamese have table suffixes of their own here; the
    // other languages, and the end marker Max, fall back to the English tables.
    const std::pair<Language, const char*> ext[] = {{Language::ChineseSimplified, "_zh_Hans"},
                                                    {Language::ChineseTraditional, "_zh_Hant"},
                                                    {Language::English, "_en"},
                                                    {Language::Thai, "_en"},
                                                    {Language::XinJiang, "_en"},
                                                    {Language::Korean, "_en"},
                                                    {Language::Russian, "_en"},
                                                    {Language::Vietnamese, "_vi"},
                                                    {Language::Indonesia, "_en"},
                                                    {Language::Max, "_en"}};
    for (const auto& [lang, suffix] : ext) {
        Global::CurrLanguage = lang;
        EXPECT_EQ(Global::GetLangTableExt(), suffix);
    }

    // Language and region both count for Chinese: TW and HK select the traditional script, and
    // plain zh the simplified one. Unlisted languages, the C locale and an empty name end as
    // English.
    const std::pair<const char*, Language> locales[] = {
        {"zh_CN.UTF-8", Language::ChineseSimplified},
        {"zh", Language::ChineseSimplified},
        {"zh_TW.UTF-8", Language::ChineseTraditional},
        {"zh_HK", Language::ChineseTraditional},
        {"id_ID", Language::Indonesia},
        {"ko_KR.UTF-8", Language::Korean},
        {"ru_RU", Language::Russian},
        {"th_TH", Language::Thai},
        {"vi_VN", Language::Vietnamese},
        {"de_DE.UTF-8", Language::English},
        {"C", Language::English},
        {"", Language::English}};
    for (const auto& [locale, lang] : locales) {
        EXPECT_EQ(Global::languageFromSystem(locale), lang) << locale;
    }

    // A valid stored number is used as it stands; 7 is Vietnamese.
    engine::Prefs::setInt("language", 7);
    Global::GetLanguageSetting();
    EXPECT_EQ(Global::CurrLanguage, Language::Vietnamese);

    engine::Prefs::setInt("language", 9);  // not a language: derived from the system and stored
    ::setenv("LC_ALL", "ko_KR.UTF-8", 1);
    // LC_ALL takes precedence over the other locale variables, so the result does not depend on
    // the machine's own settings. It is set for this one call and then taken away.
    Global::GetLanguageSetting();
    ::unsetenv("LC_ALL");
    EXPECT_EQ(Global::CurrLanguage, Language::Korean);
    // The derived language replaces the invalid 9 in storage, so the next start finds a valid 5,
    // which is Korean.
    EXPECT_EQ(engine::Prefs::getInt("language"), 5);
    // CurrLanguage is static and outlives the test, so it is set back for whatever runs next.
    Global::CurrLanguage = Language::ChineseSimplified;
}

TEST_F(GlobalTest, DesignValuesComeFromConfigRowZero) {
    GameConfigData::challengeNumber = 0;
    // Row 0 stands second on purpose: taking the first row instead of looking for ID 0 would give
    // 9.
    installTable<configData>(R"([{"ID":1,"challengeNumber":9},{"ID":0,"challengeNumber":4,
                                  "oneClickBuyLimit":6}])");
    records.PlayMapInfoData().challengeNumber = 1;
    Global::SetconfigData();
    EXPECT_EQ(GameConfigData::challengeNumber, 4);
    EXPECT_EQ(GameConfigData::oneClickBuyLimit, 6);
    EXPECT_EQ(records.PlayMapInfoData().challengeNumber, 4);  // not played today: refilled

    // Once the day's challenge has been played, the 2 attempts left must survive another load of
    // the values; refilling to 4 would hand out extra ones.
    records.PlayMapInfoData().alreadychallenged = true;
    records.PlayMapInfoData().challengeNumber = 2;
    Global::SetconfigData();
    EXPECT_EQ(records.PlayMapInfoData().challengeNumber, 2);

    installTable<configData>(R"([{"ID":1,"challengeNumber":9}])");  // no row 0: nothing changes
    Global::SetconfigData();
    EXPECT_EQ(GameConfigData::challengeNumber, 4);
}

// ---- day change and files -----------------------------------------------------------------------

TEST_F(GlobalTest, DayChangeFollowsTheEngineClockAndItsZone) {
    auto& player = records.PlayerData();
    auto& tasks = records.MissionAndAchievement().missionAndAchievementList;
    tasks = {{1, 2, 1, 1}};
    Global::CheckDiffDay();  // 23:59 on March 31st, local: first check resets
    EXPECT_EQ(player.taskrftime, spine_test::kMarch31LateLocal);
    // This progress is the marker for the rest of the test: it stays 2 as long as no reset happens
    // and drops to 0 when one does.
    tasks[0].AccomplishNumber = 2;

    clock.advanceMs(30 * 1000);  // 23:59:30, same day
    Global::CheckDiffDay();
    EXPECT_EQ(tasks[0].AccomplishNumber, 2);
    // An earlier date is not a new day. Otherwise, moving the clock back and forth would reset the
    // tasks again and again.
    clock.advanceMs(-2 * 86400 * 1000);  // the player sets the clock back two days
    Global::CheckDiffDay();
    Global::PlayInfoRelivetime();
    EXPECT_EQ(tasks[0].AccomplishNumber, 2);
    clock.advanceMs(2 * 86400 * 1000 + 60 * 1000);  // 00:00:30 on April 1st
    Global::CheckDiffDay();
    EXPECT_EQ(tasks[0].AccomplishNumber, 0);
    // Calendar days are counted, not spans of 24 hours: the two instants are only 90 seconds apart
    // but lie on either side of local midnight.
    EXPECT_EQ(Global::getDiffDay(player.taskrftime, spine_test::kMarch31LateLocal), 1);
    // In UTC both instants fall on March 31st.
    clock.setZone(engine::TimeZone::fixed(0));
    EXPECT_EQ(Global::getDiffDay(player.taskrftime, spine_test::kMarch31LateLocal), 0);
    // The same stored instant reads as April 1st in the fixture's zone and as the 31st in UTC, so
    // the zone is applied on reading and not baked into the stored value.
    EXPECT_EQ(Global::DateTimeFromUnixTime(player.taskrftime).day, 31);
}

TEST_F(GlobalTest, SaveDataAndRefreshUIStoresTheMainRecordOnly) {
    int rebuilt = 0;
    GameHooks::instance().rebuildBoard = [&] { ++rebuilt; };
    // The name is changed directly in the record, which saves nothing by itself; finding it in
    // storage afterwards proves that the call wrote it.
    records.PlayerData().Name = "Tama";
    Global::SaveDataAndRefreshUI(true);
    EXPECT_NE(engine::Prefs::getString("PlayerData").find("\"Tama\""), std::string::npos);
    EXPECT_FALSE(engine::Prefs::hasKey("PlayerInfoData"));
    EXPECT_EQ(rebuilt, 0);  // no main screen
    GameHooks::instance().hasMainScreen = [] { return true; };
    // A rebuild needs both the argument true and a main screen. Each condition is tried alone
    // before the last call meets both and counts one.
    Global::SaveDataAndRefreshUI(false);
    EXPECT_EQ(rebuilt, 0);
    Global::SaveDataAndRefreshUI(true);
    EXPECT_EQ(rebuilt, 1);
}

TEST_F(GlobalTest, SaveFileMakesFoldersAndReportsFailure) {
    // Neither a nor b exists yet, so the first save has to create both levels.
    const std::string path = (dir.path() / "a/b/c.bin").string();
    EXPECT_TRUE(Global::SaveFile(path, std::vector<uint8_t>{1, 2, 3}));
    // The second save goes through the text overload and replaces the content; had it appended,
    // the three old bytes would stand in front of "new".
    EXPECT_TRUE(Global::SaveFile(path, std::string_view("new")));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");

    engine::LogCapture log;
    const std::string blocked = path + "/under-a-file.bin";  // c.bin is a file, not a folder
    // Failure is reported by the return value and a log line naming the path, not by an exception,
    // so callers must look at the result.
    EXPECT_FALSE(Global::SaveFile(blocked, std::string_view("x")));
    EXPECT_TRUE(log.contains(blocked + " write failed : "));
}

}  // namespace
