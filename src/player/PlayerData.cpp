/*
 * Computes income, card levels and price reductions from the player's records and the tables, and
 * builds the main record from the server's JSON. PlayerData and PlayerInfoData depend on each
 * other through PlayerRecords: the income factor asks the derived record for card values, which
 * that record builds from the card ids in the main one. Gold exists both as decimal text and as a
 * number, and the text wins when it is readable. The server constructor reports bad input by
 * throwing.
 */
#include "src/player/PlayerData.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "src/base/GameText.h"
#include "src/base/GoldMath.h"
#include "src/player/PlayerRecords.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"

namespace Player {
namespace {

constexpr int32_t kIncomeCard = 1;
constexpr int32_t kPriceReductionCard = 2;

// The card rows of one type up to the largest owned id, in table order.
std::vector<double> cardValues(const std::vector<int32_t>& owned, int32_t type, double divisor) {
    std::vector<double> out;
    if (owned.empty()) return out;
    const int32_t maxId = *std::max_element(owned.begin(), owned.end());
    const auto* table = TableWrapper<functionCardData>::Instance;
    if (!table) return out;
    for (const auto& [id, row] : table->GetDictionary()) {
        // The largest owned id unlocks every row of its type up to it: owning only id 3 also
        // yields rows 1 and 2 if they have that type.
        if (row.Type == type && row.ID <= maxId) out.push_back(row.Value / divisor);
    }
    return out;
}

// One above the level of the highest owned card, so a card with Lv 4 gives 5. No cards, no table
// or an unknown id gives 1.
int32_t cardLevel(const std::vector<int32_t>& owned) {
    if (owned.empty()) return 1;
    const int32_t maxId = *std::max_element(owned.begin(), owned.end());
    const auto* table = TableWrapper<functionCardData>::Instance;
    const functionCardData* row = table ? table->GetData(maxId) : nullptr;
    return row ? row->Lv + 1 : 1;
}

}  // namespace

// ---- board records ------------------------------------------------------------------------------

int64_t CatAllData::ProduceGoldPreSecond() const {
    // Zero doubles as "not looked up yet". An unknown cat leaves it at zero, so a later call tries
    // the table again.
    if (m_ProduceGoldPreSecond == 0) {
        const auto* table = TableWrapper<catData>::Instance;
        const catData* row = table ? table->GetData(CatId) : nullptr;
        if (!row) return 0;
        m_ProduceGoldPreSecond = row->ProduceGoldPreSecond;
    }
    return m_ProduceGoldPreSecond;
}

// ---- main record --------------------------------------------------------------------------------

BigGold PlayerData::CurGold() const {
    if (!CurGoldString.empty()) {
        BigGold g;
        // A hand-edited record may hold anything; the held value stands in for bad text.
        if (g.assign(CurGoldString)) return g;
    }
    return curGold_;
}

// Both forms are set together; changing only the number would have no effect while the old text is
// still readable.
void PlayerData::setCurGold(const BigGold& v) {
    curGold_ = v;
    CurGoldString = v.toString();
}

int64_t PlayerData::Profit() const {
    int64_t sum = 0;
    for (const CatAllData& c : CatAllDataList) {
        // Closed boxes earn nothing until they are opened.
        if (!c.IsBox) sum += c.ProduceGoldPreSecond();
    }
    return sum;
}

double PlayerData::ProfitPersent() const {
    double p = static_cast<double>(AirdropGain + 1.0f);
    const auto& list = PlayerRecords::instance().PlayerInfoData().ProfitPersentList();
    // Only the best card counts, not the sum: a gain of 0.5 with cards 0.1 and 0.2 gives 1.7. The
    // cards come from the main record held by PlayerRecords, even when this object is a different
    // one.
    if (!list.empty()) p += *std::max_element(list.begin(), list.end());
    return p;
}

std::string PlayerData::FinalProfitOneSec() const {
    // The speed-up multiplies as a whole number, of any size a server may send.
    const double speed = std::isfinite(ProfitSpeedUp) ? std::trunc(ProfitSpeedUp) : 0.0;
    // With a profit of 100 and a speed-up of 2.9 the base is 100 * 2 = 200, which ProfitPersent
    // then scales. A speed-up below 1 makes the base zero. Infinity and NaN were replaced by 0
    // above because GMP cannot convert them.
    const BigGold base = BigGold(Profit()) * BigGold(mpz_class(speed));
    return cats::gold::Scale(base, ProfitPersent()).toString();
}

// Fifteen significant digits, the usual default for a double: 1.1 × 100 shows as 110, not as
// the 110.00000000000001 that the shortest exact form would print.
static std::string percentText(double v) {
    return fmt::format("{:.15g}", v * 100) + "%";
}

std::string PlayerData::ProfitPersentString() const {
    return cats::text::GetString(40036) + percentText(ProfitPersent());
}

std::string PlayerData::ProfitSpeedUpString() const {
    return cats::text::GetString(40037) + percentText(ProfitSpeedUp);
}

int32_t PlayerData::CurrentincomeLv() const {
    return cardLevel(ProfitPersentIdList);
}
int32_t PlayerData::CurrentPriceReductionLv() const {
    return cardLevel(PriceReductionIdList);
}

// Writes the effective gold, so the number agrees with CurGoldString whenever that text is
// readable.
engine::json::Document CurGoldToJson(const PlayerData& p) {
    return engine::json::rawInteger(p.CurGold().toString());
}

void CurGoldFromJson(const engine::json::Document& d, PlayerData& p) {
    auto text = engine::json::integerText(d);
    if (!text) throw engine::json::FieldError::expected("integer", d);
    // Fills only the number; CurGold still prefers the text if the record has one.
    p.curGold_ = BigGold::parse(*text);
}

// ---- derived record -----------------------------------------------------------------------------

const std::vector<double>& PlayerInfoData::ProfitPersentList() {
    const auto& owned = PlayerRecords::instance().PlayerData().ProfitPersentIdList;
    // The list is kept while its size equals the number of owned ids. One that came out empty
    // because the table was not there fails this test as long as cards are owned, so it is built
    // again.
    if (!profitPersentList_ || profitPersentList_->size() != owned.size()) {
        profitPersentList_ = cardValues(owned, kIncomeCard, 100.0);
    }
    return *profitPersentList_;
}

const std::vector<double>& PlayerInfoData::PriceReductionList() {
    const auto& owned = PlayerRecords::instance().PlayerData().PriceReductionIdList;
    if (!priceReductionList_ || priceReductionList_->size() != owned.size()) {
        // Divisor 1 keeps the values as percentages, unlike the fractions of the income cards.
        priceReductionList_ = cardValues(owned, kPriceReductionCard, 1.0);
    }
    return *priceReductionList_;
}

double PlayerInfoData::CurrentPriceReduction() {
    // A value set by hand overrides the cards until it is set back to 0; otherwise the largest
    // card value applies.
    if (currentPriceReduction_ != 0.0) return currentPriceReduction_;
    const auto& list = PriceReductionList();
    return list.empty() ? 0.0 : *std::max_element(list.begin(), list.end());
}

}  // namespace Player

