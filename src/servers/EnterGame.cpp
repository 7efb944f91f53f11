/*
 * Acts on the game server's answer to an enter request. A non-zero code ends at enterGameFailed;
 * otherwise the account of a new player is saved, the connection is marked online, a changed Gid
 * is stored, and enterGameSuccess lets the game go on.
 */
#include "src/core/GameManager.h"
#include "src/platform/SDK.h"
#include "src/player/JsonHelper.h"
#include "src/servers/GameHandlers.h"
#include "src/servers/NetGameManager.h"

void EnterGame::Execute(JsonData* data) {
    NetGameManager* net = NetGameManager::live();
    if (!net) return;
    const int32_t code = (*data)["code"].toInt();
    if (code != 0) {
        net->enterGameFailed(code);
        return;
    }
    if ((*data)["isnew"].toInt() == 1) {
        const std::string acc = (*data)["acc"].ToString();
        if (SDK::current) SDK::current->SaveAccount(acc);
    }
    // Comes before enterGameSuccess, so whatever that call starts finds the online mark already
    // set.
    net->enteredServer();
    // The server's number for this player, shown in the settings; kept in the record.
    if (JsonData* gid = nullptr; data->TryGetValue("gid", gid) && gid && gid->toLong() != 0 &&
                                 GameManager::PlayerData().Gid != gid->toLong()) {
        GameManager::PlayerData().Gid = gid->toLong();
        JsonHelper::Save(CacheKey::PlayerData, GameManager::PlayerData());
    }
    net->enterGameSuccess();
}
