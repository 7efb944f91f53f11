// The game server's enter: the account found or made, a new session stored by the save writer,
// and then the stored records pushed as the client asked.

#include "server/GameRules.h"

#include "server/GameRulesCommon.h"
#include "server/Launch.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/Random.h"
#include "src/net/JsonExt.h"

namespace catsrv {

namespace {

// The account name is the client's only credential; anything longer is not one of ours.
constexpr size_t kMaxAccountLen = 128;

}  // namespace

Tree GameRules::LoadTree(int64_t account, RecordKind kind) {
    std::optional<std::string> text = m_store.LoadRecord(account, kind);
    if (!text) return nullptr;
    try {
        return JsonExt::Parse(*text);
    } catch (const std::exception& e) {
        Error("stored record of account #{} does not read: {}", account, e.what());
        return nullptr;
    }
}

engine::Status GameRules::Enter(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    if (s.account != 0) return engine::Failure{"second enter request on one connection"};
    JsonData* acc = nullptr;
    std::string name;
    if (msg.TryGetValue("acc", acc) && acc && acc->Type() != JsonType::None) {
        if (acc->Type() != JsonType::String) return engine::Failure{"\"acc\" is not a text"};
        name = acc->stringValue();
    }
    int64_t baseinfo = 0, taskinfo = 0, playinfo = 0, scratch = 0;
    ENGINE_TRY(OptInt(msg, "baseinfo", baseinfo));
    ENGINE_TRY(OptInt(msg, "taskinfo", taskinfo));
    ENGINE_TRY(OptInt(msg, "playinfo", playinfo));
    ENGINE_TRY(OptInt(msg, "cid", scratch));
    ENGINE_TRY(OptInt(msg, "lang", scratch));
    // "ver" came later than the other keys: a client without it is served as before.
    JsonData* ver = nullptr;
    if (msg.TryGetValue("ver", ver) && ver && ver->Type() != JsonType::None) {
        if (ver->Type() != JsonType::String) return engine::Failure{"\"ver\" is not a text"};
        if (!m_settings.minClientVersion.empty() &&
            LaunchRules::CompareVersions(ver->stringValue(), m_settings.minClientVersion) < 0) {
            Info("enter from {} refused: its client version is below {}", s.peer,
                 m_settings.minClientVersion);
            Refused("client_too_old");
            out.push_back(Reply(ENTER_GAME, kCodeClientTooOld));
            return {};
        }
    }

    EnterAsk ask;
    ask.now = m_clock.Now();
    ask.base = baseinfo != 0;
    ask.tasks = taskinfo != 0;
    ask.play = playinfo != 0;
    std::optional<int64_t> id;
    if (!name.empty() && name.size() <= kMaxAccountLen) id = m_store.FindAccount(HashHex(name));
    SaveJob job;
    job.op = SaveJob::Op::Enter;
    job.now = ask.now;
    if (id) {
        job.account = *id;
    } else {
        if (m_settings.newAccounts &&
            !m_settings.newAccounts->Allow(AddressOf(s.peer), SteadyMs())) {
            CountRefusal(Refusal::AccountRate, s.peer);
            out.push_back(Reply(ENTER_GAME, kCodeBadRequest));
            return {};
        }
        if (!name.empty())
            Info("unknown account {} from {}: a new one is made", AccountTag(name), s.peer);
        name = NewAccountName();
        job.hash = HashHex(name);
        ask.isNew = true;
    }
    job.tag = std::string(ShortId(name));
    ask.name = std::move(name);
    // The records are read once the enter is stored, on this connection's thread: a save of a
    // replaced connection queued before it is then in them, and any after it is refused.
    return Write(
        s, std::move(job), true,
        [this, &s, ask = std::move(ask)](const SaveJob& done, std::vector<Tree>& replies) {
            return Entered(s, done, ask, replies);
        },
        out);
}

engine::Status GameRules::Entered(GameSession& s, const SaveJob& job, const EnterAsk& ask,
                                  std::vector<Tree>& out) {
    const bool isNew = ask.isNew;
    s.number = job.session;
    if (job.error) {
        try {
            std::rethrow_exception(job.error);
        } catch (const StoreFull& e) {
            CountRefusal(Refusal::DiskFull, s.peer, e.what());
            if (isNew) {
                out.push_back(Reply(ENTER_GAME, kCodeBadRequest));
                return {};
            }
            // An existing account still enters on a full disk, in its latest session.
            s.number = m_store.SessionOf(job.account);
        } catch (const std::exception& e) {
            Error("game client {}: enter failed: {}", s.peer, e.what());
            return engine::Failure{std::string("request failed: ") + e.what()};
        }
    }
    s.account = job.account;
    s.tag = AccountTag(ask.name);
    s.lastTouch = ask.now;
    Info("account {} entered from {}{}", s.tag, s.peer, isNew ? " (new)" : "");

    // A new account has no records to push, but one that asks for its tasks is told it has none
    // (an empty list), from which the client starts every task fresh.
    if (ask.base && !isNew) {
        if (Tree rec = LoadTree(s.account, RecordKind::AllInfo)) {
            // The game reads "name" in every base record; one never named gets an empty name.
            if (rec->isObject() && !rec->Contains("name")) rec->Set("name", "");
            Tree push = NewMessage(BASEINFO);
            push->Set("allInfo", std::move(rec));
            out.push_back(std::move(push));
        }
    }
    if (ask.tasks) {
        Tree list = isNew ? nullptr : LoadTree(s.account, RecordKind::Tasks);
        Tree push = NewMessage(TASKINFO);
        push->Set("AchievementTaskList", list && list->isArray() ? std::move(list) : NewArray());
        out.push_back(std::move(push));
    }
    if (ask.play && !isNew) {
        if (Tree rec = LoadTree(s.account, RecordKind::PlayInfo)) {
            Tree push = NewMessage(PLAYINFO);
            push->Set("playInfo", std::move(rec));
            out.push_back(std::move(push));
        }
    }
    // Mail waiting for the player: the client lights its mail point from this list.
    if (!isNew) {
        Tree mail = MailList(s.account);
        if (JsonData* list = mail->Get("mailList"); list && list->Count() > 0)
            out.push_back(std::move(mail));
    }
    Tree reply = Reply(ENTER_GAME, kCodeOk);
    reply->Set("isnew", isNew ? 1 : 0);
    if (isNew) reply->Set("acc", ask.name);
    // The player's public number (settings, rank lists); the account name stays secret.
    reply->Set("gid", s.account);
    out.push_back(std::move(reply));
    return {};
}

}  // namespace catsrv
