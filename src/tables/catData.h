// One cat level (id = level). Gold prices are decimal text because they outgrow 64 bits.
// The Unlock* and AdCatLv fields are read on the row of the player's top cat.
#pragma once

#include <cstdint>
#include <string>

#include "src/tables/Tid.h"

struct catData : Tid {
    int32_t Lv = 0;
    std::string Note;
    int32_t Name = 0;
    int32_t Description = 0;
    std::string Icon;
    std::string Model;
    std::string RunModel;
    int32_t PreviousCatID = 0;
    int32_t NextCatID = 0;
    int32_t AdCatLv = 0;
    int32_t Exp = 0;
    int64_t ProduceGold = 0;
    int32_t ProduceGoldInterval = 0;  // ms
    int64_t ProduceGoldPreSecond = 0;
    std::string PriceGold;
    float PriceGoldGowthFactor = 0;
    int32_t PriceDiamond = 0;
    std::string RecoverGold;
    int32_t UnlockAndADDiamond = 0;
    int32_t UnlockGoldPurchaseLv = 0;
    int32_t UnlockDiamondPurchaseLv = 0;
    int32_t SlowdownDescription = 0;
    float Slowdown = 0;
    int32_t IncreaseJudgmentDescription = 0;
    float JudgmentSize = 0;
};
ENGINE_JSON_FIELDS_DERIVED(catData, Tid, Lv, Note, Name, Description, Icon, Model, RunModel,
                           PreviousCatID, NextCatID, AdCatLv, Exp, ProduceGold, ProduceGoldInterval,
                           ProduceGoldPreSecond, PriceGold, PriceGoldGowthFactor, PriceDiamond,
                           RecoverGold, UnlockAndADDiamond, UnlockGoldPurchaseLv,
                           UnlockDiamondPurchaseLv, SlowdownDescription, Slowdown,
                           IncreaseJudgmentDescription, JudgmentSize)
