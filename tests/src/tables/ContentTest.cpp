// Tests the built-in table content (content/tables): it loads, its cross references hold and
// its economy has the shape the rules rely on.
//
// Sections: economy and levels, cross references, content files, texts and panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "engine/log/Log.h"
#include "src/tables/TableManager.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/UIFormData.h"
#include "src/tables/adCatData.h"
#include "src/tables/airdropData.h"
#include "src/tables/announcementConfigData.h"
#include "src/tables/announcementTextData.h"
#include "src/tables/audioData.h"
#include "src/tables/backgroundData.h"
#include "src/tables/boxData.h"
#include "src/tables/catData.h"
#include "src/tables/challengeData.h"
#include "src/tables/configData.h"
#include "src/tables/dailyCheckInData.h"
#include "src/tables/freeCatData.h"
#include "src/tables/freeCatLvUpData.h"
#include "src/tables/functionCardData.h"
#include "src/tables/languageData.h"
#include "src/tables/mapsData.h"
#include "src/tables/missionAndAchievementData.h"
#include "src/tables/playerData.h"
#include "src/tables/spinData.h"
#include "src/tables/terrainsData.h"
#include "src/tables/tilesData.h"
#include "src/tables/timerData.h"
#include "src/tables/tipsData.h"
#include "src/tables/worshipData.h"

