// The player's records (namespace Player): the main record with its computed income and shop
// modifiers, the derived record rebuilt each run, tasks, sign-in, shop, cat-run progress, the
// offline counter, mail and rank lists.
//
// Sections: board records, main record, derived record, tasks, sign-in, shop, cat run, offline
// time, mail, rank lists, JSON mapping.
//
// Properties with a rule keep their value in an m_ member behind a getter and a setter; plain
// values are public members named as the stored JSON keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "engine/json/Serializer.h"
#include "src/base/BigGold.h"
#include "src/tables/functionCardData.h"
#include "src/tables/missionAndAchievementData.h"

namespace Player {

// ---- board records ------------------------------------------------------------------------------

struct AirdropCat {
    int32_t CatId = 0;
    int32_t BoxType = 0;
};

struct CatAllData {
    int64_t Guid = 0;
    int32_t Index = 0;
    int32_t CatId = 0;
    bool IsBox = false;
    bool IsChangeBox = false;
    int32_t BoxType = 0;
    bool IsSetfreeRoleBoxShowTime = false;

    // Held value, or the cat row's income when nothing is held yet (0 for an unknown cat).
    int64_t ProduceGoldPreSecond() const;
    void setProduceGoldPreSecond(int64_t v) { m_ProduceGoldPreSecond = v; }

    mutable int64_t m_ProduceGoldPreSecond = 0;
};

// ---- main record --------------------------------------------------------------------------------

class PlayerData {
public:
    PlayerData() = default;
    // From the server's "allInfo" object. Every key is required: a missing or mistyped one
    // throws engine::JsonError naming it, and the caller keeps its old record.
    explicit PlayerData(const engine::json::Document& allInfo);

    int64_t Gid = 0;
    std::string Name;
    int32_t Level() const { return m_Level == 0 ? 1 : m_Level; }
    void setLevel(int32_t v) { m_Level = v; }
    int64_t Exp = 0;
    BigGold CurGold() const;
    void setCurGold(const BigGold& v);
    std::string CurGoldString;
    int64_t CurDiamond = 0;
    std::vector<int32_t> ProfitPersentIdList;
    std::vector<int32_t> PriceReductionIdList;
    int32_t CurCatid() const { return curCatid_ == 0 ? 1 : curCatid_; }
    void setCurCatid(int32_t v) { curCatid_ = v; }
    std::vector<AirdropCat> AirdropCatIdList;
    std::vector<CatAllData> CatAllDataList;
    int64_t SpeedUpAllTime = 0;
    int64_t SaveTime = 0;
    float AirdropGain = 0.0f;
    double ProfitSpeedUp = 0.0;
    int32_t CurrentMaxLv = 0;
    std::vector<int32_t> ShopBuyNumList;
    int64_t taskrftime = 0;
    int32_t guide = 0;
    int32_t iscreate = 0;
    int64_t AutoAllTime = 0;
    int64_t FinishAutoTime = 0;
    std::string OnDragName;
    int32_t worshipCatid = 0;
    int32_t NoticeCount = 0;

    // Computed on each read from the records and the tables.
    int64_t Profit() const;
    double ProfitPersent() const;
    std::string FinalProfitOneSec() const;
    std::string ProfitPersentString() const;
    std::string ProfitSpeedUpString() const;
    int32_t CurrentincomeLv() const;
    int32_t CurrentPriceReductionLv() const;

    int32_t m_Level = 0;
    int32_t curCatid_ = 0;
    BigGold curGold_;
};

// ---- derived record (never stored) --------------------------------------------------------------

class PlayerInfoData {
public:
    // Fractions (Value / 100) of the income cards up to the largest owned id, table order.
    const std::vector<double>& ProfitPersentList();
    // Percent values of the price-reduction cards up to the largest owned id.
    const std::vector<double>& PriceReductionList();
    double CurrentPriceReduction();
    void setCurrentPriceReduction(double v) { currentPriceReduction_ = v; }

    int32_t SpeedUpTime = 0;
    bool IsShowFreeCat = false;

