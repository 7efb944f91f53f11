/*
 * Ties the game server's message ids to the handler classes and holds two small helpers those
 * handlers share. NetGameManager calls registerAll once, when it is first initialised, and from
 * then on the client can pass each registered message to its Execute.
 */
#include "src/servers/GameHandlers.h"

#include "src/servers/GameMsgId.h"
#include "src/servers/ServerUiHooks.h"
#include "src/ui/TopTips.h"

// The hooks object is made on the first call and shared by every caller, so a hook set in one
// place is seen by all handlers.
ServerUiHooks& ServerUiHooks::instance() {
    static ServerUiHooks hooks;
    return hooks;
}

void showCodeTip(int32_t code) {
    TopTips::ShowTopTips(code);
}

namespace cats::servers::game {

// A new message needs its id in GameMsgId.h, its class in GameHandlers.h and a line here; the enum
// and class names need not match, as PLAYINFO with PlayerInfo shows.
void registerAll(NetGameClient& c) {
    using G = GAME_MSG_ID;
    c.registerDelegate(G::ENTER_GAME, &EnterGame::Execute);
    c.registerDelegate(G::BASEINFO, &BaseInfo::Execute);
    c.registerDelegate(G::SAVEINFO, &SaveInfo::Execute);
    c.registerDelegate(G::SIGNININFO, &SignInInfo::Execute);
    c.registerDelegate(G::SIGNIN, &SignIn::Execute);
    c.registerDelegate(G::TASKINFO, &TaskInfo::Execute);
    c.registerDelegate(G::UPDATETASK, &UpdateTask::Execute);
    c.registerDelegate(G::OFFLINEPROFIT, &OfflineProfit::Execute);
    c.registerDelegate(G::PLAYINFO, &PlayerInfo::Execute);
    c.registerDelegate(G::PLAYINFOUPDATE, &PlayInfoUpdate::Execute);
    c.registerDelegate(G::MAPRNAKLIST, &MapRankList::Execute);
    c.registerDelegate(G::GAMECONFIG, &GameConfig::Execute);
    c.registerDelegate(G::MAILCHECK, &MailCheck::Execute);
    c.registerDelegate(G::MAILLIST, &MailList::Execute);
    c.registerDelegate(G::MAILONE, &MailOne::Execute);
    c.registerDelegate(G::MAILREAD, &MailRead::Execute);
    c.registerDelegate(G::MAILRECEIVE, &MailReceive::Execute);
    c.registerDelegate(G::MAILDEL, &MailDel::Execute);
    c.registerDelegate(G::MAILALLREC, &MailAllReceive::Execute);
    c.registerDelegate(G::MAILALLDEL, &MailAllDel::Execute);
    c.registerDelegate(G::SPININFO, &SpinInfo::Execute);
    c.registerDelegate(G::SPIN, &Spin::Execute);
}

}  // namespace cats::servers::game