namespace {

// Each suffix is appended to "Table/language", "Table/announcementText" and "Table/tips", so a
// language added here needs all three tables.
constexpr const char* kSuffixes[] = {"_zh_Hans", "_zh_Hant", "_en", "_vi"};

// Text ids the game's screens and rules show by number.
constexpr int32_t kCodeTextIds[] = {
    1001,  1002,  1003,  1004,  1005,  11001, 11002, 40001, 40002, 40003, 40004, 40005,
    40006, 40007, 40008, 40009, 40010, 40011, 40012, 40013, 40015, 40016, 40017, 40018,
    40019, 40020, 40021, 40022, 40023, 40024, 40025, 40026, 40027, 40028, 40029, 40030,
    40031, 40032, 40033, 40034, 40035, 40036, 40037, 40038, 40039, 40040, 40041, 40042,
    40043, 40044, 40045, 40046, 40047, 40048, 40049, 40050, 40051, 40052, 40053, 40055,
    40056, 40057, 40058, 40059, 40060, 40061, 40062, 40063, 40064, 40065, 40066, 40067,
    40068, 40069, 40070, 40072, 40073, 40074, 40075, 40076, 40077, 40079, 40080, 40081,
    40082, 40083, 40084, 40085, 40086, 40087, 40088, 40089, 40090, 40091, 40092, 40093,
    40094, 40096, 40097, 40098, 40099, 40100, 40101, 40102, 40103, 40104, 40105, 40106,
    40107, 40109, 40110, 40111, 40112, 40113, 40114, 40115, 70001, 70002, 70003, 70004,
    70005, 70006, 70007, 70008, 70009, 70010, 70011, 80004, 80005, 80006, 80007,
};

// Gives the rows of a loaded table by reference, without copying them. A table that was not loaded
// throws, which GoogleTest reports as a failure of the running test, where a null pointer would
// otherwise be dereferenced.
template <class T>
const TableDictionary<T>& rows() {
    const auto* table = TableWrapper<T>::Instance;
    if (!table) throw std::runtime_error("table not loaded");
    return table->GetDictionary();
}

// Decimal text compared as a number (no leading zeros in the content).
bool lessDecimal(const std::string& a, const std::string& b) {
    // Without leading zeros the longer text is the larger number: "999" is below "1000" because 3
    // digits are fewer than 4. At equal length the character order is the numeric order, so "250"
    // is below "300". Equal texts give false, which makes the checks using this strict.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The "{0}", "{1}" ... of a text. (Plain scanning: std::regex trips g++ 12's uninitialised-use
// warning in the optimised sanitizer build.)
std::set<std::string> placeholders(const std::string& text) {
    // A set drops order and repeats: "{1} of {0}" and "{0}, {1}, {0}" give the same result, so a
    // translation may reorder its placeholders.
    std::set<std::string> out;
    // The search resumes one character after the last brace, not after the whole match, so a stray
    // brace hides nothing. In "{{0}" the brace at 0 has no digits after it, and the one at 1 still
    // yields "{0}".
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        size_t end = open + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        // At least one digit must stand between the braces, so "{}" and "{name}" are left out. The
        // size test comes before the read of text[end], because a text such as "{12" ends while
        // digits are still being skipped.
        if (end > open + 1 && end < text.size() && text[end] == '}') {
            out.insert(text.substr(open, end - open + 1));
        }
    }
    return out;
}

// A positive decimal integer without leading zeros.
bool isPositiveDecimal(const std::string& text) {
    // "0", "" and "007" are all refused. Refusing leading zeros also provides what lessDecimal
    // needs to compare by length.
    if (text.empty() || text[0] == '0') return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

class ContentTest : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the suite. The tests then read the same
    // static table instances, so a test that changed a row would affect the ones after it.
    static void SetUpTestSuite() {
        TableManager::loadTablesNow();
        ASSERT_TRUE(TableManager::s_bFinish);
    }
};

// ---- economy and levels -------------------------------------------------------------------------

TEST_F(ContentTest, CatsAreOneRowPerLevelWithGrowingEconomy) {
    const auto& cats = rows<catData>();
    // This check is fatal because prev is dereferenced after the loop and would still be null for
    // an empty table.
    ASSERT_GE(cats.size(), 40u);
    const int32_t top = static_cast<int32_t>(cats.size());
    const catData* prev = nullptr;
    int32_t lv = 0;
    // The checks compare each row with the one before it, so they count on the dictionary being
    // walked in ascending id order. The counter lv then shows a gap in the ids: 1, 2, 4 fails at
    // the third row, where lv is 3.
    for (const auto& [id, cat] : cats) {
        ++lv;
        SCOPED_TRACE("cat " + std::to_string(id));
        EXPECT_EQ(id, lv);
        EXPECT_EQ(cat.Lv, lv);
        // The rows form a chain that ends in 0. With 40 cats, cat 39 names 40 and cat 40 names 0.
        EXPECT_EQ(cat.NextCatID, lv < top ? lv + 1 : 0);
        EXPECT_TRUE(isPositiveDecimal(cat.PriceGold)) << cat.PriceGold;
        EXPECT_TRUE(isPositiveDecimal(cat.RecoverGold)) << cat.RecoverGold;
        EXPECT_TRUE(lessDecimal(cat.RecoverGold, cat.PriceGold));
        EXPECT_GT(cat.PriceGoldGowthFactor, 1.0f);
        EXPECT_GT(cat.ProduceGoldInterval, 0);
        EXPECT_GT(cat.Exp, 0);
        EXPECT_GE(cat.Slowdown, 0.0f);
        EXPECT_LT(cat.Slowdown, 1.0f);
        EXPECT_GE(cat.JudgmentSize, 1.0f);
        // The shop limits read on the top cat's row name existing, lower cats.
        EXPECT_GE(cat.UnlockGoldPurchaseLv, 1);
        // The bounds tighten towards the start: for cat 1 they leave only 1 for both unlock
        // levels, while cat 10 may use 1 to 10. The diamond level may equal the gold level but not
        // come before it.
        EXPECT_LE(cat.UnlockGoldPurchaseLv, lv);
        EXPECT_GE(cat.UnlockDiamondPurchaseLv, cat.UnlockGoldPurchaseLv);
        EXPECT_LE(cat.UnlockDiamondPurchaseLv, lv);
        // AdCatLv is a level but is looked up as an id, which works because the ids were checked
        // to equal the levels.
        EXPECT_TRUE(cats.contains(cat.AdCatLv));
        // The first cat has no predecessor, so growth is checked from the second one on.
        if (prev) {
            EXPECT_TRUE(lessDecimal(prev->PriceGold, cat.PriceGold));
            // A merge must pay: one cat of this level earns more than the two it came from.
            EXPECT_GT(cat.ProduceGoldPreSecond, 2 * prev->ProduceGoldPreSecond);
            EXPECT_GT(cat.Exp, prev->Exp);
        }
        // The loop binds references into the dictionary, so this address stays valid in the next
        // round and after the loop. Iterating over copies would leave it dangling.
        prev = &cat;
    }
    // Prices outgrow 64 bits' comfort zone only as text; the top one is long.
    EXPECT_GE(prev->PriceGold.size(), 15u);
}

// Walks the player levels in id order and checks that board space never shrinks from 8 to 12 while
// the experience thresholds rise strictly up to the last level, which has none.
TEST_F(ContentTest, PlayerLevelsGrowTheBoardFromEightCellsToTheFullBoard) {
    const auto& levels = rows<playerData>();
    ASSERT_GE(levels.size(), 50u);
    const int32_t last = static_cast<int32_t>(levels.size());
    int32_t lv = 0;
    int32_t prevSpace = 0;
    int32_t prevExp = 0;
    for (const auto& [id, row] : levels) {
        ++lv;
        SCOPED_TRACE("level " + std::to_string(id));
        EXPECT_EQ(id, lv);
        EXPECT_EQ(row.Lv, lv);
        if (lv == 1) {
            EXPECT_EQ(row.SpaceNum, 8);
        }
        // Equal neighbours pass, so a level may leave the board as it is. Going from 9 back to 8
        // fails.
        EXPECT_GE(row.SpaceNum, prevSpace);
        EXPECT_LE(row.SpaceNum, 12);
        prevSpace = row.SpaceNum;
        if (lv == last) {
            // -1 marks the top level as having no next threshold. The merge-count test below
            // relies on the negative value to leave this row out.
            EXPECT_EQ(row.NextLvExp, -1);
            EXPECT_EQ(row.SpaceNum, 12);
        } else {
            // prevExp starts at 0, so the first threshold must already be positive. The last level
            // never gets here, which keeps its -1 out of the comparison.
            EXPECT_GT(row.NextLvExp, prevExp);
            prevExp = row.NextLvExp;
        }
        // Level 1 is exempt from the reward check; each later level must give both gold and
        // diamonds.
        if (lv > 1) {
            EXPECT_GT(row.RewardGold, 0);
            EXPECT_GT(row.RewardDiamond, 0);
        }
    }
}

// A level's experience, counted in merges of the cat a player has at that level, must stay about
// the same all the way up. If thresholds outgrow the merge experience, the player is held back;
// if merge experience outgrows them, level-up gold buys cheap cats whose merges bring more
// levels and more gold, and dozens of levels pass in minutes.
TEST_F(ContentTest, LevelUpsTakeAboutTheSameNumberOfMergesAllTheWayUp) {
    const auto& cats = rows<catData>();
    const auto& levels = rows<playerData>();
    const int32_t topCat = static_cast<int32_t>(cats.size());
    // The start values lie outside the expected range, so the first level counted replaces both.
    double fewest = 1e300, most = 0;
    for (const auto& [id, row] : levels) {
        // The negative threshold belongs to the top level, where no number of merges leads
        // further.
        if (id < 5 || row.NextLvExp < 0) continue;  // the first levels go by with cat 1
        // The typical cat is taken as 0.8 times the player level, rounded: level 10 gives cat 8
        // and level 7 gives 5.6, so cat 6. The clamp keeps high levels on an existing row: with 40
        // cats, level 60 would ask for cat 48 and gets 40.
        const int32_t cat =
            std::clamp(static_cast<int32_t>(std::lround(0.8 * id)), int32_t{1}, topCat);
        // The result of find is used without a test for end. That holds because cat is clamped to
        // 1 up to the row count and the cat ids run without gaps. Dividing as double keeps the
        // fraction, so 7 over 2 counts as 3.5 merges.
        const double merges = double(row.NextLvExp) / cats.find(cat)->Exp;
        fewest = std::min(fewest, merges);
        most = std::max(most, merges);
    }
    EXPECT_GT(fewest, 2.0);
    // The limit is on the spread, not on the counts themselves: 3 to 5.9 merges passes with a
    // ratio of about 1.97, while 3 to 6 reaches 2.0 and fails.
    EXPECT_LT(most / fewest, 2.0) << fewest << " to " << most << " merges a level";
}

// ---- cross references ---------------------------------------------------------------------------

TEST_F(ContentTest, ConfigRowZeroMatchesTheTables) {
    const configData* c = TableWrapper<configData>::Instance->GetData(0);
    ASSERT_NE(c, nullptr);
    // The two caps repeat the row counts of other tables, so adding a cat or a player level means
    // changing this config row as well.
    EXPECT_EQ(c->maxCatLv, static_cast<int32_t>(rows<catData>().size()));
    EXPECT_EQ(c->maxPlayerLv, static_cast<int32_t>(rows<playerData>().size()));
    EXPECT_GT(c->airdropInterval, 0);
    EXPECT_GT(c->freeRoleBoxInterval, 0);
    EXPECT_GT(c->oneClickBuyLimit, 1);
    EXPECT_GT(c->speedUpGain, 1);
    EXPECT_GT(c->automaticMergeTime, 0);
    EXPECT_GT(c->automaticMergeLimit, 0);
    EXPECT_GT(c->challengeNumber, 0);
    // These four values are player levels and are looked up as ids of the player table, so a level
    // above the last row fails.
    for (int32_t lv :
         {c->airdropOpenPlayerLv, c->timerUnlocked, c->spinUnlocked, c->automaticMergeUnlocked}) {
        EXPECT_TRUE(rows<playerData>().contains(lv)) << lv;
    }
    // Unlike the unlock values above, this one is looked up as a map id, not as a player level.
    EXPECT_TRUE(rows<mapsData>().contains(c->challengeUnlocked));
}

TEST_F(ContentTest, EveryCatReferenceNamesAnExistingCat) {
    const auto& cats = rows<catData>();
    for (const auto& [id, row] : rows<freeCatData>()) {
        EXPECT_TRUE(cats.contains(row.Lv)) << "freeCat " << id;
        int32_t sum = 0;
        for (const auto& r : row.Randoms) {
            EXPECT_TRUE(cats.contains(r.RandLv)) << "freeCat " << id;
            EXPECT_LE(r.RandLv, row.Lv) << "a free box never beats the top cat";
            EXPECT_GT(r.RandWeight, 0);
            sum += r.RandWeight;
        }
        // The sum also catches a row without any entries: the loop over Randoms then checks
        // nothing and the sum stays 0.
        EXPECT_GT(sum, 0) << "freeCat " << id;
    }
    // A free-box row for every top cat level the player can have.
    for (const auto& [lv, cat] : cats) {
        // The top cat level is a field of the free-cat rows and not assumed to be their id, so the
        // rows are searched one by one.
        bool found = false;
        for (const auto& [id, row] : rows<freeCatData>()) found = found || row.Lv == lv;
        EXPECT_TRUE(found) << "no free-box row for top cat " << lv;
    }
    for (const auto& [id, row] : rows<adCatData>()) {
        for (const auto& r : row.Randoms) EXPECT_TRUE(cats.contains(r.RandLv)) << "adCat " << id;
    }
    for (const auto& [id, row] : rows<missionAndAchievementData>()) {
        // Which part of Condition counts depends on the subtype. TotalMerge is read only in rows
        // of that subtype; the next test reads the targets of the daily tasks.
        if (row.SubType == static_cast<int32_t>(enumTaskSubType::TotalMerge)) {
            EXPECT_TRUE(cats.contains(row.Condition.TotalMerge.Lv)) << "task " << id;
            EXPECT_GT(row.Condition.TotalMerge.Count, 0) << "task " << id;
        }
    }
    for (const auto& [id, row] : rows<worshipData>())
        EXPECT_TRUE(cats.contains(row.CatID)) << "worship " << id;
    for (const auto& [id, row] : rows<freeCatLvUpData>()) {
        EXPECT_GT(row.Probability, 0) << "freeCatLvUp " << id;
        EXPECT_GT(row.UpgradeLv, 0) << "freeCatLvUp " << id;
    }
}

TEST_F(ContentTest, TasksCardsDrawsAndRewardsAreWellFormed) {
    std::set<int32_t> kinds;
    for (const auto& [id, row] : rows<missionAndAchievementData>()) {
        SCOPED_TRACE("task " + std::to_string(id));
        // Packs type and subtype into one number, so type 1 with subtype 2 becomes 12.
        kinds.insert(row.Type * 10 + row.SubType);
        if (row.Type == 1) {
            EXPECT_TRUE(row.SubType == 1 || row.SubType == 2);
            // Subtype 1 carries its goal in DailyMergeTarget and subtype 2 in ADTarget, so the
            // member to check is picked by the subtype.
            EXPECT_GT(row.SubType == 1 ? row.Condition.DailyMergeTarget : row.Condition.ADTarget,
                      0);
        } else {
            EXPECT_EQ(row.Type, 2);
            EXPECT_EQ(row.SubType, 3);
        }
        // One of the two rewards may be 0: gold 0 with 5 diamonds passes, 0 with 0 does not.
        EXPECT_GT(row.Gold + row.Diamond, 0);
    }
    // The sets must be equal, so each of the three kinds has to occur and a new kind fails until
    // it is listed here.
    EXPECT_EQ(kinds, (std::set<int32_t>{11, 12, 23}));

    // Cards: both kinds, ranks 1 up, values and prices growing with the rank.
    for (int32_t type : {1, 2}) {
        // The counters start afresh for each kind, since each has its own ranks from 1.
        int32_t rank = 0, value = 0;
        int64_t price = 0;
        for (const auto& [id, card] : rows<functionCardData>()) {
            if (card.Type != type) continue;
            // The rank goes up only for cards of the current kind, so the two kinds may be
            // interleaved in the table as long as each has its ranks in id order.
            EXPECT_EQ(card.Lv, ++rank) << "card " << id;
            EXPECT_GT(card.Value, value) << "card " << id;
            EXPECT_GT(card.PriceGold, price) << "card " << id;
            value = card.Value;
            price = card.PriceGold;
        }
        EXPECT_GE(rank, 3) << "card type " << type;
        // Values rise strictly, so after the loop value holds the highest one and this single
        // check bounds the whole kind.
        EXPECT_LT(value, type == 2 ? 100 : 1000) << "a price reduction stays below 100 %";
    }

    std::set<int32_t> airdropTypes;
    for (const auto& [id, row] : rows<airdropData>()) {
        airdropTypes.insert(row.type);
        EXPECT_GT(row.weight, 0);
    }
    EXPECT_EQ(airdropTypes, (std::set<int32_t>{0, 1}));

    // Slice ids 1 to 6 choose the reward kind.
    std::vector<int32_t> slices;
    for (const auto& [id, row] : rows<spinData>()) {
        slices.push_back(id);
        EXPECT_GT(row.Weight, 0);
        EXPECT_GT(row.RewardCount, 0);
    }
    // Comparing vectors checks the order and the count as well, so a missing slice 4 or an extra
    // slice 7 fails.
    EXPECT_EQ(slices, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));

