// The handlers of the game server's replies and pushes, one class per message. A handler reads
// its fields one after the other; a missing key stops it with an error the dispatcher logs, and
// whatever it set before stays set.
#pragma once

#include "src/net/JsonData.h"
#include "src/net/NetGameClient.h"

namespace cats::servers::game {
// Registers every handler below for its id on the game connection.
void registerAll(NetGameClient& client);
}  // namespace cats::servers::game

// Text ids the handlers show: a reply's non-zero "code" is itself a text id.
void showCodeTip(int32_t code);

#define CATS_GAME_HANDLER(Name)              \
    struct Name {                            \
        static void Execute(JsonData* data); \
    };

CATS_GAME_HANDLER(EnterGame)
CATS_GAME_HANDLER(BaseInfo)
CATS_GAME_HANDLER(SaveInfo)
CATS_GAME_HANDLER(SignInInfo)
CATS_GAME_HANDLER(SignIn)
CATS_GAME_HANDLER(TaskInfo)
CATS_GAME_HANDLER(UpdateTask)
CATS_GAME_HANDLER(OfflineProfit)
CATS_GAME_HANDLER(PlayerInfo)
CATS_GAME_HANDLER(PlayInfoUpdate)
CATS_GAME_HANDLER(MapRankList)
CATS_GAME_HANDLER(GameConfig)
CATS_GAME_HANDLER(MailCheck)
CATS_GAME_HANDLER(MailList)
CATS_GAME_HANDLER(MailOne)
CATS_GAME_HANDLER(MailRead)
CATS_GAME_HANDLER(MailReceive)
CATS_GAME_HANDLER(MailDel)
CATS_GAME_HANDLER(MailAllReceive)
CATS_GAME_HANDLER(MailAllDel)
CATS_GAME_HANDLER(SpinInfo)
CATS_GAME_HANDLER(Spin)

#undef CATS_GAME_HANDLER
