/*
 * Works out which red points the main screen shows, from player data, config values and tables.
 * Each refresh method reads the current state afresh and depends on no other, so they can run in
 * any order.
 */
#include "src/board/RedPoints.h"

#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/player/JsonHelper.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/announcementConfigData.h"
#include "src/tables/worshipData.h"
#include "src/ui/PanelView.h"

using cats::panelview::show;

void RedPoints::refreshMenu() {
    const bool signin = GameManager::LoginSignInData().curStatus == 1;
    bool task = false;
    for (const auto& t : GameManager::MissionAndAchievement().missionAndAchievementList)
        task =
            task || t.State == static_cast<int32_t>(Player::MissionAndAchievementState::CanReceive);
    show(main_.m_SigninRedPoint, signin);
    show(main_.m_TaskRedPoint, task);
    show(main_.m_FunctionRedPoint, signin || task);
}

void RedPoints::refreshSpin() {
    if (GameManager::PlayerData().Level() < GameConfigData::spinUnlocked) return;
    // With 3 free turns and a count of 2, one is left and the point shows; at a count of 3 it
    // hides.
    show(main_.m_SpinRedPoint, GameConfigData::m_spinfree - GameConfigData::m_freecount > 0);
}

void RedPoints::refreshWorship() {
    bool due = false;
    if (const auto* rows = TableWrapper<worshipData>::Instance)
        for (const auto& [id, row] : rows->GetDictionary())
            due = due || row.CatID == GameConfigData::currentMaxLv;
    show(main_.m_WorshipRedPoint, due);
}

void RedPoints::refreshNotices() {
    const auto* rows = TableWrapper<announcementConfigData>::Instance;
    const int32_t count = rows ? static_cast<int32_t>(rows->GetDictionary().size()) : 0;
    auto& pd = GameManager::PlayerData();
    // A change in either direction counts: 5 stored and 4 rows now also shows the point. Equal
    // counts leave it as it is rather than hiding it.
    if (count != pd.NoticeCount) {
        show(main_.m_NoticeRedPoint, true);
        pd.NoticeCount = count;
        JsonHelper::Save(CacheKey::PlayerData, pd);
    }
}

void RedPoints::showMail(bool on) {
    show(main_.m_MailRedPoint, on);
}
