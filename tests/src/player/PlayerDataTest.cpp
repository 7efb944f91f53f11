// Tests src/player/PlayerData.h: computed properties, gold, the stored JSON form and the
// server's "allInfo" object.
#include <gtest/gtest.h>

#include "engine/json/Serializer.h"
#include "src/player/PlayerData.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/catData.h"
#include "src/tables/functionCardData.h"
#include "src/tables/languageData.h"
#include "tests/src/player/SpineFixture.h"

namespace {

using spine_test::installTable;

// Computed values of a player record depend on the cat, card and language tables and on the shared
// records, so the fixture installs tables small enough to work out by hand. Tests that go through
// records see PlayerData and PlayerInfoData work together; those that build a PlayerData of their
// own check defaults, gold and the JSON forms.
class PlayerDataTest : public spine_test::SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        // Cat 3 earns far more than the others, so a closed box counted by mistake would stand out
        // in any sum.
        installTable<catData>(R"([{"ID":1,"Lv":1,"ProduceGoldPreSecond":30},
                                  {"ID":2,"Lv":2,"ProduceGoldPreSecond":50},
                                  {"ID":3,"Lv":3,"ProduceGoldPreSecond":1000}])");
        // Rows of Type 1 raise the income and are read as fractions (20 becomes 0.2); rows of Type
        // 2 lower prices and stay percentages (15 stays 15). The two types count their levels
        // separately, so ID 5 is level 1 again.
        installTable<functionCardData>(R"([{"ID":1,"Lv":1,"Type":1,"Value":10},
                                           {"ID":2,"Lv":2,"Type":1,"Value":20},
                                           {"ID":3,"Lv":3,"Type":1,"Value":30},
                                           {"ID":4,"Lv":4,"Type":1,"Value":40},
                                           {"ID":5,"Lv":1,"Type":2,"Value":15},
                                           {"ID":6,"Lv":2,"Type":2,"Value":25}])");
        // The texts end in a space because the percentage is appended directly to them.
        installTable<languageData>(R"([{"ID":40036,"txt":"Income "},{"ID":40037,"txt":"Speed "}])");
    }

    static Player::CatAllData cat(int32_t id, bool box = false) {
        Player::CatAllData c;
        c.CatId = id;
        c.IsBox = box;
        return c;
    }
};

TEST_F(PlayerDataTest, NewRecordReadsItsDefaults) {
    Player::PlayerData p;
    EXPECT_EQ(p.Level(), 1);
    EXPECT_EQ(p.CurCatid(), 1);
    EXPECT_EQ(p.CurGold(), BigGold(0));
    EXPECT_EQ(p.Profit(), 0);
    EXPECT_EQ(p.FinalProfitOneSec(), "0");  // ProfitSpeedUp is 0 until the main screen sets it
    // The level is that of the next card to buy, so a player without cards stands at 1.
    EXPECT_EQ(p.CurrentincomeLv(), 1);
    EXPECT_EQ(p.CurrentPriceReductionLv(), 1);
}

TEST_F(PlayerDataTest, IncomeWorkedExample) {
    auto& p = records.PlayerData();
    // The open cats give 30 + 50 = 80. Card 2 makes the factor 1 + 0.2: only the highest card
    // counts, not the sum 0.1 + 0.2. With the speed-up the income is 80 × 1.2 × 2 = 192, and the
    // next card to buy is level 3.
    p.CatAllDataList = {cat(1), cat(2), cat(3, /*box=*/true)};
    p.ProfitSpeedUp = 2;
    p.ProfitPersentIdList = {2};  // the card of Value 20 (and the one below it)
    EXPECT_EQ(p.Profit(), 80);    // the closed box adds nothing though its cat earns 1000
    EXPECT_DOUBLE_EQ(p.ProfitPersent(), 1.2);
    EXPECT_EQ(p.FinalProfitOneSec(), "192");
    EXPECT_EQ(p.ProfitPersentString(), "Income 120%");
    EXPECT_EQ(p.ProfitSpeedUpString(), "Speed 200%");
    EXPECT_EQ(p.CurrentincomeLv(), 3);

    // The factor becomes 1 + 0.2 + 0.5 = 1.7, and 80 × 1.7 × 2 = 272.
    p.AirdropGain = 0.5f;  // the UFO reward adds to the factor
    EXPECT_DOUBLE_EQ(p.ProfitPersent(), 1.7);
    EXPECT_EQ(p.FinalProfitOneSec(), "272");

    // 2.9 is cut to 2, which leaves 272; multiplying by the fraction too would give 394.4.
    p.ProfitSpeedUp = 2.9;  // only whole speed-ups multiply
    EXPECT_EQ(p.FinalProfitOneSec(), "272");
    // 80 × 1.7 = 136, so the expected text is 136 followed by twenty zeros.
    p.ProfitSpeedUp = 1e20;  // a server value beyond 64 bits still multiplies exactly
    EXPECT_EQ(p.FinalProfitOneSec(), "13600000000000000000000");
}