    int32_t day = 0;
    for (const auto& [id, row] : rows<dailyCheckInData>()) {
        // The ids must be 1, 2, 3 and so on; together with the final count of 7 this allows
        // exactly one week.
        EXPECT_EQ(id, ++day);
        EXPECT_GT(row.RewardDiamond, 0);
    }
    EXPECT_EQ(day, 7);
    for (const auto& [id, row] : rows<timerData>()) {
        EXPECT_GT(row.Time, 0);
        EXPECT_GT(row.PriceDiamond, 0);
    }
    for (int32_t box : {0, 1, 2}) EXPECT_TRUE(rows<boxData>().contains(box)) << box;
}

// ---- content files ------------------------------------------------------------------------------

// Every cat level has its own picture: a player must tell the cats apart at a glance.
TEST_F(ContentTest, PicturesAndSoundsTheTablesNameAreInTheContentFolder) {
    // The paths in the tables are relative to this folder.
    const std::filesystem::path content(CATS_CONTENT_DIR);
    auto exists = [&](const std::string& path) {
        // A folder does not count as a hit: is_regular_file is false for it, just as for a path
        // that does not exist.
        return !path.empty() && std::filesystem::is_regular_file(content / path);
    };
    std::set<std::string> catIcons;
    for (const auto& [id, cat] : rows<catData>()) {
        EXPECT_TRUE(exists(cat.Icon)) << "cat " << id << ": " << cat.Icon;
        // insert reports false when the path is already in the set, so the second cat with the
        // same picture is the one named in the failure.
        EXPECT_TRUE(catIcons.insert(cat.Icon).second) << "cat " << id << " shares " << cat.Icon;
    }
    for (const auto& [id, r] : rows<missionAndAchievementData>())
        EXPECT_TRUE(exists(r.Icon)) << "task " << id << ": " << r.Icon;
    for (const auto& [id, r] : rows<functionCardData>())
        EXPECT_TRUE(exists(r.Icon)) << "card " << id << ": " << r.Icon;
    for (const auto& [id, r] : rows<spinData>())
        EXPECT_TRUE(exists(r.Icon)) << "spin " << id << ": " << r.Icon;
    for (const auto& [id, r] : rows<timerData>())
        EXPECT_TRUE(exists(r.Icon)) << "timer " << id << ": " << r.Icon;
    for (const auto& [id, r] : rows<announcementConfigData>())
        EXPECT_TRUE(exists(r.Background)) << "notice " << id << ": " << r.Background;
    std::set<std::string> sounds;
    for (const auto& [id, r] : rows<audioData>()) {
        EXPECT_TRUE(exists(r.Path)) << "audio " << id << ": " << r.Path;
        // Sounds are known by their file name without folder and extension: "audio/click.ogg"
        // would count as "click".
        sounds.insert(std::filesystem::path(r.Path).stem().string());
    }
    for (const char* clip : {"click", "coin", "buy", "merge", "sell", "boxopen", "levelup"})
        EXPECT_TRUE(sounds.contains(clip)) << "no sound " << clip;
}

