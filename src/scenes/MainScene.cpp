#include "src/scenes/MainScene.h"

#include "engine/core/GameObject.h"
#include "engine/render/AssetSource.h"
#include "engine/time/Clock.h"
#include "engine/ui/Template.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/TaskProgress.h"
#include "src/scenes/LoadScene.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/UIFormData.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/UIManager.h"

bool MainScene::openScreen(MyTimer::TimerManager& timers) {
    // The guide is not pushed here: the main screen opens it itself (Tutorial::startGuide) at the
    // step it resumes, over the main screen.
    Global::SetconfigData();
    // Whether or not the server's list came (offline, or a table with new rows), every task has
    // its entry before the first merge can count.
    Player::TaskProgress::completeFromTable();
    UIManager::Instance().PushPanel(UIPanelType::MAINPANEL);
    const bool opened = UIManager::Instance().current() != nullptr;
    if (LoadScene::Active) LoadScene::Active->Finish();
    Global::OfflineProfit();
    Global::ResetCatBoxShowTime();
    resumeAuto(timers, engine::clock().nowMs() / 1000);
    return opened;
}

void MainScene::resumeAuto(MyTimer::TimerManager& timers, int64_t nowSeconds) {
    auto& pd = GameManager::PlayerData();
    if (pd.FinishAutoTime > nowSeconds) {
        pd.AutoAllTime = pd.FinishAutoTime - nowSeconds;
        timers.SetTimer(GameConfigData::mAutoTime, pd.AutoAllTime, {});
    } else {
        pd.AutoAllTime = 0;
        pd.FinishAutoTime = 0;
    }
}