TEST_F(PlayerDataTest, PercentTextsShowWholeNumbersWithoutBinaryNoise) {
    struct Case {
        std::vector<int32_t> cards;
        float airdrop;
        double speedUp;
        const char* income;
        const char* speed;
    };
    // The third case adds both bonuses, 1 + 0.1 + 0.5 = 160%. Its speed text keeps the half as
    // 150%, although the income itself multiplies only by whole speed-ups.
    const Case cases[] = {
        {{1}, 0.0f, 1, "Income 110%", "Speed 100%"},  // 1.1 × 100 is 110.00000000000001 in double
        {{3}, 0.0f, 2, "Income 130%", "Speed 200%"},
        {{1}, 0.5f, 1.5, "Income 160%", "Speed 150%"},
        {{}, 0.25f, 0, "Income 125%", "Speed 0%"},
    };
    auto& p = records.PlayerData();
    for (const Case& c : cases) {
        // The first three cases own one card each, so without the clearing the list built for card
        // 1 would be kept for card 3, and the second case would show 110% instead of 130%.
        records.clearPlayerInfoData();  // the card list follows the owned count, not the ids
        p.ProfitPersentIdList = c.cards;
        p.AirdropGain = c.airdrop;
        p.ProfitSpeedUp = c.speedUp;
        EXPECT_EQ(p.ProfitPersentString(), c.income);
        EXPECT_EQ(p.ProfitSpeedUpString(), c.speed);
    }
}

TEST_F(PlayerDataTest, BoardIncomeIsCachedAndUnknownCatsEarnNothing) {
    // The looked-up income is held in the cat object itself. After the table is replaced, this cat
    // still answers 50, while a newly made cat with the same id reads the new 7.
    Player::CatAllData known = cat(2);
    EXPECT_EQ(known.ProduceGoldPreSecond(), 50);
    installTable<catData>(R"([{"ID":2,"Lv":2,"ProduceGoldPreSecond":7}])");
    EXPECT_EQ(known.ProduceGoldPreSecond(), 50);  // held once looked up
    EXPECT_EQ(cat(2).ProduceGoldPreSecond(), 7);
    // An id without a row yields 0 and no error, so such a cat on the board does not spoil the
    // total.
    EXPECT_EQ(cat(99).ProduceGoldPreSecond(), 0);
}

TEST_F(PlayerDataTest, CardListsFollowTheOwnedIds) {
    auto& p = records.PlayerData();
    auto& info = records.PlayerInfoData();
    EXPECT_TRUE(info.ProfitPersentList().empty());
    EXPECT_EQ(info.CurrentPriceReduction(), 0.0);

    // Owning card 3 alone fills the list with levels 1 to 3. The factor takes the last entry, 1 +
    // 0.3, and the next level to buy is 4.
    p.ProfitPersentIdList = {3};
    EXPECT_EQ(info.ProfitPersentList(), (std::vector<double>{0.1, 0.2, 0.3}));
    EXPECT_DOUBLE_EQ(p.ProfitPersent(), 1.3);
    EXPECT_EQ(p.CurrentincomeLv(), 4);

    p.ProfitPersentIdList = {3, 4};  // a bought card changes the count: the list is rebuilt
    EXPECT_EQ(info.ProfitPersentList().size(), 4u);
    EXPECT_DOUBLE_EQ(p.ProfitPersent(), 1.4);

    p.PriceReductionIdList = {5};
    EXPECT_EQ(info.PriceReductionList(), (std::vector<double>{15}));  // percent, not a fraction
    EXPECT_EQ(info.CurrentPriceReduction(), 15.0);
    EXPECT_EQ(p.CurrentPriceReductionLv(), 2);
    // A value set by hand takes the place of the card's: the owned card still says 15, but 25 is
    // read back.
    info.setCurrentPriceReduction(25);
    EXPECT_EQ(info.CurrentPriceReduction(), 25.0);

    // Without a row there is no level to count on from, so the level falls back to 1.
    p.PriceReductionIdList = {77};  // no such row
    EXPECT_EQ(p.CurrentPriceReductionLv(), 1);
}

