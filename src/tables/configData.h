// Global design values. Only the row with id 0 is used; GameConfigData copies it.
#pragma once

#include <cstdint>

#include "src/tables/Tid.h"

// A flat row of numbers, each starting at 0, that is bound to JSON by member name and checks or
// converts nothing, so units and limits are settled by the code that reads a value.
struct configData : Tid {
    float airdropInterval = 0;
    float freeRoleBoxInterval = 0;
    float freeRoleBoxShowTime = 0;
    int32_t airdropOpenPlayerLv = 0;
    int32_t oneClickBuyLimit = 0;
    float airdropShow = 0;
    float adCatInterval = 0;
    float offlineTime = 0;
    float offlineShowUITime = 0;
    int32_t maxPlayerLv = 0;
    int32_t maxCatLv = 0;
    // The member name doubles as the JSON key, spelling included, so renaming it here alone would
    // cut it off from its value in the table.
    int32_t numOfChallengesForendlessMode = 0;
    int32_t normalModeSceneNum = 0;
    float speedBarTime = 0;
    float speedUpTime = 0;
    float speedUpGain = 0;
    float airdropSpeedUpTime = 0;
    int32_t offlinePriceDiamond = 0;
    float offlineAdGain = 0;
    float offlineDiamondGain = 0;
    float airdropGain = 0;
    float timerGain = 0;
    float bgDecorateCountFactor = 0;
    float bgDecorateMaxZoomInFactor = 0;
    float bgDecorateMinZoomOutFactor = 0;
    // Separate from BGDecorateMaxTransparency and BGDecorateMinTransparency in a backgroundData
    // row: changing this pair leaves the values of those rows as they are.
    float bgDecorateMaxTransparency = 0;
    float bgDecorateMinTransparency = 0;
    float bgDecorateMaxSpeed = 0;
    float bgDecorateMinSpeed = 0;
    int32_t firstEvaluationPopUpLevel = 0;
    int32_t secondEvaluationPopUpLevel = 0;
    float automaticMergeTime = 0;
    float automaticMergeInterval = 0;
    int32_t automaticMergePrice = 0;
    int32_t automaticMergeLimit = 0;
    int32_t spinPrice = 0;
    int32_t challengeUnlocked = 0;
    int32_t challengeNumber = 0;
    int32_t challengeRelive = 0;
    int32_t spinNumber = 0;
    int32_t timerUnlocked = 0;
    int32_t spinUnlocked = 0;
    int32_t automaticMergeUnlocked = 0;
};
// The list is kept by hand: a member declared above but missing here has no JSON binding, and a
// name listed here must exist in the struct or the code does not compile.
ENGINE_JSON_FIELDS_DERIVED(
    configData, Tid, airdropInterval, freeRoleBoxInterval, freeRoleBoxShowTime, airdropOpenPlayerLv,
    oneClickBuyLimit, airdropShow, adCatInterval, offlineTime, offlineShowUITime, maxPlayerLv,
    maxCatLv, numOfChallengesForendlessMode, normalModeSceneNum, speedBarTime, speedUpTime,
    speedUpGain, airdropSpeedUpTime, offlinePriceDiamond, offlineAdGain, offlineDiamondGain,
    airdropGain, timerGain, bgDecorateCountFactor, bgDecorateMaxZoomInFactor,
    bgDecorateMinZoomOutFactor, bgDecorateMaxTransparency, bgDecorateMinTransparency,
    bgDecorateMaxSpeed, bgDecorateMinSpeed, firstEvaluationPopUpLevel, secondEvaluationPopUpLevel,
    automaticMergeTime, automaticMergeInterval, automaticMergePrice, automaticMergeLimit, spinPrice,
    challengeUnlocked, challengeNumber, challengeRelive, spinNumber, timerUnlocked, spinUnlocked,
    automaticMergeUnlocked)
