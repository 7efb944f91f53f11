// The game server's rules: the dispatch of one message to its family, and what every message
// shares (the full-disk refusal, the writes stored by the save writer, the last-seen time). The
// families live beside it in GameRulesEnter, GameRulesRecords, GameRulesDaily, GameRulesRanks and
// GameRulesMail.

#include "server/GameRules.h"

#include "server/GameRulesCommon.h"
#include "server/GroupCommit.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/Random.h"

namespace catsrv {

// Handle wraps Dispatch, which picks a handler by the message id once the session has entered.
// Handlers that store something build a SaveJob and give it to Write with an answer function,
// which runs at once or after the save writer is done. Stored turns the job's outcome into a
// refusal, a dropped connection or the success reply. A full disk is therefore met in two places:
// as an exception caught in Handle, or as the error carried by a finished job. After a handled
// message the account's last-seen time is refreshed now and then.
GameRules::GameRules(Store& store, const GameLimits& limits, ServerClock& clock,
                     RulesSettings settings)
    : m_store(store), m_limits(limits), m_clock(clock), m_settings(std::move(settings)) {
    // Spun calls this without checking it, so it must never stay empty.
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
        // Drops what the failed message had already added, so the client gets the refusal alone;
        // replies that were in `out` before this message stay.
        out.resize(replies);
        const int id = MessageId(msg);
        // The three record messages get their own code: SAVEINFO is refused with 50001, SPIN with
        // 50006.
        const bool record = id == SAVEINFO || id == UPDATETASK || id == PLAYINFOUPDATE;
        out.push_back(Reply(id, record ? kCodeRecordRefused : kCodeBadRequest));
        return {};
    }
}

engine::Status GameRules::Write(GameSession& s, SaveJob job, bool onLoop, Answer answer,
                                std::vector<Tree>& out) {
    // The writer is used only if the session offers the matching way to answer later; otherwise
    // the job is stored inline below and answered before returning.
    if (m_settings.saves && (onLoop ? bool(s.deferWork) : bool(s.defer))) {
        if (onLoop)
            m_settings.saves->Submit(std::move(job), [later = s.deferWork(),
                                                      answer = std::move(answer)](SaveJob& done) {
                // The job is copied into the work because `done` is only a reference from the
                // writer's callback, while the work runs later on the connection's loop.
                later([answer, done](std::vector<Tree>& replies) { return answer(done, replies); });
            });
        else
            m_settings.saves->Submit(
                std::move(job), [later = s.defer(), answer = std::move(answer)](SaveJob& done) {
                    // The caller's `out` may be gone by the time this runs, so the replies are
                    // gathered in a vector of their own and handed over with any reason to drop
                    // the connection.
                    std::vector<Tree> replies;
                    engine::Status answered = answer(done, replies);
                    later(std::move(replies), answered.error());
                });
        // Success here means only that the job was queued; `out` gets nothing, and a failure of
        // the write reaches the client through the answer.
        return {};
    }
    m_store.SaveAll({&job});
    return answer(job, out);
}

engine::Status GameRules::Stored(const SaveJob& job, int id, const std::string& tag,
                                 const std::string& peer, std::vector<Tree>& out,
                                 const std::function<void(std::vector<Tree>&)>& ok) {
    const bool record = job.op == SaveJob::Op::Record;
    // The error is looked at first, since `saved` says nothing about a write that failed.
    if (job.error) {
        try {
            std::rethrow_exception(job.error);
        } catch (const StoreFull& e) {
            // Refused with a code and the connection kept: what is stored stays as it was.
            CountRefusal(Refusal::DiskFull, peer, e.what());
            out.push_back(Reply(id, record ? kCodeRecordRefused : kCodeBadRequest));
            return {};
        } catch (const std::exception& e) {
            Error("game client {} (account {}): request failed: {}", peer, tag, e.what());
            return engine::Failure{std::string("request failed: ") + e.what()};
        }
    }
    // Only a Record job treats an unset `saved` as a replaced session. For other operations the
    // flag still reaches `ok`, which reads it itself, as SignIn does.
    if (record && !job.saved) return StaleReply(tag, id, out);
    ok(out);
    return {};
}

GameRules::Answer GameRules::Acknowledge(int id, const GameSession& s) {
    // Tag and peer are copied, not referenced: the answer may run on the writer's thread, where
    // the session must not be touched.
    return [id, tag = s.tag, peer = s.peer](const SaveJob& done, std::vector<Tree>& replies) {
        return Stored(done, id, tag, peer, replies,
                      [id](std::vector<Tree>& o) { o.push_back(Reply(id, kCodeOk)); });
    };
}

void GameRules::TouchQuietly(GameSession& s, int64_t now) {
    SaveJob job;
    job.op = SaveJob::Op::Touch;
    job.account = s.account;
    job.now = now;
    auto noted = [peer = s.peer](const SaveJob& done) {
        if (!done.error) return;
        try {
            std::rethrow_exception(done.error);
        } catch (const StoreFull& e) {
            CountRefusal(Refusal::DiskFull, peer, e.what());
        } catch (const std::exception& e) {
            Error("game client {}: last-seen time not stored: {}", peer, e.what());
        }
    };
    // Nothing waits for it: no answer depends on it, and later writes of the account queue
    // behind it.
    if (m_settings.saves) {
        m_settings.saves->Submit(std::move(job), noted);
        return;
    }
    m_store.SaveAll({&job});
    noted(job);
}

engine::Status GameRules::Dispatch(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    int id = MessageId(msg);
    if (id < 0) return engine::Failure{"message without a valid \"_id\""};
    if (id == ENTER_GAME) return Enter(s, msg, out);
    // Account 0 marks a session that has not entered, so any id but ENTER_GAME, even an unknown
    // one, ends the connection here.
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
            // The answer uses only copied strings, so it need not run on the connection's thread
            // and `onLoop` is false.
            handled = Write(
                s, CallJob([account = s.account](Store& st, SaveJob& j) {
                    st.ClearAccount(account);
                    j.saved = true;
                }),
                false,
                [tag = s.tag, peer = s.peer](const SaveJob& done, std::vector<Tree>& replies) {
                    // Success adds no reply, just a log line; a full disk still answers with a
                    // code through Stored.
                    return Stored(done, CLEAR, tag, peer, replies, [&](std::vector<Tree>&) {
                        Info("account {} cleared its records", tag);
                    });
                },
                out);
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
            // `handled` keeps its default, which is success, so an unknown id is logged and the
            // connection goes on.
            Warn("account {}: no handler for message {}", s.tag, id);
            break;
    }
    // Limits the writes: with lastTouch at 1000, a message at 1029 stores nothing and one at 1030
    // does. A message whose answer is still pending counts as handled too, and lastTouch moves on
    // even if the touch later fails.
    if (handled.ok() && now - s.lastTouch >= 30 && id != OFFLINEPROFIT) {
        TouchQuietly(s, now);
        s.lastTouch = now;
    }
    return handled;
}

void GameRules::Closed(GameSession& s) {
    // Stored without the 30-unit gap, so the last-seen time ends at the disconnect; a session that
    // never entered has no account to note.
    if (s.account != 0) TouchQuietly(s, m_clock.Now());
}

}  // namespace catsrv
