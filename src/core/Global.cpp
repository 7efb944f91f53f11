// Sections: language; design values; prices and draws; money; texts; ids, map levels, worship,
// files; day change; tasks; server messages and the offline report.

#include "src/core/Global.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <stdexcept>
#include <system_error>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "src/base/GameHooks.h"
#include "src/base/GameRandom.h"
#include "src/base/GameText.h"
#include "src/base/GoldMath.h"
#include "src/player/DayRollover.h"
#include "src/player/JsonHelper.h"
#include "src/player/PlayerRecords.h"
#include "src/player/TaskProgress.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/airdropData.h"
#include "src/tables/catData.h"
#include "src/tables/configData.h"
#include "src/tables/freeCatData.h"
#include "src/tables/worshipData.h"

// Decides which language suffix GetLangTableExt returns. This value holds until GetLanguageSetting
// or StoreLanguageSetting replaces it.
Language Global::CurrLanguage = Language::ChineseSimplified;

namespace {

Player::PlayerRecords& records() {
    return Player::PlayerRecords::instance();
}

void refreshCounters() {
    GameHooks::instance().countersChanged.invoke();
}

// Callers change the record first and then call this, because it saves whatever the live record
// holds at that moment.
void storePlayerData() {
    JsonHelper::Save(CacheKey::PlayerData, records().PlayerData());
}

// Every row in table order. Mutable: the weighted draws write their ranges into the rows.
template <class Row>
std::vector<Row*> allRows() {
    // The pointers lead into the table's own dictionary, so writes through them change the table
    // and they last only as long as its rows do. With no table loaded the list is empty, which
    // callers must handle.
    std::vector<Row*> out;
    if (auto* table = TableWrapper<Row>::Instance) {
        for (auto& [id, row] : table->GetDictionary()) out.push_back(&row);
    }
    return out;
}

// Gives each weight its range [MinValue, MaxValue] (the first starts at 0, each next one after
// the previous) and draws r in [0, sum). Returns the index whose range holds r, or -1 when the
// weights sum to nothing positive: nothing can be drawn, and each caller falls back to its
// first choice (level 1 for a free box, the first airdrop row).
template <class Item, class Weight>
int weightedDraw(std::vector<Item*>& items, Weight weightOf) {
    // Summed in 64 bits so that a total too large for int32 is still seen by the check after the
    // loop. Weights 5, 3 and 2 give the ranges 0-4, 5-7 and 8-9, and a draw of 6 returns index 1.
    int64_t next = 0;
    for (Item* item : items) {
        item->MinValue = static_cast<int32_t>(next);
        // A zero weight leaves MaxValue one below MinValue, for example 5 and 4, so no draw can
        // land on that item.
        item->MaxValue = static_cast<int32_t>(next + weightOf(*item) - 1);
        next += weightOf(*item);
    }
    // A total above the int32 range also gives -1: the ranges stored in the rows would have
    // wrapped and the draw takes an int32 bound.
    if (next <= 0 || next > std::numeric_limits<int32_t>::max()) return -1;
    const int32_t r = GameRandom::Range(0, static_cast<int32_t>(next));
    for (size_t i = 0; i < items.size(); ++i) {
        if (r >= items[i]->MinValue && r <= items[i]->MaxValue) return static_cast<int>(i);
    }
    return -1;
}

std::string twoDigits(int32_t v) {
    std::string out(v <= 9 ? "0" : "");
    out += std::to_string(v);
    return out;
}

// Converting a double outside the int32 range is undefined behaviour, so both ends are clamped
// before the cast. The first test is negated so that NaN, which fails every comparison, also takes
// the minimum; the time texts then raise it to 0.
int32_t toInt32(double s) {
    if (!(s > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (s >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(s);
}

}  // namespace

// ---- language -----------------------------------------------------------------------------------

std::string Global::GetLangTableExt() {
    switch (CurrLanguage) {
        case Language::ChineseSimplified:
            return "_zh_Hans";
        case Language::ChineseTraditional:
            return "_zh_Hant";
        case Language::Vietnamese:
            return "_vi";
        // Indonesian, Korean, Russian and Thai can be detected and stored but have no suffix here,
        // so they use the English one.
        default:
            return "_en";
    }
}

void Global::StoreLanguageSetting(Language lang) {
    CurrLanguage = lang;
    engine::Prefs::setInt("language", static_cast<int32_t>(lang));
}

void Global::storeNotationSetting(cats::gold::Notation notation) {
    cats::gold::setNotation(notation);
    engine::Prefs::setInt("numberNotation", static_cast<int32_t>(notation));
}

void Global::getNotationSetting() {
    // Only a stored 1 selects Scientific. A missing key reads as 0 and gives Units, as does any
    // other number.
    cats::gold::setNotation(engine::Prefs::getInt("numberNotation", 0) == 1
                                ? cats::gold::Notation::Scientific
                                : cats::gold::Notation::Units);
}

Language Global::languageFromSystem(std::string_view locale) {
    // POSIX locale names: language[_TERRITORY][.codeset][@modifier].
    auto cut = locale.find_first_of(".@");
    // The codeset and modifier go first, so that the territory can be compared whole.
    // "zh_TW.UTF-8" becomes "zh_TW", which splits into "zh" and "TW" and gives Traditional
    // Chinese; with the codeset left on, "TW.UTF-8" would match nothing.
    if (cut != std::string_view::npos) locale = locale.substr(0, cut);
    const auto sep = locale.find_first_of("_-");
    const std::string_view lang = locale.substr(0, sep);
    const std::string_view rest = sep == std::string_view::npos ? "" : locale.substr(sep + 1);
    if (lang == "zh") {
        // The prefix test covers a script followed by a territory, such as "zh_Hant_HK". Plain
        // "zh" and "zh_CN" fall through to Simplified.
        const bool traditional = rest == "TW" || rest == "HK" || rest == "MO" || rest == "Hant" ||
                                 rest.starts_with("Hant");
        return traditional ? Language::ChineseTraditional : Language::ChineseSimplified;
    }
    // "in" is the older code for Indonesian, which some systems still report.
    if (lang == "id" || lang == "in") return Language::Indonesia;
    if (lang == "ko") return Language::Korean;
    if (lang == "ru") return Language::Russian;
    if (lang == "th") return Language::Thai;
    if (lang == "vi") return Language::Vietnamese;
    return Language::English;
}

void Global::GetLanguageSetting() {
    const int32_t stored = engine::Prefs::getInt("language", -1);
    // The range check guards the cast to the enum. A missing key reads as -1, fails it and leads
    // to detection from the environment.
    if (stored >= 0 && stored <= 8) {
        CurrLanguage = static_cast<Language>(stored);
        return;
    }
    const char* locale = nullptr;
    // The variables are tried in POSIX order of precedence, and one that is set but empty is
    // passed over. If none has a value, languageFromSystem gets an empty text and answers English.
    // The result is stored, so later starts take the stored value instead of detecting again.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = std::getenv(var);
        if (locale && *locale) break;
    }
    StoreLanguageSetting(languageFromSystem(locale ? locale : ""));
}

// ---- design values ------------------------------------------------------------------------------

void Global::SetconfigData() {
    const auto* table = TableWrapper<configData>::Instance;
    // The design values are the row with id 0. Without the table or that row, the values already
    // in GameConfigData stay in force.
    const configData* row = table ? table->GetData(0) : nullptr;
    if (!row) return;
    GameConfigData::copyFrom(*row);
    auto& map = records().PlayMapInfoData();
    // Must follow copyFrom, which supplies the new number. Once alreadychallenged is set, the
    // count in the record is kept, so reloading the tables does not refill it.
    if (!map.alreadychallenged) map.challengeNumber = GameConfigData::challengeNumber;
}

// ---- prices and draws ---------------------------------------------------------------------------

BigGold Global::Calculationresults(const BigGold& value, double coefficient) {
    return cats::gold::Scale(value, coefficient);
}

BigGold Global::getCatPrice(const catData& row) {
    const auto& bought = records().PlayerData().ShopBuyNumList;
    const size_t slot = static_cast<size_t>(row.ID) - 1;
    // Purchases are counted by cat ID minus one. An ID below 1 or past the end of the list counts
    // as never bought, so the base price applies.
    const int32_t n = (row.ID >= 1 && slot < bought.size()) ? bought[slot] : 0;
    // The price is base × factor^n, less the current reduction in percent. A base of 1000 with
    // factor 1.5 and two bought gives 2250, and a reduction of 10 brings it to 2025.
    const double growth = std::pow(static_cast<double>(row.PriceGoldGowthFactor), n);
    BigGold p = Calculationresults(BigGold::parse(row.PriceGold), growth);
    const double r = records().PlayerInfoData().CurrentPriceReduction();
    if (r > 0) p = Calculationresults(p, 1 - r / 100);
    return p;
}

const catData* Global::GetBuyCatData() {
    // Picks the one-click offer: the highest-level cats that gold can buy are weighted by price ×
    // 2^k, the heaviest is dropped and one of the rest is drawn evenly. When nothing remains, the
    // first table row is the answer, or null if the table has no rows.
    const std::vector<catData*> all = allRows<catData>();
    const auto* table = TableWrapper<catData>::Instance;
    auto& player = records().PlayerData();
    const catData* top = table ? table->GetData(player.CurrentMaxLv) : nullptr;

    std::vector<const catData*> candidates;
    if (top) {
        const bool adCatForGold = records().PlayerInfoData().IsShowFreeCat;
        for (const catData* c : all) {
            // The limit comes from the row of the player's highest level, not from the candidate.
            // That row also names the level sold for an advertisement, which is left out unless
            // IsShowFreeCat is set.
            if (c->Lv <= top->UnlockGoldPurchaseLv && (adCatForGold || c->Lv != top->AdCatLv)) {
                candidates.push_back(c);
            }
        }
        // Highest level first, so the cut below keeps the top levels and k = 0 is the highest.
        // Equal levels keep their table order.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const catData* a, const catData* b) { return a->Lv > b->Lv; });
        // A negative limit counts as 0, which leaves no candidates and so yields the first row.
        const size_t limit = static_cast<size_t>(std::max(0, GameConfigData::oneClickBuyLimit));
        if (candidates.size() > limit) candidates.resize(limit);
    }

    // Gives each ID up to the row count a purchase slot, starting at 0, and never shortens the
    // list. The longer list is not stored here; it goes out with the next save of the player
    // record.
    if (player.ShopBuyNumList.size() < all.size()) player.ShopBuyNumList.resize(all.size(), 0);

    struct Weighted {
        const catData* row;
        BigGold weight;
    };
    std::vector<Weighted> weighted;
    for (size_t k = 0; k < candidates.size(); ++k) {
        const catData* c = candidates[k];
        // A skipped cat still uses up its k, so the powers of the cats after it do not shift.
        if (c->ID < 1 || static_cast<size_t>(c->ID) > player.ShopBuyNumList.size()) continue;
        BigGold price;
        try {
            price = getCatPrice(*c);
        } catch (const std::domain_error& e) {
            // Its price grew past what a double holds: only this cat cannot be offered.
            engine::Log::warningf("one-click offer: cat {} has no price ({})", c->ID, e.what());
            continue;
        }
        mpz_class twoToK;
        // The power is built as a GMP integer, so it stays exact however long the list is. Prices
        // 900, 500 and 200 give weights 900, 1000 and 800: the 500 cat is dropped and one of the
        // other two is drawn.
        mpz_ui_pow_ui(twoToK.get_mpz_t(), 2, k);
        weighted.push_back({c, price * BigGold(std::move(twoToK))});
    }
    const catData* first = all.empty() ? nullptr : all.front();
    if (weighted.empty()) return first;

    BigGold largest(0);
    for (const auto& w : weighted) largest = std::max(largest, w.weight);
    // Every cat tied for the largest weight goes. A lone candidate is its own largest, so it is
    // removed too and the first row is returned.
    std::erase_if(weighted, [&](const Weighted& w) { return w.weight == largest; });
    if (weighted.empty()) return first;
    // The weights only decided which cats were dropped; here each remaining one has the same
    // chance.
    return weighted[static_cast<size_t>(
                        GameRandom::Range(0, static_cast<int32_t>(weighted.size())))]
        .row;
}

int32_t Global::GetFreeCatLevel(int32_t curLevel) {
    freeCatData* row = nullptr;
    for (freeCatData* r : allRows<freeCatData>()) {
        if (r->Lv == curLevel) {
            row = r;
            break;
        }
    }
    // A level with no row, or a row with no choices, gives a level 1 cat.
    if (!row || row->Randoms.empty()) return 1;
    std::vector<freeCatData::randoms*> items;
    // Pointers, not copies: weightedDraw writes the ranges into the table's own entries.
    for (auto& r : row->Randoms) items.push_back(&r);
    const int i = weightedDraw(items, [](const freeCatData::randoms& r) { return r.RandWeight; });
    return i < 0 ? 1 : items[static_cast<size_t>(i)]->RandLv;
}

const airdropData* Global::GetAirdropData() {
    std::vector<airdropData*> items = allRows<airdropData>();
    if (items.empty()) return nullptr;
    const int i = weightedDraw(items, [](const airdropData& r) { return r.weight; });
    return items[static_cast<size_t>(i < 0 ? 0 : i)];
}

// ---- money --------------------------------------------------------------------------------------

void Global::AddGold(std::string_view text) {
    const BigGold amount = BigGold::parse(text);
    auto& player = records().PlayerData();
    // Change, store, then notify: the save and the listeners of countersChanged must both see the
    // new balance. The other gold and diamond methods keep the same order.
    player.setCurGold(player.CurGold() + amount);
    storePlayerData();
    refreshCounters();
}

void Global::ReduceGold(std::string_view text) {
    const BigGold amount = BigGold::parse(text);
    auto& player = records().PlayerData();
    player.setCurGold(player.CurGold() - amount);
    storePlayerData();
    refreshCounters();
}

void Global::AddDiamond(int32_t n) {
    records().PlayerData().CurDiamond += n;
    storePlayerData();
    refreshCounters();
}

void Global::ReduceDiamond(int32_t n) {
    auto& player = records().PlayerData();
    player.CurDiamond -= n;
    // Diamonds stop at zero: taking 50 from 30 leaves 0, not -20.
    if (player.CurDiamond < 0) player.CurDiamond = 0;
    storePlayerData();
    refreshCounters();
}

// ---- texts --------------------------------------------------------------------------------------

std::string Global::SetCurrencyShow(const BigGold& value) {
    return cats::gold::currencyText(value);
}

std::string Global::SetCurrencyShow(std::string_view decimalText) {
    return cats::gold::currencyText(BigGold::parse(decimalText));
}

// A countdown that overshoots its end by a frame shows zero, not "00:00:0-1".
std::string Global::ShowTimeBySecond(double seconds) {
    const int32_t s = std::max(0, toInt32(seconds));
    // Fractions are dropped, so 3725.9 shows "01:02:05". Hours do not roll over into days: 90000
    // seconds show "25:00:00".
    return twoDigits(s / 3600) + ":" + twoDigits((s % 3600) / 60) + ":" + twoDigits(s % 60);
}

std::string Global::ShowTimeBySecond1(double seconds) {
    // Just the seconds within the minute, without a leading zero: 125 gives "5".
    return std::to_string(std::max(0, toInt32(seconds)) % 60);
}

std::string Global::GetString(int32_t id) {
    return cats::text::GetString(id);
}
std::string Global::GetTipString(int32_t id) {
    return cats::text::GetTipString(id);
}
std::string Global::GetNoticString(int32_t id) {
    return cats::text::GetNoticString(id);
}

// ---- ids, map levels, worship, files ------------------------------------------------------------

int64_t Global::GenerateId() {
    // A random (version 4) identifier in its standard byte order; the first 8 bytes, read little
    // endian, are the id. Its own generator: the game's one is seeded from the clock and would
    // repeat ids across two starts at the same time of day.
    static std::mt19937_64 gen = [] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }();
    uint8_t bytes[16];
    for (int i = 0; i < 16; i += 8) {
        const uint64_t v = gen();
        // Bytes are taken out by shifting, so their order does not depend on the machine.
        for (int b = 0; b < 8; ++b) bytes[i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    uint64_t id = 0;
    // Starts at byte 7 so that byte 0 ends up lowest. The version digit therefore sits in bits 52
    // to 55 of each id, while the top byte is fully random, so an id can be negative.
    for (int b = 7; b >= 0; --b) id = (id << 8) | bytes[b];
    return static_cast<int64_t>(id);
}

int32_t Global::GetMapId() {
    const auto& maps = records().PlayMapInfoData().mapList;
    if (maps.empty()) return 1;
    int32_t m = maps.front().m_Id;
    for (const auto& entry : maps) m = std::max(m, entry.m_Id);
    // One more than the highest id in the list, which need not be sorted: 12 gives 13. From 3000
    // on the highest id itself is returned, so the number stops growing.
    return m < 3000 ? m + 1 : m;
}

const worshipData* Global::GetWorshipData(int32_t catid) {
    for (const worshipData* row : allRows<worshipData>()) {
        if (row->CatID == catid) return row;
    }
    return nullptr;
}

bool Global::SaveFile(const std::string& path, std::string_view bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A bare file name, or a file directly under the root, has no directory to create.
    if (const auto slash = path.rfind('/'); slash != std::string::npos && slash > 0) {
        fs::create_directories(path.substr(0, slash), ec);
        if (ec) {
            engine::Log::error(path + " write failed : " + ec.message());
            return false;
        }
    }
    // Through a temporary beside it, so a crash leaves the old file or the new one.
    const std::string tmp = path + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushed before the test so that a write still in the buffer, on a full disk for example,
        // fails here and not unnoticed in the destructor. The enclosing block then closes the file
        // before it is renamed.
        out.flush();
        if (!out) {
            engine::Log::error(path + " write failed : " + std::generic_category().message(errno));
            fs::remove(tmp, ec);
            return false;
        }
    }
    // The temporary is in the same directory, hence normally on the same file system, where a
    // rename can replace the old file in one step.
    fs::rename(tmp, path, ec);
    if (ec) {
        // Logged before the removal, which reuses ec and would overwrite the reason.
        engine::Log::error(path + " write failed : " + ec.message());
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

bool Global::SaveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The length is passed explicitly, so zero bytes in the data are kept.
    return SaveFile(path,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// ---- day change ---------------------------------------------------------------------------------

int64_t Global::Now() {
    return engine::clock().unixSeconds();
}
engine::LocalDateTime Global::DateTimeFromUnixTime(int64_t seconds) {
    return engine::clock().toLocal(seconds);
}
int32_t Global::getDiffDay(int64_t time1, int64_t time2) {
    return Player::DayRollover::diffDays(time1, time2);
}
void Global::CheckDiffDay() {
    Player::DayRollover::CheckDiffDay(Now());
}
void Global::PlayInfoRelivetime() {
    Player::DayRollover::PlayInfoRelivetime(Now());
}
void Global::ResetTaskState() {
    Player::DayRollover::ResetTaskState();
}
void Global::ResetCatBoxShowTime() {
    Player::DayRollover::ResetCatBoxShowTime();
}
void Global::resetLocalProgress() {
    Player::DayRollover::resetLocalProgress();
}

void Global::SaveDataAndRefreshUI(bool IsNeedRefreshCat) {
    storePlayerData();
    JsonHelper::Save(CacheKey::PlayerInfoData, records().PlayerInfoData());
    const GameHooks& hooks = GameHooks::instance();
    // Both records are stored before the board is rebuilt. The rebuild needs the caller's request,
    // an existing main screen and an installed hook; otherwise this only saves.
    if (IsNeedRefreshCat && hooks.mainScreenExists() && hooks.rebuildBoard) hooks.rebuildBoard();
}

// ---- tasks --------------------------------------------------------------------------------------

void Global::SetTaskState(int32_t TargetType) {
    Player::TaskProgress::SetTaskState(TargetType);
}
void Global::SetAchievementState(int32_t TotalMergeLv) {
    Player::TaskProgress::SetAchievementState(TotalMergeLv);
}

// ---- server messages and the offline report -----------------------------------------------------

void Global::PlayerInfo() {
    // With no sender installed the request is dropped, not queued. UpdateTask and SaveInfo work
    // the same way.
    if (auto& send = GameHooks::instance().sendPlayInfo) send();
}
void Global::UpdateTask() {
    if (auto& send = GameHooks::instance().sendTaskList) send();
}
void Global::SaveInfo() {
    if (auto& send = GameHooks::instance().sendSaveInfo) send();
}

void Global::OfflineProfit() {
    auto& player = records().PlayerData();
    // With no cats on record nothing is sent, and the list from an earlier report stays as it was.
    if (player.CatAllDataList.empty()) return;
    auto& offline = records().OfflineProfitData();
    // Cleared first so that repeated reports do not pile up. Each cat adds its id, so two of the
    // same kind appear twice.
    offline.m_CatList.clear();
    for (const auto& c : player.CatAllDataList) offline.m_CatList.push_back(c.CatId);
    // The list in the offline record is rebuilt even when no sender is installed. m_Time is sent
    // as it stands in that record and is not updated here.
    if (auto& send = GameHooks::instance().sendOfflineProfit) {
        send(player.worshipCatid, offline.m_CatList, offline.m_Time);
    }
}
