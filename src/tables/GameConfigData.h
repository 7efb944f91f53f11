// Process-wide design values and flags: copies of the live config row (id 0), run-time state
// several screens share, and the fixed ids of the panel timers.
#pragma once

#include <cstdint>

struct configData;

struct GameConfigData {
    // ---- copies of the config row ---------------------------------------------------------
    static inline float airdropInterval = 0;
    static inline float freeRoleBoxInterval = 0;
    static inline float freeRoleBoxShowTime = 0;
    static inline int32_t airdropOpenPlayerLv = 0;
    static inline int32_t oneClickBuyLimit = 0;
    static inline float airdropShow = 0;
    static inline float adCarInterval = 0;  // from adCatInterval
    static inline float offlineTime = 0;
    static inline float offlineShowUITime = 0;
    static inline int32_t maxPlayerLv = 0;
    static inline int32_t maxCatLv = 0;
    static inline int32_t numOfChallengesForendlessMode = 0;
    static inline int32_t normalModeSceneNum = 0;
    static inline float speedBarTime = 0;
    static inline float speedUpTime = 0;
    static inline float speedUpGain = 0;
    static inline float airdropSpeedUpTime = 0;
    static inline int32_t offlinePriceDiamond = 0;
    static inline float offlineAdGain = 0;
    static inline float offlineDiamondGain = 0;
    static inline float airdropGain = 0;
    static inline float timerGain = 0;
    static inline float bgDecorateCountFactor = 0;
    static inline float bgDecorateMaxZoomInFactor = 0;
    static inline float bgDecorateMinZoomOutFactor = 0;
    static inline float bgDecorateMaxSpeed = 0;
    static inline float bgDecorateMinSpeed = 0;
    static inline int32_t firstEvaluationPopUpLevel = 0;
    static inline int32_t secondEvaluationPopUpLevel = 0;
    static inline float automaticMergeTime = 0;
    static inline float automaticMergeInterval = 0;
    static inline int32_t automaticMergePrice = 0;
    static inline int32_t automaticMergeLimit = 0;
    static inline int32_t spinPrice = 0;
    static inline int32_t challengeUnlocked = 0;
    static inline int32_t challengeNumber = 0;
    static inline int32_t challengeRelive = 0;
    static inline int32_t timerUnlocked = 0;
    static inline int32_t spinUnlocked = 0;
    static inline int32_t automaticMergeUnlocked = 0;

    // ---- run-time state -------------------------------------------------------------------
    static inline bool stopAuto = false;
    static inline int32_t currentMaxLv = 0;
    static inline int32_t currentSpaceNum = 0;
    static inline bool mIsMap = false;
    static inline int32_t mmaxmetre = 0;
    static inline bool mIschallengeRelive = false;
    static inline bool mIsWin = false;
    static inline int32_t mCurrentMap = 0;
    static inline int32_t mNewCatIndex = -1;
    static inline int32_t mCompoundCatId = 0;
    static inline bool mIsGetNewCat = false;
    static inline int32_t m_freecount = 0;
    static inline int64_t m_freetime = 0;
    static inline int32_t m_spinId = 0;
    static inline int32_t m_auto = 0;
    static inline int32_t m_spinfree = 0;  // also the copy of spinNumber

    // ---- panel timer ids: negative, so they never meet a cat record id --------------------
    static constexpr int64_t mairdropInterval = -1;
    static constexpr int64_t mfreeRoleBoxInterval = -2;
    static constexpr int64_t mairdropShow = -3;
    static constexpr int64_t mfreeRoleBoxShowTime = -4;
    static constexpr int64_t mFinalProfitOneSecTime = -5;
    static constexpr int64_t mProduceGoldInterval = -6;
    static constexpr int64_t mSpeedUpTime = -7;
    static constexpr int64_t mMainSpeedUpTime = -8;
    static constexpr int64_t mAirdropSpeedUpTime = -9;
    static constexpr int64_t mAdCatInterval = -10;
    static constexpr int64_t mSpinTime = -11;
    static constexpr int64_t mAutoTime = -12;
    static constexpr int64_t mRelivenum = -13;
    static constexpr int64_t mCheckAutoTime = -14;

    // PlayerData.guide once the tutorial is over.
    static constexpr int32_t MaxGuideId = 99999999;

    // Copies every design value of `row` (the transparency bounds stay with the backdrops).
    static void copyFrom(const configData& row);
    // Every copy back to zero, as when the config table has no row 0.
    static void clearCopies();
    // The run-time state back to its start values.
    static void resetRunState();
};