    std::optional<std::vector<double>> profitPersentList_;
    std::optional<std::vector<double>> priceReductionList_;
    double currentPriceReduction_ = 0.0;
};

// ---- tasks --------------------------------------------------------------------------------------

// Task kinds and goal kinds (enumTaskType, enumTaskSubType) are the task table's.
enum class MissionAndAchievementState : int32_t {
    CanReceive = 0,
    UnReceived = 1,
    AlreadyReceive = 2
};

struct missionAndAchievement {
    int32_t ID = 0;
    int32_t AccomplishNumber = 0;
    int32_t State = 0;
    int32_t Type = 0;
};

struct MissionAndAchievement {
    std::vector<missionAndAchievement> missionAndAchievementList;
};

// ---- sign-in ------------------------------------------------------------------------------------

enum class LoginSignInState : int32_t { UnReceived = 0, CanReceive = 1, AlreadyReceive = 2 };

struct SignInData {
    int32_t curIndex = 0;
    int32_t curStatus = 0;
};

// ---- shop ---------------------------------------------------------------------------------------

enum class ShopState : int32_t { ReadyToBuy = 0, Lock = 1, AlreadyHave = 2 };

struct FunctionCard {
    int32_t CardTabId = 0;
    int32_t State = 0;
    functionCardData FunctionCarddata;
};

struct Shop {
    std::vector<FunctionCard> m_FunctionCard;
};

// ---- cat run ------------------------------------------------------------------------------------

struct MapList {
    int32_t m_Id = 0;
    int32_t m_Pf = 0;
};

struct PlayMapInfo {
    std::vector<MapList> mapList;
    int32_t m_MaxMetre = 0;
    int32_t m_freenum = 0;
    int32_t m_Relivenum = 0;
    int64_t m_Relivetime = 0;
    int32_t adNumber = 0;
    int32_t challengeNumber = 0;
    int32_t IschallengeRelive = 0;
    bool alreadychallenged = false;
    int32_t challengenLv = 0;
    int32_t challengenCp = 0;
};

// ---- offline time -------------------------------------------------------------------------------

struct OfflineProfitInfo {
    std::vector<int32_t> m_CatList;
    int64_t m_Time = 0;
};

struct OfflineProfitData {
    std::string m_AllGold;
    int64_t m_CheckTime = 0;
};

// ---- mail ---------------------------------------------------------------------------------------

enum class MailState : int32_t { UnRead = 0, UnReceive = 1, Receive = 2 };

struct mailInfo {
    int64_t m_MailId = 0;
    int64_t m_CreateTime = 0;
    int32_t m_State = 0;
    int32_t m_MailType = 0;
    int32_t m_Diamond = 0;
    std::string m_Gold;
    std::string m_MailTitle;
    std::string m_MailContent;
};

struct mailList {
    std::vector<mailInfo> m_MailList;
};

// ---- rank lists ---------------------------------------------------------------------------------

struct Rankinfo {
    int32_t m_Rank = 0;
    std::string m_Name;
    int32_t m_Num = 0;
    int32_t m_cgCp = 0;
};

struct RankinfoList {
    std::vector<Rankinfo> m_RankInfoList;
    Rankinfo m_MySelfInfo;
};

// ---- JSON mapping -------------------------------------------------------------------------------
// Keys are the property names above. The main record also writes its computed properties (read
// back, they are ignored) and its gold as a bare integer of any length; when both gold keys are
// read, the decimal text of CurGoldString is the one that counts.

ENGINE_JSON_FIELDS(AirdropCat, CatId, BoxType)
ENGINE_JSON_DESCRIBE(CatAllData, ENGINE_JSON_MEMBER(CatAllData, Guid),
                     ENGINE_JSON_MEMBER(CatAllData, Index), ENGINE_JSON_MEMBER(CatAllData, CatId),
                     ENGINE_JSON_MEMBER(CatAllData, IsBox),
                     ENGINE_JSON_MEMBER(CatAllData, IsChangeBox),
                     ENGINE_JSON_MEMBER(CatAllData, BoxType),
                     engine::json::custom(
                         "ProduceGoldPreSecond",
                         [](const CatAllData& c) { return c.ProduceGoldPreSecond(); },
                         [](const engine::json::Document& d, CatAllData& c) {
                             engine::json::detail::decode(d, c.m_ProduceGoldPreSecond);
                         }),
                     ENGINE_JSON_MEMBER(CatAllData, IsSetfreeRoleBoxShowTime))

engine::json::Document CurGoldToJson(const PlayerData& p);
void CurGoldFromJson(const engine::json::Document& d, PlayerData& p);

ENGINE_JSON_DESCRIBE(
    PlayerData, ENGINE_JSON_MEMBER(PlayerData, Gid), ENGINE_JSON_MEMBER(PlayerData, Name),
    engine::json::field("Level", &PlayerData::m_Level), ENGINE_JSON_MEMBER(PlayerData, Exp),
    engine::json::custom("CurGold", CurGoldToJson, CurGoldFromJson),
    ENGINE_JSON_MEMBER(PlayerData, CurGoldString), ENGINE_JSON_MEMBER(PlayerData, CurDiamond),
    ENGINE_JSON_MEMBER(PlayerData, ProfitPersentIdList),
    ENGINE_JSON_MEMBER(PlayerData, PriceReductionIdList),
    engine::json::field("CurCatid", &PlayerData::curCatid_),
    ENGINE_JSON_MEMBER(PlayerData, AirdropCatIdList),
    ENGINE_JSON_MEMBER(PlayerData, CatAllDataList), ENGINE_JSON_MEMBER(PlayerData, SpeedUpAllTime),
    ENGINE_JSON_MEMBER(PlayerData, SaveTime), ENGINE_JSON_MEMBER(PlayerData, AirdropGain),
    ENGINE_JSON_MEMBER(PlayerData, ProfitSpeedUp), ENGINE_JSON_MEMBER(PlayerData, CurrentMaxLv),
    ENGINE_JSON_MEMBER(PlayerData, ShopBuyNumList), ENGINE_JSON_MEMBER(PlayerData, taskrftime),
    ENGINE_JSON_MEMBER(PlayerData, guide), ENGINE_JSON_MEMBER(PlayerData, iscreate),
    ENGINE_JSON_MEMBER(PlayerData, AutoAllTime), ENGINE_JSON_MEMBER(PlayerData, FinishAutoTime),
    ENGINE_JSON_MEMBER(PlayerData, OnDragName), ENGINE_JSON_MEMBER(PlayerData, worshipCatid),
    ENGINE_JSON_MEMBER(PlayerData, NoticeCount),
    engine::json::computed("Profit", [](const PlayerData& p) { return p.Profit(); }),
    engine::json::computed("ProfitPersent", [](const PlayerData& p) { return p.ProfitPersent(); }),
    engine::json::computed("ProfitPersentString",
                           [](const PlayerData& p) { return p.ProfitPersentString(); }),
    engine::json::computed("FinalProfitOneSec",
                           [](const PlayerData& p) { return p.FinalProfitOneSec(); }),
    engine::json::computed("ProfitSpeedUpString",
                           [](const PlayerData& p) { return p.ProfitSpeedUpString(); }),
    engine::json::computed("CurrentPriceReductionLv",
                           [](const PlayerData& p) { return p.CurrentPriceReductionLv(); }),
    engine::json::computed("CurrentincomeLv",
                           [](const PlayerData& p) { return p.CurrentincomeLv(); }))

ENGINE_JSON_FIELDS(missionAndAchievement, ID, AccomplishNumber, State, Type)
ENGINE_JSON_FIELDS(MissionAndAchievement, missionAndAchievementList)
ENGINE_JSON_FIELDS(SignInData, curIndex, curStatus)
ENGINE_JSON_FIELDS(FunctionCard, CardTabId, State, FunctionCarddata)
ENGINE_JSON_FIELDS(Shop, m_FunctionCard)
ENGINE_JSON_FIELDS(MapList, m_Id, m_Pf)
ENGINE_JSON_FIELDS(PlayMapInfo, mapList, m_MaxMetre, m_freenum, m_Relivenum, m_Relivetime, adNumber,
                   challengeNumber, IschallengeRelive, alreadychallenged, challengenLv,
                   challengenCp)
ENGINE_JSON_FIELDS(OfflineProfitInfo, m_CatList, m_Time)
ENGINE_JSON_FIELDS(OfflineProfitData, m_AllGold, m_CheckTime)
ENGINE_JSON_FIELDS(mailInfo, m_MailId, m_CreateTime, m_State, m_MailType, m_Diamond, m_Gold,
                   m_MailTitle, m_MailContent)
ENGINE_JSON_FIELDS(mailList, m_MailList)
ENGINE_JSON_FIELDS(Rankinfo, m_Rank, m_Name, m_Num, m_cgCp)
ENGINE_JSON_FIELDS(RankinfoList, m_RankInfoList, m_MySelfInfo)
ENGINE_JSON_DESCRIBE(PlayerInfoData, ENGINE_JSON_MEMBER(PlayerInfoData, SpeedUpTime),
                     ENGINE_JSON_MEMBER(PlayerInfoData, IsShowFreeCat))

}  // namespace Player
