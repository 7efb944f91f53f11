// Sections: design limits, gold sums, field reader, record checks.

#include "server/Records.h"

#include <gmpxx.h>
#include <cmath>
#include <stdexcept>

#include "engine/json/Utf8.h"
#include "server/Errors.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/configData.h"
#include "src/tables/dailyCheckInData.h"
#include "src/tables/mapsData.h"
#include "src/tables/missionAndAchievementData.h"
#include "src/tables/playerData.h"
#include "src/tables/spinData.h"

namespace catsrv {

// ---- design limits ------------------------------------------------------------------------------

GameLimits GameLimits::FromTables() {
    // Collects ids and limits table by table, so that the checks below need only this struct and
    // no table.
    GameLimits lim;
    // Turns a table that was never loaded into a SetupError with its name, before the null pointer
    // can be used.
    auto need = [](auto* table, const char* name) {
        if (!table) throw SetupError(std::string("design table ") + name + " is not loaded");
        return table;
    };
    auto* cats = need(TableWrapper<catData>::Instance, "cat");
    for (const auto& [id, row] : cats->GetDictionary()) {
        lim.catIds.insert(id);
        // The id becomes a vector index, so the bound keeps one odd row from forcing a huge
        // allocation; such an id still counts as a cat in catIds. With ids 1 and 3 the vector
        // grows to 4 entries, and entries 0 and 2 stay 0.
        if (id >= 0 && id < 100000) {
            if (lim.goldPerSecond.size() <= static_cast<size_t>(id))
                lim.goldPerSecond.resize(id + 1);
            lim.goldPerSecond[id] = row.ProduceGoldPreSecond;
        }
    }
    for (const auto& [id, row] : need(TableWrapper<mapsData>::Instance, "maps")->GetDictionary())
        lim.mapIds.insert(id);
    for (const auto& [id, row] :
         need(TableWrapper<missionAndAchievementData>::Instance, "missionAndAchievement")
             ->GetDictionary())
        lim.taskIds.insert(id);
    // Starts at 0, not at the default of 12, so that the table alone decides, also when its
    // largest board is smaller than 12. A table without rows leaves 0, and CheckBoard then refuses
    // every board that holds an entry.
    lim.boardCells = 0;
    for (const auto& [id, row] :
         need(TableWrapper<playerData>::Instance, "player")->GetDictionary()) {
        lim.boardCells = std::max(lim.boardCells, row.SpaceNum);
        lim.maxPlayerLevel = std::max(lim.maxPlayerLevel, row.Lv);
    }
    auto* config = need(TableWrapper<configData>::Instance, "config");
    // Row 0 is preferred, else the first row the dictionary yields. With no row at all the
    // defaults of GameLimits stay: 28800 seconds, 3 free spins, a price of 10.
    const configData* c = config->GetData(0);
    if (!c && !config->GetDictionary().empty()) c = &config->GetDictionary().begin()->second;
    if (c) {
        lim.offlineCapSeconds = static_cast<int64_t>(c->offlineTime);
        lim.freeSpinsPerDay = c->spinNumber;
        lim.spinPrice = c->spinPrice;
    }
    for (const auto& [id, row] : need(TableWrapper<spinData>::Instance, "spin")->GetDictionary())
        lim.spinWeights.emplace_back(id, row.Weight);
    for (const auto& [id, row] :
         need(TableWrapper<dailyCheckInData>::Instance, "dailyCheckIn")->GetDictionary())
        lim.signInDays.push_back(id);
    // An empty list of days or spin rows stops the setup here, so code that uses these limits can
    // count on at least one entry in both.
    if (lim.signInDays.empty()) throw SetupError("design table dailyCheckIn has no rows");
    if (lim.spinWeights.empty()) throw SetupError("design table spin has no rows");
    return lim;
}

// ---- gold sums ----------------------------------------------------------------------------------

bool ValidGold(std::string_view s) {
    // The length is tested before the scan, so an overlong text costs nothing. Leading zeros pass:
    // "007" is valid gold.
    if (s.empty() || s.size() > 4000) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string AddGold(const std::string& a, const std::string& b) {
    // An empty text counts as 0, so "" and "25" give "25". Other text has to be decimal already,
    // since mpz_class throws std::invalid_argument on what it cannot parse.
    mpz_class x(a.empty() ? "0" : a, 10), y(b.empty() ? "0" : b, 10);
    return mpz_class(x + y).get_str();
}

std::string MulGold(const std::string& perSecond, int64_t seconds) {
    mpz_class x(perSecond.empty() ? "0" : perSecond, 10);
    mpz_class s;
    // Goes through the C call, which takes a long; the cast keeps the full value where long has 64
    // bits, as on 64-bit Linux. "15" for 60 seconds gives "900", and negative seconds give a text
    // with a minus sign, which ValidGold does not accept.
    mpz_set_si(s.get_mpz_t(), static_cast<long>(seconds));
    return mpz_class(x * s).get_str();
}

// ---- field reader -------------------------------------------------------------------------------

namespace {

// Reads fields of one record; the first failure sticks.
struct Reader {
    // Starts as Ok and changes once at most through Drop or Refuse. The list checks also overwrite
    // it with the result of a failed entry.
    Check result;
    // Borrowed, and to be set before the first read: Field follows it without a null test.
    const JsonData* obj = nullptr;

    bool ok() const { return result.verdict == Verdict::Ok; }
    void Drop(std::string why) {
        // A later failure is ignored, so the reason names the first thing that went wrong and not
        // something that followed from it.
        if (ok()) result = {Verdict::Drop, std::move(why)};
    }
    void Refuse(std::string why) {
        if (ok()) result = {Verdict::Refuse, std::move(why)};
    }

    const JsonData* Field(std::string_view key, bool required = true) {
        // Once something failed, each read yields nothing, and the typed readers turn that into 0
        // or an empty text. Callers can therefore read a whole record straight through and test
        // ok() once at the end.
        if (!ok()) return nullptr;
        JsonData* v = nullptr;
        // A key holding null is treated like an absent key. If it is required, that is a Refuse
        // and not a Drop, so the connection stays.
        if (!obj->TryGetValue(key, v) || !v || v->Type() == JsonType::None) {
            if (required) Refuse(std::string("\"") + std::string(key) + "\" missing");
            return nullptr;
        }
        return v;
    }
    // Accepts the two integer kinds and nothing else: a value parsed as a double fails even when
    // it is 3.0. On false, out is left unset, so it must not be read.
    static bool Whole(const JsonData* v, int64_t& out) {
        if (v->Type() == JsonType::Int)
            out = v->intValue();
        else if (v->Type() == JsonType::Long)
            out = v->longValue();
        else
            return false;
        return true;
    }
    int64_t Long(std::string_view key, int64_t lo, int64_t hi) {
        const JsonData* v = Field(key);
        if (!v) return 0;
        int64_t x;
        // The wrong kind drops the connection, while a whole number outside [lo, hi] merely
        // refuses the record; the other readers split their failures the same way.
        if (!Whole(v, x)) {
            Drop(std::string("\"") + std::string(key) + "\" is not a whole number");
            return 0;
        }
        if (x < lo || x > hi) {
            Refuse(std::string("\"") + std::string(key) + "\" out of range: " + std::to_string(x));
            return 0;
        }
        return x;
    }
    int32_t Int(std::string_view key, int64_t lo = INT32_MIN, int64_t hi = INT32_MAX) {
        // The bounds are cut to the 32-bit range before Long tests them, which makes the cast
        // lossless. With default bounds 3000000000 is refused as out of range instead of wrapping
        // to a negative number.
        return static_cast<int32_t>(
            Long(key, std::max<int64_t>(lo, INT32_MIN), std::min<int64_t>(hi, INT32_MAX)));
    }
    double Double(std::string_view key, double lo, double hi) {
        const JsonData* v = Field(key);
        if (!v) return 0;
        double d;
        int64_t x;
        // Whole numbers are taken too, because a factor of 2 may arrive as an integer; it becomes
        // 2.0.
        if (v->Type() == JsonType::Double)
            d = v->doubleValue();
        else if (Whole(v, x))
            d = static_cast<double>(x);
        else {
            Drop(std::string("\"") + std::string(key) + "\" is not a number");
            return 0;
        }
        // NaN compares false with both bounds and would slip through them, hence the separate test
        // for a finite value.
        if (!std::isfinite(d) || d < lo || d > hi) {
            Refuse(std::string("\"") + std::string(key) + "\" out of range");
            return 0;
        }
        return d;
    }
    std::string Text(std::string_view key, size_t maxLen, bool required = true) {
        const JsonData* v = Field(key, required);
        if (!v) return {};
        if (v->Type() != JsonType::String) {
            Drop(std::string("\"") + std::string(key) + "\" is not a text");
            return {};
        }
        // Counts bytes, not characters, so a text in a multi-byte script reaches the limit with
        // fewer characters.
        if (v->stringValue().size() > maxLen) {
            Refuse(std::string("\"") + std::string(key) + "\" too long");
            return {};
        }
        return v->stringValue();
    }
    const JsonData* List(std::string_view key, size_t maxLen) {
        const JsonData* v = Field(key);
        if (!v) return nullptr;
        if (!v->isArray()) {
            Drop(std::string("\"") + std::string(key) + "\" is not a list");
            return nullptr;
        }
        // Tested before a caller walks the elements, so an oversized list is turned away without
        // looking at its entries.
        if (static_cast<size_t>(v->Count()) > maxLen) {
            Refuse(std::string("\"") + std::string(key) + "\" has " + std::to_string(v->Count()) +
                   " entries, at most " + std::to_string(maxLen) + " allowed");
            return nullptr;
        }
        return v;
    }
    // A list of whole numbers in [lo, hi].
    Tree IntList(std::string_view key, size_t maxLen, int64_t lo, int64_t hi) {
        // The result is never null, but after a failure it is empty or holds just the entries
        // before the bad one. It counts only while ok() holds.
        Tree out = NewArray();
        const JsonData* v = List(key, maxLen);
        if (!v) return out;
        for (const JsonData* e : v->Elements()) {
            int64_t x;
            if (!e || !Whole(e, x)) {
                Drop(std::string("\"") + std::string(key) +
                     "\" holds a value that is not a whole number");
                break;
            }
            if (x < lo || x > hi) {
                Refuse(std::string("\"") + std::string(key) + "\" holds " + std::to_string(x));
                break;
            }
            // Fits because the callers pass 0 and INT32_MAX as bounds; wider bounds would make
            // this cast lose bits.
            out->Add(static_cast<int32_t>(x));
        }
        return out;
    }
};

// ---- record checks ------------------------------------------------------------------------------

bool IsRecord(const JsonData* v) {
    return v && v->isObject();
}

bool IsCat(const GameLimits& lim, int64_t id) {
    // Callers pass ids read through Reader::Int, so narrowing to the key type of the set changes
    // nothing.
    return lim.catIds.count(static_cast<int32_t>(id)) > 0;
}

// The player line: who, level, purses, the bought bonuses and the cat on show.
void CheckPlayerLine(Reader& r, const GameLimits& lim, JsonData& t) {
    // Values are copied into t even after a failure, as 0 or empty. That does no harm, since
    // CheckAllInfo throws t away unless the reader is still ok at the end.
    t.Set("gid", r.Long("gid", INT64_MIN, INT64_MAX));
    // The name is optional: when absent or null, the key is left out of the stored record and not
    // stored as an empty text.
    if (r.Field("name", false)) {
        // A name is shown to every player in the rank lists: text that is not UTF-8 is no name.
        std::string name = r.Text("name", kMaxNameBytes, false);
        if (!engine::json::isValidUtf8(name)) r.Refuse("\"name\" is not UTF-8 text");
        t.Set("name", name);
    }
    t.Set("Level", r.Int("Level", 0, lim.maxPlayerLevel));
    t.Set("Exp", r.Long("Exp", 0, INT64_MAX));
    std::string gold = r.Text("gold", 4000);
    // The text may be up to 4000 bytes long here, so the reason quotes its first 40 and stays
    // short.
    if (r.ok() && !ValidGold(gold))
        r.Refuse("\"gold\" is not a non-negative decimal number: " + gold.substr(0, 40));
    t.Set("gold", gold);
    t.Set("diamond", r.Long("diamond", 0, INT64_MAX));
    t.Set("ProfitPersentList", r.IntList("ProfitPersentList", 64, 0, INT32_MAX));
    t.Set("PriceReductionList", r.IntList("PriceReductionList", 64, 0, INT32_MAX));
    // 0 passes without a lookup; any other value, negative ones included, has to be in the cat
    // table.
    int32_t cur = r.Int("CurCatid");
    if (r.ok() && cur != 0 && !IsCat(lim, cur))
        r.Refuse("\"CurCatid\" " + std::to_string(cur) + " is not a cat");
    t.Set("CurCatid", cur);
}

// The boxes waiting for a free cell.
Tree CheckAirdrops(Reader& r, const GameLimits& lim) {
    Tree drops = NewArray();
    if (const JsonData* list = r.List("AirdropCatIdList", 100)) {
        for (const JsonData* e : list->Elements()) {
            if (!IsRecord(e)) {
                r.Drop("an entry of \"AirdropCatIdList\" is not a record");
                break;
            }
            // Each entry gets its own reader, because a reader reads from one object. A failed
            // entry hands its verdict to the outer reader, which is certainly still ok at that
            // point: List returns null after an earlier failure, and the loop ends at the first
            // bad entry.
            Reader er;
            er.obj = e;
            int32_t cat = er.Int("CatId");
            int32_t box = er.Int("BoxType", 0, 2);
            if (er.ok() && !IsCat(lim, cat))
                er.Refuse("box cat " + std::to_string(cat) + " is not a cat");
            if (!er.ok()) {
                r.result = er.result;
                break;
            }
            Tree d = NewObject();
            d->Set("CatId", cat);
            d->Set("BoxType", box);
            drops->Add(std::move(d));
        }
    }
    return drops;
}

// The board: one cat at most per cell, each known by a decimal id.
Tree CheckBoard(Reader& r, const GameLimits& lim) {
    Tree cats = NewArray();
    // Every entry needs a cell of its own, so a list longer than the largest board can never be
    // right and is refused at once.
    if (const JsonData* list = r.List("CatAllDataList", static_cast<size_t>(lim.boardCells))) {
        std::set<int32_t> cells;
        for (const JsonData* e : list->Elements()) {
            if (!IsRecord(e)) {
                r.Drop("an entry of \"CatAllDataList\" is not a record");
                break;
            }
            Reader er;
            er.obj = e;
            std::string guid = er.Text("Guid", 24);
            int32_t index = er.Int("Index", 0, lim.boardCells - 1);
            // An entry may lack a cat. Presence is asked first with an optional read, since Int
            // would refuse the record for a missing key; a null CatId counts as absent too.
            bool hasCat = er.Field("CatId", false) != nullptr;
            int32_t cat = hasCat ? er.Int("CatId") : 0;
            if (er.ok()) {
                // Counts the digits after an optional minus sign. "-42" has size 3 and 2 digits,
                // so the loop starts at index 1; "-" and the empty text have 0 digits and fail. 19
                // digits is the length of INT64_MAX.
                size_t digits = guid.size() - (guid.size() > 0 && guid[0] == '-' ? 1 : 0);
                bool numeric = digits > 0 && digits <= 19;
                for (size_t i = guid.size() - digits; i < guid.size() && numeric; ++i)
                    numeric = guid[i] >= '0' && guid[i] <= '9';
                if (!numeric)
                    er.Refuse("cat \"Guid\" is not a decimal id");
                else if (hasCat && !IsCat(lim, cat))
                    er.Refuse("cat id " + std::to_string(cat) + " is not in the cat table");
                else if (!cells.insert(index).second)
                    er.Refuse("two cats in cell " + std::to_string(index));
            }
            if (!er.ok()) {
                r.result = er.result;
                break;
            }
            Tree c = NewObject();
            c->Set("Guid", guid);
            c->Set("Index", index);
            // Mirrors the input: an entry that came without a cat is stored without the key, not
            // with a 0.
            if (hasCat) c->Set("CatId", cat);
            cats->Add(std::move(c));
        }
    }
    return cats;
}

// After the board: boosts and their times, progress, shop counts, tutorial and worship.
void CheckProgress(Reader& r, const GameLimits& lim, int64_t now, JsonData& t) {
    t.Set("SpeedUpAllTime", r.Long("SpeedUpAllTime", 0, INT64_MAX));
    // Read for its check alone. The client must send a whole number, but the value is thrown away
    // and the server's time is stored instead, so a client cannot choose its own save time.
    r.Long("SaveTime", INT64_MIN, INT64_MAX);
    t.Set("SaveTime", now);
    t.Set("ProfitPersent", r.Double("ProfitPersent", 0, 1e6));
    t.Set("ProfitSpeedUp", r.Double("ProfitSpeedUp", 0, 1e6));
    // As with CurCatid, 0 needs no table row; a negative value already fails the range.
    int32_t maxLv = r.Int("CurrentMaxLv", 0);
    if (r.ok() && maxLv != 0 && !IsCat(lim, maxLv))
        r.Refuse("\"CurrentMaxLv\" " + std::to_string(maxLv) + " is not a cat");
    t.Set("CurrentMaxLv", maxLv);
    // The list may hold one entry more than there are cats: with 40 cats, up to 41.
    t.Set("ShopBuyNumList", r.IntList("ShopBuyNumList", lim.catIds.size() + 1, 0, INT32_MAX));
    t.Set("taskrftime", r.Long("taskrftime", INT64_MIN, INT64_MAX));
    t.Set("guide", r.Int("guide"));
    t.Set("iscreate", r.Int("iscreate"));
    // Only positive values are looked up, so 0 and negative values are stored as they came, unlike
    // CurCatid, where a negative id is refused.
    int32_t worship = r.Int("worshipCatid");
    if (r.ok() && worship > 0 && !IsCat(lim, worship))
        r.Refuse("\"worshipCatid\" " + std::to_string(worship) + " is not a cat");
    t.Set("worshipCatid", worship);
    t.Set("autotime", r.Long("autotime", INT64_MIN, INT64_MAX));
    t.Set("finishAutoTime", r.Long("finishAutoTime", INT64_MIN, INT64_MAX));
}

}  // namespace

// All four stages share one reader, so a failure in an early stage turns the later ones into empty
// passes.
Check CheckAllInfo(const JsonData* in, const GameLimits& lim, int64_t now, Tree& out) {
    if (!IsRecord(in)) return {Verdict::Drop, "\"allInfo\" is not a record"};
    Reader r;
    r.obj = in;
    Tree t = NewObject();
    CheckPlayerLine(r, lim, *t);
    t->Set("AirdropCatIdList", CheckAirdrops(r, lim));
    t->Set("CatAllDataList", CheckBoard(r, lim));
    CheckProgress(r, lim, now, *t);
    // The single test for every stage above. out is assigned after it, so a failed check leaves
    // the caller's tree untouched.
    if (!r.ok()) return r.result;
    out = std::move(t);
    return {};
}

Check CheckTaskList(const JsonData* in, const GameLimits& lim, Tree& out) {
    if (!in || !in->isArray()) return {Verdict::Drop, "\"AchievementTaskList\" is not a list"};
    // Ids must be known and may not repeat, so a valid list cannot have more entries than the
    // table. An empty list is fine.
    if (static_cast<size_t>(in->Count()) > lim.taskIds.size())
        return {Verdict::Refuse, "task list longer than the task table"};
    Tree list = NewArray();
    std::set<int32_t> seen;
    for (const JsonData* e : in->Elements()) {
        if (!IsRecord(e)) return {Verdict::Drop, "a task is not a record"};
        Reader r;
        r.obj = e;
        int32_t id = r.Int("ID");
        // Progress, state and type are checked against fixed ranges, not against the row of the
        // task.
        int32_t n = r.Int("AccomplishNumber", 0);
        int32_t state = r.Int("State", 0, 10);
        int32_t type = r.Int("Type", 1, 2);
        if (r.ok() && !lim.taskIds.count(id))
            r.Refuse("task " + std::to_string(id) + " is not in the task table");
        // Runs after the table test, so seen holds known ids only; a second entry with the same id
        // refuses the whole list.
        if (r.ok() && !seen.insert(id).second)
            r.Refuse("task " + std::to_string(id) + " listed twice");
        if (!r.ok()) return r.result;
        Tree t = NewObject();
        t->Set("ID", id);
        t->Set("AccomplishNumber", n);
        t->Set("State", state);
        t->Set("Type", type);
        list->Add(std::move(t));
    }
    out = std::move(list);
    return {};
}

Check CheckPlayInfo(const JsonData* in, const GameLimits& lim, Tree& out) {
    if (!IsRecord(in)) return {Verdict::Drop, "\"playInfo\" is not a record"};
    JsonData* p = nullptr;
    // A missing "parkour" drops the connection, whereas a field missing inside it merely refuses
    // the record.
    if (!in->TryGetValue("parkour", p) || !IsRecord(p))
        return {Verdict::Drop, "\"parkour\" is not a record"};
    Reader r;
    r.obj = p;
    Tree rec = NewObject();
    Tree maps = NewArray();
    // The same ceiling as for tasks: each map may appear once, so the map table bounds the length.
    if (const JsonData* list = r.List("maplist", lim.mapIds.size())) {
        std::set<int32_t> seen;
        for (const JsonData* e : list->Elements()) {
            if (!IsRecord(e)) {
                r.Drop("a map entry is not a record");
                break;
            }
            Reader er;
            er.obj = e;
            int32_t id = er.Int("id");
            int32_t pf = er.Int("pf", 0, 1);
            if (er.ok() && !lim.mapIds.count(id))
                er.Refuse("map " + std::to_string(id) + " is not in the map table");
            if (er.ok() && !seen.insert(id).second)
                er.Refuse("map " + std::to_string(id) + " listed twice");
            if (!er.ok()) {
                r.result = er.result;
                break;
            }
            Tree m = NewObject();
            m->Set("id", id);
            m->Set("pf", pf);
            maps->Add(std::move(m));
        }
    }
    // After a bad entry this list is cut short, but the reader has failed by then and the test
    // before the return discards it.
    rec->Set("maplist", std::move(maps));
    rec->Set("maxmetre", r.Int("maxmetre", 0));
    // No range beyond 32 bits is set here, so negative counts pass, while maxmetre and the two
    // challenge fields must be 0 or more.
    rec->Set("freenum", r.Int("freenum"));
    rec->Set("relivenum", r.Int("relivenum"));
    rec->Set("relivetime", r.Long("relivetime", INT64_MIN, INT64_MAX));
    rec->Set("adNumber", r.Int("adNumber"));
    rec->Set("challengenLv", r.Int("challengenLv", 0));
    rec->Set("challengenCp", r.Int("challengenCp", 0));
    if (!r.ok()) return r.result;
    // Wraps the record again so that out has the nesting of the input; other keys next to
    // "parkour" are left behind.
    Tree wrap = NewObject();
    wrap->Set("parkour", std::move(rec));
    out = std::move(wrap);
    return {};
}

}  // namespace catsrv