// ---- from the server ----------------------------------------------------------------------------

namespace Player {
namespace {

using engine::json::Document;

// The result refers into the given document and must not outlive it. The owner name serves only
// the error text.
const Document& need(const Document& obj, const char* owner, const char* key) {
    if (!obj.is_object()) {
        throw engine::JsonError(
            fmt::format("{}: expected an object, got {}", owner, engine::json::kindName(obj)));
    }
    auto it = obj.find(key);
    if (it == obj.end()) throw engine::JsonError(fmt::format("{}: missing key '{}'", owner, key));
    return *it;
}

template <class T>
T read(const Document& obj, const char* owner, const char* key) {
    const Document& v = need(obj, owner, key);
    try {
        // Null is refused here for every type, so it cannot pass for a default value.
        if (v.is_null()) throw engine::JsonError("got null");
        return engine::json::fromDocument<T>(v);
    } catch (const engine::JsonError& e) {
        // Rethrown with the owner and key in front, so the message tells which field failed.
        throw engine::JsonError(fmt::format("{}: key '{}': {}", owner, key, e.what()));
    }
}

const Document& array(const Document& obj, const char* owner, const char* key) {
    const Document& v = need(obj, owner, key);
    if (!v.is_array()) {
        throw engine::JsonError(fmt::format("{}: key '{}': expected array, got {}", owner, key,
                                            engine::json::kindName(v)));
    }
    return v;
}

}  // namespace

// Members are filled in the order read, and the first bad key throws, so no half-filled object
// reaches the caller. Only the number form of the gold stays at its default; CurGold reads the
// checked text instead.
PlayerData::PlayerData(const Document& j) {
    constexpr const char* o = "allInfo";
    Gid = read<int64_t>(j, o, "gid");
    Name = read<std::string>(j, o, "name");
    m_Level = read<int32_t>(j, o, "Level");
    Exp = read<int64_t>(j, o, "Exp");
    CurGoldString = read<std::string>(j, o, "gold");
    if (!BigGold::isDecimal(CurGoldString)) {
        throw engine::JsonError(
            fmt::format("allInfo: key 'gold': \"{}\" is not a decimal integer", CurGoldString));
    }
    CurDiamond = read<int64_t>(j, o, "diamond");
    ProfitPersentIdList = read<std::vector<int32_t>>(j, o, "ProfitPersentList");
    PriceReductionIdList = read<std::vector<int32_t>>(j, o, "PriceReductionList");
    curCatid_ = read<int32_t>(j, o, "CurCatid");
    for (const Document& item : array(j, o, "AirdropCatIdList")) {
        AirdropCat a;
        a.CatId = read<int32_t>(item, "AirdropCatIdList item", "CatId");
        a.BoxType = read<int32_t>(item, "AirdropCatIdList item", "BoxType");
        AirdropCatIdList.push_back(a);
    }
    for (const Document& item : array(j, o, "CatAllDataList")) {
        constexpr const char* io = "CatAllDataList item";
        CatAllData c;
        const std::string guid = read<std::string>(item, io, "Guid");
        try {
            // stoll alone would accept "12abc" as 12, so the whole text is checked first. A number
            // too large for 64 bits throws out_of_range, which is also a logic_error and gets the
            // same message.
            if (!BigGold::isDecimal(guid)) throw std::invalid_argument(guid);
            c.Guid = std::stoll(guid);
        } catch (const std::logic_error&) {
            throw engine::JsonError(
                fmt::format("{}: key 'Guid': \"{}\" is not a 64-bit integer", io, guid));
        }
        c.Index = read<int32_t>(item, io, "Index");
        // The one optional key: without it the cat keeps id 0.
        if (item.contains("CatId")) c.CatId = read<int32_t>(item, io, "CatId");
        CatAllDataList.push_back(c);
    }
    SpeedUpAllTime = read<int64_t>(j, o, "SpeedUpAllTime");
    SaveTime = read<int64_t>(j, o, "SaveTime");
    AirdropGain = read<float>(j, o, "ProfitPersent");
    ProfitSpeedUp = read<double>(j, o, "ProfitSpeedUp");
    CurrentMaxLv = read<int32_t>(j, o, "CurrentMaxLv");
    ShopBuyNumList = read<std::vector<int32_t>>(j, o, "ShopBuyNumList");
    taskrftime = read<int64_t>(j, o, "taskrftime");
    guide = read<int32_t>(j, o, "guide");
    iscreate = read<int32_t>(j, o, "iscreate");
    worshipCatid = read<int32_t>(j, o, "worshipCatid");
    AutoAllTime = read<int64_t>(j, o, "autotime");
    FinishAutoTime = read<int64_t>(j, o, "finishAutoTime");
    // Comes last because it changes shared configuration: a record that fails to parse leaves the
    // old maximum in place.
    GameConfigData::currentMaxLv = CurrentMaxLv;
}

}  // namespace Player
