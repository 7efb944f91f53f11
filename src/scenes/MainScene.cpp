#include "src/scenes/MainScene.h"

#include "engine/core/GameObject.h"
#include "engine/render/AssetSource.h"
#include "engine/time/Clock.h"
#include "engine/ui/Template.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/scenes/LoadScene.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/UIFormData.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/UIManager.h"

MainScene* MainScene::Active = nullptr;

void MainScene::awake() {
    Active = this;
}

void MainScene::onDestroy() {
    if (Active == this) Active = nullptr;
}

namespace {

// The tutorial is a later feature: opening it without its template would only pause auto merge.
bool tutorialInContent() {
    const auto* forms = TableWrapper<UIFormData>::Instance;
    const UIFormData* row =
        forms ? forms->GetData(static_cast<int32_t>(UIPanelType::TUTORIAL)) : nullptr;
    std::vector<uint8_t> bytes;
    return row && engine::render::defaultAssetSource().read(row->Path + ".json", bytes) &&
           engine::ui::TemplateLibrary::instance().load(row->Path);
}

}  // namespace

bool MainScene::Begin(MyTimer::TimerManager& timers) {
    if (GameManager::PlayerData().guide != kGuideSkipped && GlobalUI::Active && tutorialInContent())
        GlobalUI::Active->PreloadTutorial();
    Global::SetconfigData();
    UIManager::Instance().PushPanel(UIPanelType::MAINPANEL);
    const bool opened = UIManager::Instance().current() != nullptr;
    if (LoadScene::Active) LoadScene::Active->Finish();
    Global::OfflineProfit();
    Global::ResetCatBoxShowTime();
    ResumeAuto(timers, engine::clock().nowMs() / 1000);
    return opened;
}

void MainScene::ResumeAuto(MyTimer::TimerManager& timers, int64_t nowSeconds) {
    auto& pd = GameManager::PlayerData();
    if (pd.FinishAutoTime > nowSeconds) {
        pd.AutoAllTime = pd.FinishAutoTime - nowSeconds;
        timers.SetTimer(GameConfigData::mAutoTime, pd.AutoAllTime, {});
    } else {
        pd.AutoAllTime = 0;
        pd.FinishAutoTime = 0;
    }
}
