// The game server's rules: the dispatch of one message to its family, and what every message
// shares (the full-disk refusal, the last-seen time). The families live beside it in
// GameRulesEnter, GameRulesRecords, GameRulesDaily, GameRulesRanks and GameRulesMail.

#include "server/GameRules.h"

#include "server/GameRulesCommon.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/Random.h"

namespace catsrv {

GameRules::GameRules(Store& store, const GameLimits& limits, ServerClock& clock,
                     RulesSettings settings)
    : m_store(store), m_limits(limits), m_clock(clock), m_settings(std::move(settings)) {
    if (!m_settings.random) m_settings.random = std::mt19937_64(OsRandom64());
}

engine::Status GameRules::Handle(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    const size_t replies = out.size();
    try {
        return Dispatch(s, msg, out);
    } catch (const StoreFull& e) {
        // The request is refused with a code and the connection kept: what is stored stays as
        // it was, reads go on, and writes work again once there is space.
        CountRefusal(Refusal::DiskFull, s.peer, e.what());
        out.resize(replies);
        const int id = MessageId(msg);
        const bool record = id == SAVEINFO || id == UPDATETASK || id == PLAYINFOUPDATE;
        out.push_back(Reply(id, record ? kCodeRecordRefused : kCodeBadRequest));
        return {};
    }
}

void GameRules::TouchQuietly(GameSession& s, int64_t now) {
    try {
        m_store.Touch(s.account, now);
    } catch (const StoreFull& e) {
        CountRefusal(Refusal::DiskFull, s.peer, e.what());
    }
}

engine::Status GameRules::Dispatch(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    int id = MessageId(msg);
    if (id < 0) return engine::Failure{"message without a valid \"_id\""};
    if (id == ENTER_GAME) return Enter(s, msg, out);
    if (s.account == 0)
        return engine::Failure{"message " + std::to_string(id) + " before entering the game"};
    int64_t now = m_clock.Now();
    engine::Status handled;
    switch (id) {
        case SAVEINFO:
            handled = Save(s, msg, out);
            break;
        case SIGNININFO:
            handled = SignInInfo(s, out);
            break;
        case SIGNIN:
            handled = SignIn(s, out);
            break;
        case UPDATETASK:
            handled = UpdateTask(s, msg, out);
            break;
        case OFFLINEPROFIT:
            handled = Offline(s, msg, out);
            break;
        case PLAYINFOUPDATE:
            handled = PlayInfoUpdate(s, msg, out);
            break;
        case MAPRNAKLIST:
            handled = Rank(s, msg, out);
            break;
        case CLEAR:
            m_store.ClearAccount(s.account);
            Info("account {} cleared its records", s.tag);
            break;
        case MAILCHECK:
        case MAILREAD:
        case MAILRECEIVE:
        case MAILDEL:
        case MAILALLREC:
        case MAILALLDEL:
            handled = Mail(s, id, msg, out);
            break;
        case SPININFO:
            handled = SpinInfo(s, 1, out);
            break;
        case SPIN:
            handled = Spin(s, msg, out);
            break;
        default:
            Warn("account {}: no handler for message {}", s.tag, id);
            break;
    }
    if (handled.ok() && now - s.lastTouch >= 30 && id != OFFLINEPROFIT) {
        TouchQuietly(s, now);
        s.lastTouch = now;
    }
    return handled;
}

void GameRules::Closed(GameSession& s) {
    if (s.account != 0) TouchQuietly(s, m_clock.Now());
}

}  // namespace catsrv
