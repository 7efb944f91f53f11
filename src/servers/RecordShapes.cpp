/*
 * Translates the player's records between their C++ structs and the JSON objects exchanged with
 * the server. Each writer builds a new node tree and hands it to the caller, while the readers
 * pull named keys out of a received message and convert them one at a time. Lists pass through
 * shared helpers, so wrong shapes are caught in one place. The functions hold no state of their
 * own, but writing a full record stamps its save time and reading one also updates a global level
 * limit.
 */
#include "src/servers/RecordShapes.h"

#include <stdexcept>
#include <string>

#include "src/base/BigGold.h"
#include "src/tables/GameConfigData.h"

namespace cats::servers {

namespace {

// The array type is set before the loop, so an empty vector still yields a list and not an untyped
// node.
JsonPtr IntList(const std::vector<int32_t>& v) {
    JsonPtr list = JsonData::Create();
    list->setType(JsonType::Array);
    for (int32_t x : v) list->Add(x);
    return list;
}

std::vector<int32_t> ReadIntList(JsonData& list) {
    std::vector<int32_t> out;
    const int n = list.Count();
    out.reserve(n);
    for (int i = 0; i < n; ++i) out.push_back(list[i].toInt());
    return out;
}

// A list member that must be an array (an object or a scalar there is a broken message).
JsonData& List(JsonData& parent, const char* key) {
    // The reference points into the message itself, so the type change further down alters the
    // parent's node.
    JsonData& list = parent[key];
    if (!list.isArray() && list.Type() != JsonType::None)
        throw JsonInvalidCast(std::string("\"") + key + "\" is not a list");
    // A None value becomes an empty array in place, which lets callers count and loop without a
    // check of their own.
    if (list.Type() == JsonType::None) list.setType(JsonType::Array);
    return list;
}

}  // namespace

void setId(JsonData& msg, int32_t id) {
    msg.Set("_id", id);
}

JsonPtr writeAllInfo(Player::PlayerData& p, int64_t nowUnix) {
    JsonPtr a = JsonData::Create();
    a->Set("gid", p.Gid);
    // An empty name leaves the key out altogether instead of sending empty text.
    if (!p.Name.empty()) a->Set("name", p.Name);
    a->Set("Level", p.Level());
    a->Set("Exp", p.Exp);
    // The text form wins when there is one; the number is formatted only if that text is empty.
    a->Set("gold", p.CurGoldString.empty() ? p.CurGold().toString() : p.CurGoldString);
    a->Set("diamond", p.CurDiamond);
    a->Set("ProfitPersentList", IntList(p.ProfitPersentIdList));
    a->Set("PriceReductionList", IntList(p.PriceReductionIdList));
    a->Set("CurCatid", p.CurCatid());
    JsonPtr boxes = JsonData::Create();
    boxes->setType(JsonType::Array);
    for (const auto& b : p.AirdropCatIdList) {
        JsonPtr box = JsonData::Create();
        box->Set("CatId", b.CatId);
        box->Set("BoxType", b.BoxType);
        boxes->Add(std::move(box));
    }
    a->Set("AirdropCatIdList", std::move(boxes));
    JsonPtr cats = JsonData::Create();
    cats->setType(JsonType::Array);
    for (const auto& c : p.CatAllDataList) {
        JsonPtr cat = JsonData::Create();
        // The Guid travels as text, and readAllInfo turns it back into a number with std::stoll,
        // so both sides must change together.
        cat->Set("Guid", std::to_string(c.Guid));
        cat->Set("Index", c.Index);
        cat->Set("CatId", c.CatId);
        cats->Add(std::move(cat));
    }
    a->Set("CatAllDataList", std::move(cats));
    a->Set("SpeedUpAllTime", p.SpeedUpAllTime);
    // The record is stamped before the key is written, so the local copy and the message carry the
    // same time. This is why the parameter is not const.
    p.SaveTime = nowUnix;
    a->Set("SaveTime", p.SaveTime);
    // The key differs from the field: AirdropGain is sent as "ProfitPersent", and readAllInfo maps
    // it back the same way.
    a->Set("ProfitPersent", static_cast<double>(p.AirdropGain));
    a->Set("ProfitSpeedUp", p.ProfitSpeedUp);
    a->Set("CurrentMaxLv", p.CurrentMaxLv);
    a->Set("ShopBuyNumList", IntList(p.ShopBuyNumList));
    a->Set("taskrftime", p.taskrftime);
    a->Set("guide", p.guide);
    a->Set("iscreate", p.iscreate);
    a->Set("worshipCatid", p.worshipCatid);
    // Narrowing goes through uint32_t to keep the low 32 bits, and the result may come out
    // negative: 4294967301 is sent as 5, and 3000000000 as -1294967296.
    a->Set("autotime", static_cast<int32_t>(static_cast<uint32_t>(p.AutoAllTime)));
    a->Set("finishAutoTime", p.FinishAutoTime);
    return a;
}

Player::PlayerData readAllInfo(JsonData& info) {
    Player::PlayerData p;
    p.Gid = info["gid"].toLong();
    p.Name = info["name"].ToString();
    p.setLevel(info["Level"].toInt());
    p.Exp = info["Exp"].toLong();
    const std::string gold = info["gold"].ToString();
    // The sign is tested apart from the format, since a negative number can still be decimal text.
    // Both tests come before the parse, so a refused amount never reaches the record.
    if (!BigGold::isDecimal(gold) || gold[0] == '-')
        throw JsonInvalidCast("\"gold\" is not a whole non-negative number: " + gold);
    p.setCurGold(BigGold::parse(gold));
    p.CurDiamond = info["diamond"].toLong();
    p.ProfitPersentIdList = ReadIntList(List(info, "ProfitPersentList"));
    p.PriceReductionIdList = ReadIntList(List(info, "PriceReductionList"));
    p.setCurCatid(info["CurCatid"].toInt());
    JsonData& boxes = List(info, "AirdropCatIdList");
    for (int i = 0; i < boxes.Count(); ++i) {
        Player::AirdropCat b;
        b.CatId = boxes[i]["CatId"].toInt();
        b.BoxType = boxes[i]["BoxType"].toInt();
        p.AirdropCatIdList.push_back(b);
    }
    JsonData& cats = List(info, "CatAllDataList");
    for (int i = 0; i < cats.Count(); ++i) {
        Player::CatAllData c;
        JsonData& cat = cats[i];
        c.Guid = std::stoll(cat["Guid"].ToString());
        c.Index = cat["Index"].toInt();
        // The one optional key of a cat: when it is absent or null, CatId keeps the default of the
        // struct.
        if (cat.Contains("CatId") && cat.Get("CatId")) c.CatId = cat["CatId"].toInt();
        p.CatAllDataList.push_back(c);
    }
    p.SpeedUpAllTime = info["SpeedUpAllTime"].toLong();
    p.SaveTime = info["SaveTime"].toLong();
    p.AirdropGain = info["ProfitPersent"].toFloat();
    p.ProfitSpeedUp = info["ProfitSpeedUp"].toDouble();
    p.CurrentMaxLv = info["CurrentMaxLv"].toInt();
    // A side effect beyond the returned record: the global limit changes as well, and
    // ShopRules::topLevel reads it. Calling this just to inspect a message would therefore shift
    // what the shop offers.
    GameConfigData::currentMaxLv = p.CurrentMaxLv;
    p.ShopBuyNumList = ReadIntList(List(info, "ShopBuyNumList"));
    p.taskrftime = info["taskrftime"].toLong();
    p.guide = info["guide"].toInt();
    p.iscreate = info["iscreate"].toInt();
    p.worshipCatid = info["worshipCatid"].toInt();
    p.AutoAllTime = info["autotime"].toLong();
    p.FinishAutoTime = info["finishAutoTime"].toLong();
    return p;
}

JsonPtr writeParkour(const Player::PlayMapInfo& m) {
    JsonPtr r = JsonData::Create();
    JsonPtr maps = JsonData::Create();
    maps->setType(JsonType::Array);
    // Order is kept, and readParkour rebuilds the entries in the same order from the same two
    // keys.
    for (const auto& e : m.mapList) {
        JsonPtr one = JsonData::Create();
        one->Set("id", e.m_Id);
        one->Set("pf", e.m_Pf);
        maps->Add(std::move(one));
    }
    r->Set("maplist", std::move(maps));
    r->Set("maxmetre", m.m_MaxMetre);
    r->Set("freenum", m.m_freenum);
    r->Set("relivenum", m.m_Relivenum);
    r->Set("relivetime", m.m_Relivetime);
    r->Set("adNumber", m.adNumber);
    r->Set("challengenLv", m.challengenLv);
    r->Set("challengenCp", m.challengenCp);
    return r;
}

void readParkour(JsonData& parkour, Player::PlayMapInfo& m) {
    JsonData& maps = List(parkour, "maplist");
    if (maps.Count() > 0) {
        // The entries are gathered aside and moved in at the end, so one that fails to convert
        // leaves the present map list whole.
        std::vector<Player::MapList> list;
        for (int i = 0; i < maps.Count(); ++i)
            list.push_back({maps[i]["id"].toInt(), maps[i]["pf"].toInt()});
        m.mapList = std::move(list);
    }
    m.m_MaxMetre = parkour["maxmetre"].toInt();
    m.m_freenum = parkour["freenum"].toInt();
    m.m_Relivenum = parkour["relivenum"].toInt();
    m.m_Relivetime = parkour["relivetime"].toLong();
    m.adNumber = parkour["adNumber"].toInt();
    m.challengenLv = parkour["challengenLv"].toInt();
    m.challengenCp = parkour["challengenCp"].toInt();
}

JsonPtr writeTask(const Player::missionAndAchievement& t) {
    JsonPtr r = JsonData::Create();
    r->Set("ID", t.ID);
    r->Set("AccomplishNumber", t.AccomplishNumber);
    r->Set("State", t.State);
    r->Set("Type", t.Type);
    return r;
}

// Reads the same four keys writeTask sets, so a task keeps its values over a round trip.
Player::missionAndAchievement readTask(JsonData& t) {
    Player::missionAndAchievement r;
    r.ID = t["ID"].toInt();
    r.AccomplishNumber = t["AccomplishNumber"].toInt();
    r.State = t["State"].toInt();
    r.Type = t["Type"].toInt();
    return r;
}

Player::mailInfo readMail(JsonData& m) {
    Player::mailInfo r;
    r.m_MailId = m["mailId"].toLong();
    r.m_CreateTime = m["createTime"].toLong();
    r.m_State = m["state"].toInt();
    r.m_Diamond = m["diamond"].toInt();
    // Gold stays as text here and is not checked, so whoever credits it has to validate it first.
    r.m_Gold = m["gold"].ToString();
    r.m_MailTitle = m["mailTitle"].ToString();
    // The key is spelled "mailContex" in the message; correcting it here alone would break the
    // lookup.
    r.m_MailContent = m["mailContex"].ToString();
    return r;
}

Player::Rankinfo readRank(JsonData& r) {
    // A missing field reads as none (the map list's records need no stage).
    auto num = [&r](const char* key) { return r.Contains(key) ? r[key].toInt() : 0; };
    Player::Rankinfo out;
    out.m_Rank = num("rank");
    out.m_Name = r.Contains("name") ? r["name"].ToString() : std::string();
    out.m_Num = num("num");
    out.m_cgCp = num("cgCp");
    return out;
}

}  // namespace cats::servers
