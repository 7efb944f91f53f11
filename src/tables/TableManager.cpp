/*
 * Loads the design tables from one ordered list, cut by position into a first batch and the rest.
 * Each batch can be loaded by a coroutine that awaits table after table, or by a direct call that
 * returns when done; both walk the same entries in the same order. Paths of per-language tables
 * get a suffix from a source the game supplies, so that source should be set before the first
 * load.
 */
#include "src/tables/TableManager.h"

#include <array>

#include "src/tables/ABData.h"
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
#include "src/tables/filterWordData.h"
#include "src/tables/freeCatData.h"
#include "src/tables/freeCatLvUpData.h"
#include "src/tables/functionCardData.h"
#include "src/tables/languageData.h"
#include "src/tables/mapsData.h"
#include "src/tables/missionAndAchievementData.h"
#include "src/tables/offlineRevenueData.h"
#include "src/tables/playerData.h"
#include "src/tables/spinData.h"
#include "src/tables/terrainsData.h"
#include "src/tables/tilesData.h"
#include "src/tables/timerData.h"
#include "src/tables/tipsData.h"
#include "src/tables/worshipData.h"

namespace {

// Erases the table's type: the two function pointers let a plain loop load tables of different
// record types.
struct TableEntry {
    const char* path;
    bool perLanguage;
    engine::Routine (*load)(std::string, ITableTextLoader*);
    bool (*loadNow)(const std::string&, ITableTextLoader*);
};

// Binds a record type to its path. Leaving out perLanguage means one shared file for all
// languages.
template <class T>
constexpr TableEntry entry(const char* path, bool perLanguage = false) {
    return {path, perLanguage, &TableWrapper<T>::Load, &TableWrapper<T>::loadNow};
}

// The order matters: later start-up steps read earlier tables.
constexpr std::array kTables = {
    entry<languageData>("Table/language", true),
    entry<tipsData>("Table/tips", true),
    entry<UIFormData>("Table/UIForm"),
    entry<ABData>("Table/ABLoad"),
    entry<playerData>("Table/player"),
    entry<catData>("Table/cat"),
    entry<missionAndAchievementData>("Table/missionAndAchievement"),
    entry<adCatData>("Table/adCat"),
    entry<audioData>("Table/audio"),
    entry<configData>("Table/config"),
    entry<dailyCheckInData>("Table/dailyCheckIn"),
    entry<freeCatData>("Table/freeCat"),
    entry<functionCardData>("Table/functionCard"),
    entry<offlineRevenueData>("Table/offlineRevenue"),
    entry<timerData>("Table/timer"),
    entry<airdropData>("Table/airdrop"),
    entry<freeCatLvUpData>("Table/freeCatLvUp"),
    entry<mapsData>("Table/maps"),
    entry<terrainsData>("Table/terrains"),
    entry<tilesData>("Table/tiles"),
    entry<boxData>("Table/box"),
    entry<filterWordData>("Table/filterWord"),
    entry<backgroundData>("Table/background"),
    entry<announcementConfigData>("Table/announcementConfig"),
    entry<announcementTextData>("Table/announcementText", true),
    entry<spinData>("Table/spin"),
    entry<worshipData>("Table/worship"),
    entry<challengeData>("Table/challenge"),
};
// Catches an entry added or dropped by accident. The batches are split by index at
// kFirstLoadCount, so inserting an entry near the top also shifts which tables belong to the first
// batch.
static_assert(kTables.size() == 28);

// A function-local static is built on first use, so setting the source does not depend on the
// initialization order of other globals.
std::function<std::string()>& suffixSource() {
    static std::function<std::string()> source;
    return source;
}

// With the suffix "_en", "Table/tips" becomes "Table/tips_en", while "Table/cat" stays as it is.
std::string pathOf(const TableEntry& e, std::string_view suffix) {
    std::string path = e.path;
    if (e.perLanguage) path += suffix;
    return path;
}

}  // namespace

void TableManager::setLanguageSuffixSource(std::function<std::string()> source) {
    suffixSource() = std::move(source);
}

// Asks the source on each call, so a changed language shows in the next load; English is used
// while no source is set.
std::string TableManager::languageSuffix() {
    return suffixSource() ? suffixSource()() : std::string("_en");
}

// Returns the paths of both batches in load order, without loading anything.
std::vector<std::string> TableManager::tablePaths(std::string_view suffix) {
    std::vector<std::string> out;
    out.reserve(kTables.size());
    for (const auto& e : kTables) out.push_back(pathOf(e, suffix));
    return out;
}

engine::Routine TableManager::FirstLoadTables() {
    // The language table heads the list, so its instance serves as the sign that the first batch
    // was started before; a repeated call then does nothing.
    if (TableWrapper<languageData>::Instance) co_return;
    // Read once per batch, so a language change between two awaits cannot mix languages within it.
    const std::string suffix = languageSuffix();
    for (size_t i = 0; i < kFirstLoadCount; ++i) {
        // Each load is awaited before the next begins, which keeps the list's order.
        co_await kTables[i].load(pathOf(kTables[i], suffix), nullptr);
    }
}

// Has no guard like the first batch: each call loads the remaining tables again. s_bFinish is
// false from the start of the run and turns true only after the last table, so other code can poll
// it.
engine::Routine TableManager::LoadTables() {
    s_bFinish = false;
    const std::string suffix = languageSuffix();
    for (size_t i = kFirstLoadCount; i < kTables.size(); ++i) {
        co_await kTables[i].load(pathOf(kTables[i], suffix), nullptr);
    }
    s_bFinish = true;
}

// The blocking twin of FirstLoadTables, with the same guard: whichever of the two runs first makes
// the other return at once.
void TableManager::firstLoadTablesNow() {
    if (TableWrapper<languageData>::Instance) return;
    const std::string suffix = languageSuffix();
    for (size_t i = 0; i < kFirstLoadCount; ++i)
        kTables[i].loadNow(pathOf(kTables[i], suffix), nullptr);
}

void TableManager::loadTablesNow() {
    s_bFinish = false;
    const std::string suffix = languageSuffix();
    for (size_t i = kFirstLoadCount; i < kTables.size(); ++i) {
        kTables[i].loadNow(pathOf(kTables[i], suffix), nullptr);
    }
    // Reached only if no load threw; otherwise the flag stays false.
    s_bFinish = true;
}