TEST_F(PlayerDataTest, GoldIsItsDecimalText) {
    Player::PlayerData p;
    // The text is the stored value: CurGold() parses it and setCurGold() writes it, so amounts
    // beyond 64 bits keep all their digits and negative ones are allowed.
    p.CurGoldString = "12345678901234567890123";
    EXPECT_EQ(p.CurGold().toString(), "12345678901234567890123");
    p.setCurGold(BigGold(-5));
    EXPECT_EQ(p.CurGoldString, "-5");
    EXPECT_EQ(p.CurGold(), BigGold(-5));
}

TEST_F(PlayerDataTest, StoredFormKeepsEveryDigitAndIgnoresComputedValues) {
    Player::PlayerData p;
    p.Gid = 77;
    p.Name = "Mimi";
    p.setCurGold(BigGold::parse("12345678901234567890123"));
    p.CurDiamond = 9;
    p.ProfitSpeedUp = 1;
    p.CatAllDataList = {cat(1), cat(3, true)};
    // A negative Guid checks that the sign survives the round trip.
    p.CatAllDataList[0].Guid = -4242;
    p.AirdropCatIdList = {{2, 1}};
    p.ShopBuyNumList = {3, 1};

    const std::string text = engine::json::serialize(p);
    // The comma right after the digits shows that the gold is written as a bare integer, neither
    // quoted nor rounded to a floating-point form.
    EXPECT_NE(text.find("\"CurGold\":12345678901234567890123,"), std::string::npos) << text;
    // Only cat 1 is open, with no cards and a speed-up of 1: 30 × 1 × 1 = 30.
    EXPECT_NE(text.find("\"FinalProfitOneSec\":\"30\""), std::string::npos) << text;

    auto back = engine::json::deserialize<Player::PlayerData>(text);
    EXPECT_EQ(back.CurGold().toString(), "12345678901234567890123");
    EXPECT_EQ(back.Name, "Mimi");
    EXPECT_EQ(back.Gid, 77);
    ASSERT_EQ(back.CatAllDataList.size(), 2u);
    EXPECT_EQ(back.CatAllDataList[0].Guid, -4242);
    EXPECT_TRUE(back.CatAllDataList[1].IsBox);
    EXPECT_EQ(back.AirdropCatIdList[0].BoxType, 1);
    EXPECT_EQ(back.ShopBuyNumList, (std::vector<int32_t>{3, 1}));

    // Computed values in the text are only a picture: changing them changes nothing.
    std::string edited = text;
    // The 11 characters replaced are exactly "Profit":30 with its quotes. On reading, Profit() is
    // worked out from the cats again and stays 30.
    edited.replace(edited.find("\"Profit\":30"), 11, "\"Profit\":99");
    EXPECT_EQ(engine::json::deserialize<Player::PlayerData>(edited).Profit(), 30);

    // Without the text the bare integer still has every digit.
    const auto onlyNumber =
        engine::json::deserialize<Player::PlayerData>(R"({"CurGold":-98765432109876543210987})");
    EXPECT_EQ(onlyNumber.CurGold().toString(), "-98765432109876543210987");
}

// The server's form differs from the stored one: gold and each Guid arrive as text, and several
// keys have other names than the fields they fill. The second cat has no "CatId", which is
// allowed, whereas every key at the top level is required.
const char* kAllInfo = R"({
  "gid": 1001, "name": "Tom", "Level": 7, "Exp": 12, "gold": "123456789012345678901234",
  "diamond": 55, "ProfitPersentList": [1, 2], "PriceReductionList": [5], "CurCatid": 3,
  "AirdropCatIdList": [{"CatId": 4, "BoxType": 2}],
  "CatAllDataList": [{"Guid": "-9000000000000000001", "Index": 3, "CatId": 2},
                     {"Guid": "15", "Index": 4}],
  "SpeedUpAllTime": 30, "SaveTime": 1700000000, "ProfitPersent": 0.5, "ProfitSpeedUp": 2,
  "CurrentMaxLv": 9, "ShopBuyNumList": [1, 0, 4], "taskrftime": 1699990000, "guide": 5,
  "iscreate": 1, "worshipCatid": 6, "autotime": 120, "finishAutoTime": 1700000500
})";

