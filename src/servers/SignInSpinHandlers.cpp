// The daily sign-in and the spin wheel.
#include <vector>

#include "engine/log/Log.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/JsonHelper.h"
#include "src/servers/GameHandlers.h"
#include "src/servers/ServerUiHooks.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/spinData.h"
#include "src/ui/UIPanelType.h"

namespace {

void openPanel(UIPanelType kind) {
    // With no push hook installed the request to open a panel is simply ignored.
    if (auto& push = GameHooks::instance().pushPanel) push(static_cast<int32_t>(kind));
}

}  // namespace

void SignInInfo::Execute(JsonData* data) {
    JsonData& info = (*data)["SignInData"];
    auto& sign = GameManager::LoginSignInData();
    sign.curIndex = info["curIndex"].toInt();
    sign.curStatus = info["curStatus"].toInt();
    JsonHelper::Save(CacheKey::SignInListData, sign);
    const auto& hooks = ServerUiHooks::instance();
    if (hooks.refreshRedDots) hooks.refreshRedDots();
    // The panel opens last, after the new state is stored and cached, so it can draw from current
    // values. Any type other than 1 just refreshes the data and the red dots.
    if (info["type"].toInt() == 1) openPanel(UIPanelType::SIGNINPANEL);
}

void SignIn::Execute(JsonData* data) {
    if ((*data)["code"].toInt() != 0) {
        // No tip; the panel only learns that its take is over.
        if (auto& refused = ServerUiHooks::instance().signInRefused) refused();
        return;
    }
    auto& sign = GameManager::LoginSignInData();
    // A successful take updates the index alone; curStatus keeps the value from the last
    // SignInInfo.
    sign.curIndex = (*data)["curIndex"].toInt();
    JsonHelper::Save(CacheKey::SignInListData, sign);
    const auto& hooks = ServerUiHooks::instance();
    // The reply does not say which button was pressed, so the type remembered from the request
    // picks the normal or double reward.
    if (hooks.signInReward) hooks.signInReward(hooks.signInType);
}

void SpinInfo::Execute(JsonData* data) {
    JsonData& info = (*data)["spininfo"];
    GameConfigData::m_freecount = info["freecount"].toInt();
    GameConfigData::m_freetime = info["freetime"].toLong();
    const auto& hooks = ServerUiHooks::instance();
    if (hooks.refreshRedDots) hooks.refreshRedDots();
    if (info["type"].toInt() == 1)
        openPanel(UIPanelType::SPINPANEL);
    else if (hooks.redrawSpinPanel)
        hooks.redrawSpinPanel();
}

void Spin::Execute(JsonData* data) {
    const auto& hooks = ServerUiHooks::instance();
    // The call uses up the panel's one awaited reply, so it must run once per message and before
    // any other check. With the hook empty the reply is processed as usual.
    if (hooks.takeSpinReply && !hooks.takeSpinReply()) {
        engine::Log::warning("spin: a reply no spin waits for; dropped");
        return;
    }
    const int32_t code = (*data)["code"].toInt();
    if (code != 0) {
        showCodeTip(code);
        return;
    }
    const int32_t type = (*data)["type"].toInt();
    GameConfigData::m_spinId = (*data)["spinId"].toInt();
    // Other types end here, before any charge, although m_spinId has already been replaced.
    if (type != 0 && type != 1) return;
    int32_t index = -1;
    if (auto* table = TableWrapper<spinData>::Instance) {
        int32_t i = 0;
        // The wheel wants a position, not an ID. If the table yields rows 11, 12 and 13 in that
        // order, spinId 13 gives index 2 and the wheel is sent to -2.
        for (const auto& [id, row] : table->GetDictionary()) {
            if (row.ID == GameConfigData::m_spinId) {
                index = i;
                break;
            }
            ++i;
        }
    }
    // A prize the wheel does not have: no charge, no turn.
    if (index < 0) {
        engine::Log::errorf("spin: row {} is not in the wheel table; nothing granted",
                            GameConfigData::m_spinId);
        return;
    }
    // Only type 1 costs diamonds; type 0 turns the wheel without a charge. The charge waits until
    // the code, the type and the row have all passed.
    if (type == 1) Global::ReduceDiamond(GameConfigData::spinPrice);
    if (auto& wheel = hooks.startWheel) wheel(-index);
}
