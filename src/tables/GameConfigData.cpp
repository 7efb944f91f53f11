/*
 * Moves design values from a config row into process-wide statics, and puts the shared run-time
 * state back to its start values. The two groups are handled apart, so resetting a run leaves the
 * design values alone, with one exception: m_spinfree is written by both paths, and whichever ran
 * last decides its value.
 */
#include "src/tables/GameConfigData.h"

#include "src/tables/configData.h"

// Values are taken as they are, with no range checks. A design value added to the struct needs a
// line here too, or it keeps its old value when the row changes.
void GameConfigData::copyFrom(const configData& c) {
    airdropInterval = c.airdropInterval;
    freeRoleBoxInterval = c.freeRoleBoxInterval;
    freeRoleBoxShowTime = c.freeRoleBoxShowTime;
    airdropOpenPlayerLv = c.airdropOpenPlayerLv;
    oneClickBuyLimit = c.oneClickBuyLimit;
    airdropShow = c.airdropShow;
    adCarInterval = c.adCatInterval;
    offlineTime = c.offlineTime;
    offlineShowUITime = c.offlineShowUITime;
    maxPlayerLv = c.maxPlayerLv;
    maxCatLv = c.maxCatLv;
    numOfChallengesForendlessMode = c.numOfChallengesForendlessMode;
    normalModeSceneNum = c.normalModeSceneNum;
    speedBarTime = c.speedBarTime;
    speedUpTime = c.speedUpTime;
    speedUpGain = c.speedUpGain;
    airdropSpeedUpTime = c.airdropSpeedUpTime;
    offlinePriceDiamond = c.offlinePriceDiamond;
    offlineAdGain = c.offlineAdGain;
    offlineDiamondGain = c.offlineDiamondGain;
    airdropGain = c.airdropGain;
    timerGain = c.timerGain;
    bgDecorateCountFactor = c.bgDecorateCountFactor;
    bgDecorateMaxZoomInFactor = c.bgDecorateMaxZoomInFactor;
    bgDecorateMinZoomOutFactor = c.bgDecorateMinZoomOutFactor;
    bgDecorateMaxSpeed = c.bgDecorateMaxSpeed;
    bgDecorateMinSpeed = c.bgDecorateMinSpeed;
    firstEvaluationPopUpLevel = c.firstEvaluationPopUpLevel;
    secondEvaluationPopUpLevel = c.secondEvaluationPopUpLevel;
    automaticMergeTime = c.automaticMergeTime;
    automaticMergeInterval = c.automaticMergeInterval;
    automaticMergePrice = c.automaticMergePrice;
    automaticMergeLimit = c.automaticMergeLimit;
    spinPrice = c.spinPrice;
    challengeUnlocked = c.challengeUnlocked;
    challengeNumber = c.challengeNumber;
    challengeRelive = c.challengeRelive;
    // Overwrites the run-time counter as well, so a copy made in mid-run replaces whatever it
    // held.
    m_spinfree = c.spinNumber;
    timerUnlocked = c.timerUnlocked;
    spinUnlocked = c.spinUnlocked;
    automaticMergeUnlocked = c.automaticMergeUnlocked;
}

void GameConfigData::clearCopies() {
    // Going through copyFrom with a default-built row means any field added there is cleared as
    // well.
    copyFrom(configData{});
}

void GameConfigData::resetRunState() {
    stopAuto = false;
    currentMaxLv = 0;
    currentSpaceNum = 0;
    mIsMap = false;
    mmaxmetre = 0;
    mIschallengeRelive = false;
    mIsWin = false;
    mCurrentMap = 0;
    // Starts at -1, not 0, matching its declaration.
    mNewCatIndex = -1;
    mCompoundCatId = 0;
    mIsGetNewCat = false;
    m_freecount = 0;
    m_freetime = 0;
    m_spinId = 0;
    m_auto = 0;
    // The copied spinNumber is lost here; it returns only with the next copyFrom.
    m_spinfree = 0;
}
