// The game server's daily rewards: the sign-in cycle and the spin wheel, both counted per
// server day.

#include "server/GameRules.h"

#include <algorithm>

#include "server/GameRulesCommon.h"
#include "server/Log.h"

namespace catsrv {

// Answers the sign-in and spin messages from per-account rows that hold a day and a count,
// compared with the server clock's current day. The info methods only read those rows. SignIn and
// Spin send a conditional update through Write and choose their reply from the job's `saved` flag,
// on the connection's own thread. A granted spin then goes to Spun, which draws the prize and adds
// the refreshed spin info after the spin reply.
engine::Status GameRules::SignInInfo(GameSession& s, std::vector<Tree>& out) {
    SignInRow row = m_store.GetSignIn(s.account);
    int64_t today = m_clock.Day();
    const auto& days = m_limits.signInDays;
    int32_t index, status;
    // `count` is the number of sign-ins so far, and the cycle wraps by modulo, so `signInDays`
    // must not be empty. With seven entries and a count of 7 taken today, the index is days[6]
    // with status 2; the next day it is days[0] with status 1.
    if (row.day == today && row.count > 0) {
        index = days[static_cast<size_t>((row.count - 1) % static_cast<int32_t>(days.size()))];
        status = 2;
    } else {
        index = days[static_cast<size_t>(row.count % static_cast<int32_t>(days.size()))];
        status = 1;
    }
    Tree data = NewObject();
    data->Set("curIndex", index);
    data->Set("curStatus", status);
    data->Set("type", 1);
    Tree reply = NewMessage(SIGNININFO);
    reply->Set("SignInData", std::move(data));
    out.push_back(std::move(reply));
    return {};
}

engine::Status GameRules::SignIn(GameSession& s, std::vector<Tree>& out) {
    // Fixed before the job is queued, so a write that lands after midnight still counts for the
    // day of the request.
    const int64_t today = m_clock.Day();
    SaveJob job = CallJob([account = s.account, today](Store& st, SaveJob& j) {
        j.saved = st.TakeSignIn(account, today);
    });
    // `onLoop` is true because the answer uses the session by reference and reads the store again.
    return Write(
        s, std::move(job), true,
        [this, &s](const SaveJob& done, std::vector<Tree>& replies) {
            return Stored(done, SIGNIN, s.tag, s.peer, replies, [&](std::vector<Tree>& o) {
                const bool taken = done.saved;
                SignInRow row = m_store.GetSignIn(s.account);
                const auto& days = m_limits.signInDays;
                // The row is read after the write, so count - 1 is the sign-in just taken, or the
                // earlier one if today was already used. The max keeps a count of 0 from giving a
                // negative index.
                int32_t index = days[static_cast<size_t>(std::max(row.count - 1, 0) %
                                                         static_cast<int32_t>(days.size()))];
                Tree reply = Reply(SIGNIN, taken ? kCodeOk : kCodeAlreadySignedIn);
                reply->Set("curIndex", index);
                o.push_back(std::move(reply));
                if (taken) Info("account {} signed in for day {} of the cycle", s.tag, index);
            });
        },
        out);
}

engine::Status GameRules::SpinInfo(GameSession& s, int type, std::vector<Tree>& out) {
    SpinRow row = m_store.GetSpin(s.account);
    // A row from an earlier day counts as nothing used; the stored row is not reset here.
    int32_t used = row.day == m_clock.Day() ? row.used : 0;
    Tree info = NewObject();
    info->Set("freecount", used);
    info->Set("freetime", m_clock.SecondsToNextDay());
    info->Set("type", type);
    Tree reply = NewMessage(SPININFO);
    reply->Set("spininfo", std::move(info));
    out.push_back(std::move(reply));
    return {};
}

engine::Status GameRules::Spin(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    engine::Result<int64_t> asked = NeedInt(msg, "type");
    ENGINE_TRY(asked);
    const int64_t type = *asked;
    // A missing or non-integer type drops the connection, while a whole number out of range is
    // only refused.
    if (type != 0 && type != 1) {
        Tree reply = Reply(SPIN, kCodeBadRequest);
        reply->Set("type", static_cast<int32_t>(2));
        reply->Set("spinId", 0);
        out.push_back(std::move(reply));
        return {};
    }
    // Type 1 uses up no free spin and writes nothing, so it is drawn at once.
    if (type == 1) return Spun(s, 1, out);
    SaveJob job =
        CallJob([account = s.account, today = m_clock.Day(), most = m_limits.freeSpinsPerDay](
                    Store& st, SaveJob& j) { j.saved = st.UseFreeSpin(account, today, most); });
    return Write(
        s, std::move(job), true,
        [this, &s](const SaveJob& done, std::vector<Tree>& replies) -> engine::Status {
            // What falls past this branch was stored without error but not granted: the day's free
            // spins are used up.
            if (done.error || done.saved) {
                engine::Status spun;
                // `ok` returns nothing, so Spun's status is carried out through `spun`. After a
                // full disk Stored succeeds without calling `ok`, and `spun` stays at success with
                // the refusal already in `replies`.
                ENGINE_TRY(Stored(done, SPIN, s.tag, s.peer, replies,
                                  [&](std::vector<Tree>& o) { spun = Spun(s, 0, o); }));
                return spun;
            }
            Tree reply = Reply(SPIN, kCodeNoFreeSpin);
            reply->Set("type", 0);
            reply->Set("spinId", 0);
            replies.push_back(std::move(reply));
            return {};
        },
        out);
}

engine::Status GameRules::Spun(GameSession& s, int type, std::vector<Tree>& out) {
    int64_t total = 0;
    for (auto& [id, w] : m_limits.spinWeights) total += std::max(w, 0);
    // Stands if no weight is positive; the list must have at least one entry.
    int32_t pick = m_limits.spinWeights.front().first;
    if (total > 0) {
        // Weighted draw: with weights 10, 0 and 30 the total is 40. For r = 12 the first entry is
        // passed, leaving 2; the second is skipped, and 2 < 30 picks the third.
        int64_t r = static_cast<int64_t>(m_settings.random() % static_cast<uint64_t>(total));
        for (auto& [id, w] : m_limits.spinWeights) {
            if (w <= 0) continue;
            if (r < w) {
                pick = id;
                break;
            }
            r -= w;
        }
    }
    Tree reply = Reply(SPIN, kCodeOk);
    reply->Set("type", type);
    reply->Set("spinId", pick);
    out.push_back(std::move(reply));
    // Comes after the stored update, so for a free spin `freecount` already includes the one just
    // used.
    return SpinInfo(s, 0, out);
}

}  // namespace catsrv