// Follows the references step by step: a challenge names a range of maps, a map its backdrop and
// terrains, and a terrain its tiles.
TEST_F(ContentTest, RunMapsNameExistingTerrainsTilesAndBackdrops) {
    for (const auto& [id, map] : rows<mapsData>()) {
        EXPECT_TRUE(rows<backgroundData>().contains(map.BackGround)) << "map " << id;
        EXPECT_FALSE(map.Terrain.empty()) << "map " << id;
        for (int32_t t : map.Terrain) EXPECT_TRUE(rows<terrainsData>().contains(t)) << "map " << id;
    }
    for (const auto& [id, terrain] : rows<terrainsData>()) {
        for (int32_t t : terrain.TileGroup)
            EXPECT_TRUE(rows<tilesData>().contains(t)) << "terrain " << id;
    }
    for (const auto& [id, c] : rows<challengeData>()) {
        // Drawn from Min to Max - 1.
        EXPECT_LT(c.RandomMapId.Min, c.RandomMapId.Max) << "challenge " << id;
        // Each map that can be drawn must exist. A range of 3 to 6 checks maps 3, 4 and 5; map 6
        // need not exist.
        for (int32_t m = c.RandomMapId.Min; m < c.RandomMapId.Max; ++m) {
            EXPECT_TRUE(rows<mapsData>().contains(m)) << "challenge " << id << " map " << m;
        }
        EXPECT_GT(c.MapNumber, 0);
        EXPECT_GT(c.NumberOfChallenges, 0);
    }
}

