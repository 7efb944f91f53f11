#include "src/platform/SDK.h"
#include "src/servers/GameHandlers.h"
#include "src/servers/NetGameManager.h"

void EnterGame::Execute(JsonData* data) {
    NetGameManager* net = NetGameManager::instance();
    if (!net) return;
    const int32_t code = (*data)["code"].ToInt();
    if (code != 0) {
        net->enterGameFailed(code);
        return;
    }
    if ((*data)["isnew"].ToInt() == 1) {
        const std::string acc = (*data)["acc"].ToString();
        if (SDK::current) SDK::current->SaveAccount(acc);
    }
    net->enteredServer();
    net->enterGameSuccess();
}
