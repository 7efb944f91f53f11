// Global: the shared rules of the game — prices and the one-click offer, the weighted draws of
// free boxes and airdrops, crediting and spending gold and diamonds, scaling gold by a real factor,
// the currency and time texts, record ids, text lookups, the language setting, the day change and
// task progress. Panels call these; nothing here keeps state except the current language.
//
// Sections: language, design values, prices and draws, money, texts, ids and files, day change,
// tasks, offline report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/time/Clock.h"
#include "src/base/BigGold.h"
#include "src/base/GoldMath.h"

struct catData;
struct airdropData;
struct worshipData;

enum class Language : int32_t {
    ChineseSimplified = 0,
    ChineseTraditional = 1,
    English = 2,
    Thai = 3,
    XinJiang = 4,
    Korean = 5,
    Russian = 6,
    Vietnamese = 7,
    Indonesia = 8,
    Max = 9,
};

class Global {
public:
    // ---- language ----
    static Language CurrLanguage;
    static std::string GetLangTableExt();
    static void StoreLanguageSetting(Language lang);
    // From the stored "language", else from the device's language (stored then).
    static void GetLanguageSetting();
    // The device language name as the platform reports it ("Chinese", "ChineseTraditional",
    // "Korean" ...); the platform layer fills it, English when nobody does.
    static Language languageFromSystem(std::string_view systemLanguage);
    // The number notation of every gold text, kept in the local settings ("numberNotation").
    static void storeNotationSetting(cats::gold::Notation notation);
    static void getNotationSetting();

    // ---- design values ----
    static void SetconfigData();

    // ---- prices and draws ----
    static BigGold Calculationresults(const BigGold& value, double coefficient);
    // Gold price of a cat after its purchases so far and the owned price reduction.
    static BigGold getCatPrice(const catData& row);
    static const catData* GetBuyCatData();
    static int32_t GetFreeCatLevel(int32_t curLevel);
    static const airdropData* GetAirdropData();

    // ---- money (each stores "PlayerData" and refreshes the counters) ----
    // Text that is not a decimal integer throws GoldFormatError before anything changes.
    static void AddGold(std::string_view text);
    static void ReduceGold(std::string_view text);
    static void AddDiamond(int32_t n);
    static void ReduceDiamond(int32_t n);

    // ---- texts ----
    static std::string SetCurrencyShow(const BigGold& value);
    static std::string SetCurrencyShow(std::string_view decimalText);
    // "HH:MM:SS" of the whole seconds; the caller puts it into its text element.
    static std::string ShowTimeBySecond(double seconds);
    static std::string ShowTimeBySecond1(double seconds);
    static std::string GetString(int32_t id);
    static std::string GetTipString(int32_t id);
    static std::string GetNoticString(int32_t id);

    // ---- ids, map levels, worship, files ----
    static int64_t GenerateId();
    static int32_t GetMapId();
    static const worshipData* GetWorshipData(int32_t catid);
    static bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes);
    static bool SaveFile(const std::string& path, std::string_view text);

    // ---- day change ----
    static int64_t Now();  // Unix seconds of engine::clock()
    static engine::LocalDateTime DateTimeFromUnixTime(int64_t seconds);
    static int32_t getDiffDay(int64_t time1, int64_t time2);
    static void CheckDiffDay();
    static void PlayInfoRelivetime();
    static void ResetTaskState();
    static void ResetCatBoxShowTime();
    static void SaveDataAndRefreshUI(bool IsNeedRefreshCat);
    // Forgets the local progress (settings and the offline counter stay); the caller quits.
    static void resetLocalProgress();

    // ---- tasks ----
    static void SetTaskState(int32_t TargetType);
    static void SetAchievementState(int32_t TotalMergeLv);

    // ---- server messages and the offline report ----
    static void PlayerInfo();
    static void UpdateTask();
    static void SaveInfo();
    static void OfflineProfit();
};