TEST_F(PlayerDataTest, ServerRecordBuildsEveryField) {
    // Building a record from the server also writes this static value. It is set to 0 first, so
    // that the 9 found below can only come from the constructor.
    GameConfigData::currentMaxLv = 0;
    const Player::PlayerData p(engine::json::parse(kAllInfo));
    EXPECT_EQ(p.Gid, 1001);
    EXPECT_EQ(p.Name, "Tom");
    EXPECT_EQ(p.Level(), 7);
    EXPECT_EQ(p.CurGold().toString(), "123456789012345678901234");
    EXPECT_EQ(p.CurDiamond, 55);
    EXPECT_EQ(p.ProfitPersentIdList, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(p.PriceReductionIdList, (std::vector<int32_t>{5}));
    EXPECT_EQ(p.CurCatid(), 3);
    ASSERT_EQ(p.AirdropCatIdList.size(), 1u);
    EXPECT_EQ(p.AirdropCatIdList[0].CatId, 4);
    ASSERT_EQ(p.CatAllDataList.size(), 2u);
    // This Guid lies beyond the 2^53 up to which a double holds every integer, so a detour through
    // floating point would lose the final 1.
    EXPECT_EQ(p.CatAllDataList[0].Guid, -9000000000000000001);
    EXPECT_EQ(p.CatAllDataList[0].CatId, 2);
    EXPECT_EQ(p.CatAllDataList[1].CatId, 0);  // no "CatId" key
    EXPECT_FALSE(p.CatAllDataList[0].IsBox);
    // The server's "ProfitPersent" fills the airdrop gain, not the factor that ProfitPersent()
    // computes.
    EXPECT_FLOAT_EQ(p.AirdropGain, 0.5f);
    EXPECT_EQ(p.ProfitSpeedUp, 2.0);
    EXPECT_EQ(p.CurrentMaxLv, 9);
    EXPECT_EQ(GameConfigData::currentMaxLv, 9);
    EXPECT_EQ(p.AutoAllTime, 120);
    EXPECT_EQ(p.FinishAutoTime, 1700000500);
    EXPECT_EQ(p.worshipCatid, 6);
}

TEST_F(PlayerDataTest, ServerRecordWithAMissingOrBadKeyFailsWhole) {
    const auto full = engine::json::parse(kAllInfo);
    for (const auto& [key, value] : full.items()) {
        // A fresh copy each round, so that exactly one key is absent and the error can be tied to
        // it.
        auto doc = full;
        doc.erase(key);
        try {
            Player::PlayerData p(doc);
            ADD_FAILURE() << "built without " << key;
        } catch (const engine::JsonError& e) {
            // The quotes belong to the search: without them an error about "ProfitPersentList"
            // would also pass for "ProfitPersent".
            EXPECT_NE(std::string(e.what()).find("'" + key + "'"), std::string::npos) << e.what();
        }
    }
    // Each value has the right key but the wrong form: gold must be text made of digits, Level a
    // number, and a list may not be null. A Guid must be present, fit in 64 bits (the twenty nines
    // exceed 9223372036854775807) and have no leading space. An airdrop entry needs its "BoxType".
    const std::pair<const char*, const char*> bad[] = {
        {"gold", R"("12x")"},
        {"gold", "5"},
        {"Level", R"("7")"},
        {"CatAllDataList", R"([{"Guid": "99999999999999999999", "Index": 1}])"},
        {"CatAllDataList", R"([{"Guid": " 15", "Index": 1}])"},
        {"CatAllDataList", R"([{"Index": 1}])"},
        {"AirdropCatIdList", R"([{"CatId": 4}])"},
        {"ShopBuyNumList", "null"},
    };
    for (const auto& [key, value] : bad) {
        auto doc = full;
        // Only this key is replaced and the rest stays valid, so the exception must come from the
        // bad value, even when it sits deep inside a list.
        doc[key] = engine::json::parse(value);
        EXPECT_THROW(Player::PlayerData{doc}, engine::JsonError) << key << " = " << value;
    }
}

}  // namespace