// ---- texts and panels ---------------------------------------------------------------------------

TEST_F(ContentTest, EveryTextIdHasATextInEveryLanguageWithTheSamePlaceholders) {
    // Starts from the ids used in code and adds those the tables name. A text shared by several
    // rows is checked once, since a set keeps one copy.
    std::set<int32_t> ids(std::begin(kCodeTextIds), std::end(kCodeTextIds));
    for (const auto& [id, r] : rows<catData>()) ids.insert({r.Name, r.Description});
    for (const auto& [id, r] : rows<missionAndAchievementData>())
        ids.insert({r.Name, r.Description});
    for (const auto& [id, r] : rows<functionCardData>()) ids.insert({r.Name, r.Description});
    for (const auto& [id, r] : rows<timerData>()) ids.insert({r.Name, r.Description});
    for (const auto& [id, r] : rows<airdropData>()) ids.insert(r.description);
    for (const auto& [id, r] : rows<spinData>()) ids.insert(r.Description);
    for (const auto& [id, r] : rows<worshipData>()) ids.insert(r.Description);
    // Notice ids are kept apart because they are looked up in the announcementText tables, not in
    // the language tables.
    std::set<int32_t> noticeIds;
    for (const auto& [id, r] : rows<announcementConfigData>())
        noticeIds.insert({r.Title, r.Content});

    // Builds the table of one language by name, "_en" giving "Table/language_en", so that two
    // languages can be held side by side.
    auto languageTable = [](const char* suffix) {
        return TableWrapper<languageData>::build(
            tableTextLoader().LoadTable(std::string("Table/language") + suffix)->result().value());
    };
    // English is the reference for the placeholders of the other languages.
    const auto english = languageTable("_en");
    for (const char* suffix : kSuffixes) {
        SCOPED_TRACE(suffix);
        const auto lang = languageTable(suffix);
        for (int32_t id : ids) {
            const languageData* row = lang->GetData(id);
            // Fatal, because the row is dereferenced right below.
            ASSERT_NE(row, nullptr) << "text " << id;
            // The day mark of a date is empty in English and Vietnamese ("2026/12/1").
            if (id != 40077) {
                EXPECT_FALSE(row->txt.empty()) << "text " << id;
            }
            // A translation that drops "{1}" or adds a "{2}" fails here, while one that only moves
            // them passes.
            EXPECT_EQ(placeholders(row->txt), placeholders(english->GetData(id)->txt))
                << "text " << id;
        }
        const auto notices = TableWrapper<announcementTextData>::build(
            tableTextLoader()
                .LoadTable(std::string("Table/announcementText") + suffix)
                ->result()
                .value());
        // Notices need a row in each language; their texts are not checked for being empty.
        for (int32_t id : noticeIds)
            EXPECT_NE(notices->GetData(id), nullptr) << "notice text " << id;
        const auto tips = TableWrapper<tipsData>::build(
            tableTextLoader().LoadTable(std::string("Table/tips") + suffix)->result().value());
        EXPECT_GE(tips->GetDictionary().size(), 5u);
    }
    // Each language has all the rows the others have.
    std::set<int32_t> first;
    for (const char* suffix : kSuffixes) {
        std::set<int32_t> mine;
        const auto lang = languageTable(suffix);
        for (const auto& [id, row] : lang->GetDictionary()) mine.insert(id);
        // The first suffix sets the reference and the later ones are compared with it. The
        // comparison works both ways, so a missing row and an extra row both fail.
        if (first.empty()) first = mine;
        EXPECT_EQ(mine, first) << suffix;
    }
}

TEST_F(ContentTest, PanelKindsHaveTemplatePaths) {
    // The set-up of the suite does not make this call, so it has to come before the panel rows are
    // read.
    TableManager::firstLoadTablesNow();
    const auto& forms = rows<UIFormData>();
    for (int32_t kind = 1; kind <= 30; ++kind) {
        const UIFormData* row = TableWrapper<UIFormData>::Instance->GetData(kind);
        ASSERT_NE(row, nullptr) << kind;
        // The path follows from the name: a panel named "Shop" must have "Prefabs/UI/Shop".
        EXPECT_EQ(row->Path, "Prefabs/UI/" + row->Name);
    }
    // With ids 1 to 30 found above, a size of 30 rules out any further row.
    EXPECT_EQ(forms.size(), 30u);
}

}  // namespace
