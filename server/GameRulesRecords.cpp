// The game server's records: the player record, the task list and the run-map record checked
// and stored (by the save writer) in the entered session, and the offline gold.

#include "server/GameRules.h"

#include <algorithm>

#include "server/GameRulesCommon.h"
#include "server/GroupCommit.h"
#include "server/Log.h"
#include "server/Metrics.h"

namespace catsrv {

// The empty status returned means the request was handled: the client gets a refusal code for its
// own message id instead of a failure.
engine::Status GameRules::StaleReply(const std::string& tag, int id, std::vector<Tree>& out) {
    Refused("stale_session");
    Warn("account {}: record from an older connection refused; a newer one has entered", tag);
    out.push_back(Reply(id, kCodeRecordRefused));
    return {};
}

// CheckAllInfo fills rec from the client's object, and it is rec, not the message, that is stored.
// The reply follows from the callback once the job is done.
engine::Status GameRules::Save(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    JsonData* in = nullptr;
    msg.TryGetValue("allInfo", in);
    int64_t now = m_clock.Now();
    Tree rec;
    Check c = CheckAllInfo(in, m_limits, now, rec);
    // Drop fails the request as a whole, while Refuse answers with a code and leaves the stored
    // record alone. Nothing is queued in either case.
    if (c.verdict == Verdict::Drop) return engine::Failure{"player record refused: " + c.reason};
    if (c.verdict == Verdict::Refuse) {
        Refused("record_out_of_range");
        Warn("account {}: player record refused, the stored one is kept: {}", s.tag, c.reason);
        out.push_back(Reply(SAVEINFO, kCodeRecordRefused));
        return {};
    }
    JsonData* nameField = nullptr;
    // The name goes to the store beside the record. No value means the record has no name field,
    // which is not the same as an empty name.
    std::optional<std::string> name;
    if (rec->TryGetValue("name", nameField) && nameField) name = nameField->stringValue();
    // The session number goes with the job so that a record from a connection since replaced can
    // be told apart and refused.
    SaveJob job{s.account, RecordKind::AllInfo, rec->toJson(), std::move(name), s.number};
    // The tag and peer are copied, so the callback does not need the session. SaveTime is the time
    // the record was checked with, not the time the write ended.
    return Write(
        s, std::move(job), false,
        [tag = s.tag, peer = s.peer, now](const SaveJob& done, std::vector<Tree>& replies) {
            return Stored(done, SAVEINFO, tag, peer, replies, [now](std::vector<Tree>& o) {
                Tree reply = NewMessage(SAVEINFO);
                reply->Set("SaveTime", now);
                o.push_back(std::move(reply));
            });
        },
        out);
}

// Works as Save does, but the client gets a plain acknowledgement, with no time in it.
engine::Status GameRules::UpdateTask(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    JsonData* in = nullptr;
    msg.TryGetValue("AchievementTaskList", in);
    Tree list;
    Check c = CheckTaskList(in, m_limits, list);
    if (c.verdict == Verdict::Drop) return engine::Failure{"task list refused: " + c.reason};
    if (c.verdict == Verdict::Refuse) {
        Refused("record_out_of_range");
        Warn("account {}: task list refused, the stored one is kept: {}", s.tag, c.reason);
        out.push_back(Reply(UPDATETASK, kCodeRecordRefused));
        return {};
    }
    SaveJob job{s.account, RecordKind::Tasks, list->toJson(), std::nullopt, s.number};
    return Write(s, std::move(job), false, Acknowledge(UPDATETASK, s), out);
}

// Beside the record itself, the job carries the three figures the rank lists are built from, all
// taken from the checked copy.
engine::Status GameRules::PlayInfoUpdate(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    JsonData* in = nullptr;
    msg.TryGetValue("playInfo", in);
    Tree rec;
    Check c = CheckPlayInfo(in, m_limits, rec);
    if (c.verdict == Verdict::Drop) return engine::Failure{"run-map record refused: " + c.reason};
    if (c.verdict == Verdict::Refuse) {
        Refused("record_out_of_range");
        Warn("account {}: run-map record refused, the stored one is kept: {}", s.tag, c.reason);
        out.push_back(Reply(PLAYINFOUPDATE, kCodeRecordRefused));
        return {};
    }
    // The check must leave "parkour" with its map list and both challenge fields in rec, because
    // they are followed here without a test for null.
    JsonData& p = *rec->Get("parkour");
    // This is the highest map id, not the number of maps: ids 3, 7 and 5 give 7, and an empty list
    // gives 0.
    int32_t best = 0;
    for (const JsonData* m : p.Get("maplist")->Elements()) {
        JsonData* id = nullptr;  // every entry was rebuilt with its id by CheckPlayInfo
        if (m->TryGetValue("id", id) && id) best = std::max(best, id->intValue());
    }
    SaveJob job{s.account, RecordKind::PlayInfo, rec->toJson(), std::nullopt, s.number};
    // Stored with the record, so the ranks never run ahead of a record that was refused.
    job.ranks = {best, p.Get("challengenLv")->intValue(), p.Get("challengenCp")->intValue()};
    return Write(s, std::move(job), false, Acknowledge(PLAYINFOUPDATE, s), out);
}

// The client only says which cats it has. Their gold per second is added up from the server's
// table, the store returns the seconds away, and the callback multiplies the two.
engine::Status GameRules::Offline(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    JsonData* list = nullptr;
    if (!msg.TryGetValue("catlist", list) || !list || !list->isArray())
        return engine::Failure{"\"catlist\" is not a list"};
    // "catid" and "time" are read only so that a value of the wrong type fails the request; what
    // they hold is not used.
    int64_t ignored = 0;
    ENGINE_TRY(OptInt(msg, "catid", ignored));
    ENGINE_TRY(
        OptInt(msg, "time", ignored));  // the client's own counter; the server's clock decides
    // No more cats than board cells are taken: with 12 cells a list of 12 passes and one of 13 is
    // refused.
    if (list->Count() > m_limits.boardCells) {
        Warn("account {}: offline request with {} cats refused", s.tag, list->Count());
        out.push_back(Reply(OFFLINEPROFIT, kCodeBadRequest));
        return {};
    }
    int64_t perSecond = 0;
    for (const JsonData* e : list->Elements()) {
        // A value that is not a whole number fails the request; a number that is no known cat,
        // tested next, is answered with a code.
        if (!e || (e->Type() != JsonType::Int && e->Type() != JsonType::Long))
            return engine::Failure{"\"catlist\" holds a value that is not a cat id"};
        int64_t cat = e->toLong();
        // The sign is tested first because a negative id would turn into a huge index. Being
        // inside the table is not enough: the id must also be in catIds.
        if (cat < 0 || static_cast<size_t>(cat) >= m_limits.goldPerSecond.size() ||
            !m_limits.catIds.count(static_cast<int32_t>(cat))) {
            Warn("account {}: offline request with cat {} refused", s.tag, cat);
            out.push_back(Reply(OFFLINEPROFIT, kCodeBadRequest));
            return {};
        }
        // The same cat may be listed several times and counts each time: two cats at 5 and one at
        // 20 earn 30 a second.
        perSecond += m_limits.goldPerSecond[static_cast<size_t>(cat)];
    }
    SaveJob job;
    job.op = SaveJob::Op::ClaimOffline;
    job.account = s.account;
    job.now = m_clock.Now();
    s.lastTouch = job.now;
    return Write(
        s, std::move(job), false,
        [tag = s.tag, peer = s.peer, perSecond, cap = m_limits.offlineCapSeconds](
            const SaveJob& done, std::vector<Tree>& replies) {
            return Stored(done, OFFLINEPROFIT, tag, peer, replies, [&](std::vector<Tree>& o) {
                const int64_t away = done.result;
                // With 50000 seconds away, a cap of 36000 and 30 gold a second, allgold is 1080000
                // while checktime still says 50000. A negative time away pays nothing.
                const int64_t paid = std::min(away, cap);
                Tree reply = NewMessage(OFFLINEPROFIT);
                reply->Set("code", static_cast<int32_t>(kCodeOk));
                reply->Set("allgold",
                           MulGold(std::to_string(perSecond), std::max<int64_t>(paid, 0)));
                reply->Set("checktime", away);
                o.push_back(std::move(reply));
            });
        },
        out);
}

}  // namespace catsrv
