// Sections, each opening with a "// ---- name" line: helpers, dispatch, enter and records, sign-in
// and spin, ranks, mail.

#include "server/GameRules.h"

#include <algorithm>

#include "server/GroupCommit.h"
#include "server/Launch.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/Random.h"
#include "src/net/JsonExt.h"

namespace catsrv {

// ---- helpers ------------------------------------------------------------------------------------

namespace {

// The account name is the client's only credential; anything longer is not one of ours.
constexpr size_t kMaxAccountLen = 128;

// A field that must be a whole number when present; Drop reason otherwise.
bool OptInt(JsonData& msg, std::string_view key, int64_t& out, std::string& why) {
    JsonData* v = nullptr;
    if (!msg.TryGetValue(key, v) || !v || v->Type() == JsonType::None) return false;
    if (v->Type() == JsonType::Int)
        out = v->IntValue();
    else if (v->Type() == JsonType::Long)
        out = v->LongValue();
    else {
        why = "\"" + std::string(key) + "\" is not a whole number";
        return false;
    }
    return true;
}

Tree Reply(int id, int32_t code) {
    Tree t = NewMessage(id);
    t->Set("code", code);
    return t;
}

}  // namespace

std::optional<std::string> CreditRecord(const std::string& allInfo, const std::string& gold,
                                        int32_t diamond) {
    try {
        Tree rec = JsonExt::Parse(allInfo);
        if (!rec || !rec->IsObject()) return std::nullopt;
        JsonData* g = nullptr;
        std::string have = rec->TryGetValue("gold", g) && g && g->Type() == JsonType::String
                               ? g->StringValue()
                               : "0";
        if (!ValidGold(have)) have = "0";
        if (!gold.empty()) Replace(*rec, "gold", AddGold(have, gold));
        JsonData* d = nullptr;
        int64_t dia = rec->TryGetValue("diamond", d) && d ? d->ToLong() : 0;
        Replace(*rec, "diamond", static_cast<int64_t>(dia + diamond));
        return rec->toJson();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// ---- dispatch -----------------------------------------------------------------------------------

GameRules::GameRules(Store& store, const GameLimits& limits, ServerClock& clock,
                     RulesSettings settings)
    : m_store(store), m_limits(limits), m_clock(clock), m_settings(std::move(settings)) {
    if (!m_settings.random) m_settings.random = std::mt19937_64(OsRandom64());
}

std::string GameRules::Handle(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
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

std::string GameRules::Dispatch(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    int id = MessageId(msg);
    if (id < 0) return "message without a valid \"_id\"";
    if (id == ENTER_GAME) return Enter(s, msg, out);
    if (s.account == 0) return "message " + std::to_string(id) + " before entering the game";
    int64_t now = m_clock.Now();
    std::string why;
    switch (id) {
        case SAVEINFO:
            why = Save(s, msg, out);
            break;
        case SIGNININFO:
            why = SignInInfo(s, out);
            break;
        case SIGNIN:
            why = SignIn(s, out);
            break;
        case UPDATETASK:
            why = UpdateTask(s, msg, out);
            break;
        case OFFLINEPROFIT:
            why = Offline(s, msg, out);
            break;
        case PLAYINFOUPDATE:
            why = PlayInfoUpdate(s, msg, out);
            break;
        case MAPRNAKLIST:
            why = Rank(s, msg, out);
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
            why = Mail(s, id, msg, out);
            break;
        case SPININFO:
            why = SpinInfo(s, 1, out);
            break;
        case SPIN:
            why = Spin(s, msg, out);
            break;
        default:
            Warn("account {}: no handler for message {}", s.tag, id);
            break;
    }
    if (why.empty() && now - s.lastTouch >= 30 && id != OFFLINEPROFIT) {
        TouchQuietly(s, now);
        s.lastTouch = now;
    }
    return why;
}

void GameRules::Closed(GameSession& s) {
    if (s.account != 0) TouchQuietly(s, m_clock.Now());
}

// ---- enter and records --------------------------------------------------------------------------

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

std::string GameRules::Enter(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    if (s.account != 0) return "second enter request on one connection";
    JsonData* acc = nullptr;
    std::string name;
    if (msg.TryGetValue("acc", acc) && acc && acc->Type() != JsonType::None) {
        if (acc->Type() != JsonType::String) return "\"acc\" is not a text";
        name = acc->StringValue();
    }
    std::string why;
    int64_t baseinfo = 0, taskinfo = 0, playinfo = 0, scratch = 0;
    OptInt(msg, "baseinfo", baseinfo, why);
    OptInt(msg, "taskinfo", taskinfo, why);
    OptInt(msg, "playinfo", playinfo, why);
    OptInt(msg, "cid", scratch, why);
    OptInt(msg, "lang", scratch, why);
    if (!why.empty()) return why;
    // "ver" came later than the other keys: a client without it is served as before.
    JsonData* ver = nullptr;
    if (msg.TryGetValue("ver", ver) && ver && ver->Type() != JsonType::None) {
        if (ver->Type() != JsonType::String) return "\"ver\" is not a text";
        if (!m_settings.minClientVersion.empty() &&
            LaunchRules::CompareVersions(ver->StringValue(), m_settings.minClientVersion) < 0) {
            Info("enter from {} refused: its client version is below {}", s.peer,
                 m_settings.minClientVersion);
            refusal("client_too_old");
            out.push_back(Reply(ENTER_GAME, kCodeClientTooOld));
            return {};
        }
    }

    int64_t now = m_clock.Now();
    bool isNew = false;
    std::optional<int64_t> id;
    if (!name.empty() && name.size() <= kMaxAccountLen) id = m_store.FindAccount(HashHex(name));
    if (!id) {
        if (m_settings.newAccounts &&
            !m_settings.newAccounts->Allow(AddressOf(s.peer), SteadyMs())) {
            CountRefusal(Refusal::AccountRate, s.peer);
            out.push_back(Reply(ENTER_GAME, kCodeBadRequest));
            return {};
        }
        if (!name.empty())
            Info("unknown account {} from {}: a new one is made", AccountTag(name), s.peer);
        name = NewAccountName();
        id = m_store.CreateAccount(HashHex(name), now);
        isNew = true;
    }
    try {
        s.number = m_store.Enter(*id, now, std::string(ShortId(name)));
    } catch (const StoreFull& e) {
        // An existing account still enters on a full disk, in its latest session.
        CountRefusal(Refusal::DiskFull, s.peer, e.what());
        s.number = m_store.SessionOf(*id);
    }
    s.account = *id;
    s.tag = AccountTag(name);
    s.lastTouch = now;
    Info("account {} entered from {}{}", s.tag, s.peer, isNew ? " (new)" : "");

    // A new account has no records to push, but one that asks for its tasks is told it has none
    // (an empty list), from which the client starts every task fresh.
    if (baseinfo && !isNew) {
        if (Tree rec = LoadTree(s.account, RecordKind::AllInfo)) {
            // The game reads "name" in every base record; one never named gets an empty name.
            if (rec->IsObject() && !rec->Contains("name")) rec->Set("name", "");
            Tree push = NewMessage(BASEINFO);
            push->Set("allInfo", std::move(rec));
            out.push_back(std::move(push));
        }
    }
    if (taskinfo) {
        Tree list = isNew ? nullptr : LoadTree(s.account, RecordKind::Tasks);
        Tree push = NewMessage(TASKINFO);
        push->Set("AchievementTaskList", list && list->IsArray() ? std::move(list) : NewArray());
        out.push_back(std::move(push));
    }
    if (playinfo && !isNew) {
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
    if (isNew) reply->Set("acc", name);
    // The player's public number (settings, rank lists); the account name stays secret.
    reply->Set("gid", s.account);
    out.push_back(std::move(reply));
    return {};
}

std::string GameRules::Stale(GameSession& s, int id, std::vector<Tree>& out) {
    return StaleReply(s.tag, id, out);
}

std::string GameRules::StaleReply(const std::string& tag, int id, std::vector<Tree>& out) {
    refusal("stale_session");
    Warn("account {}: record from an older connection refused; a newer one has entered", tag);
    out.push_back(Reply(id, kCodeRecordRefused));
    return {};
}

std::string GameRules::Save(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    JsonData* in = nullptr;
    msg.TryGetValue("allInfo", in);
    int64_t now = m_clock.Now();
    Tree rec;
    Check c = CheckAllInfo(in, m_limits, now, rec);
    if (c.verdict == Verdict::Drop) return "player record refused: " + c.reason;
    if (c.verdict == Verdict::Refuse) {
        refusal("record_out_of_range");
        Warn("account {}: player record refused, the stored one is kept: {}", s.tag, c.reason);
        out.push_back(Reply(SAVEINFO, kCodeRecordRefused));
        return {};
    }
    JsonData* nameField = nullptr;
    std::optional<std::string> name;
    if (rec->TryGetValue("name", nameField) && nameField) name = nameField->StringValue();
    if (m_settings.saves && s.defer) {
        SaveJob job{s.account, RecordKind::AllInfo, rec->toJson(), std::move(name), s.number};
        m_settings.saves->Submit(
            std::move(job), [later = s.defer(), tag = s.tag, peer = s.peer, now](SaveJob& done) {
                std::vector<Tree> replies;
                std::string why = AnswerSave(done, tag, peer, now, replies);
                later(std::move(replies), std::move(why));
            });
        return {};
    }
    if (!m_store.SaveRecord(s.account, RecordKind::AllInfo, rec->toJson(), s.number, name))
        return Stale(s, SAVEINFO, out);
    Tree reply = NewMessage(SAVEINFO);
    reply->Set("SaveTime", now);
    out.push_back(std::move(reply));
    return {};
}

std::string GameRules::AnswerSave(const SaveJob& job, const std::string& tag,
                                  const std::string& peer, int64_t now, std::vector<Tree>& out) {
    if (job.error) {
        try {
            std::rethrow_exception(job.error);
        } catch (const StoreFull& e) {
            CountRefusal(Refusal::DiskFull, peer, e.what());
            out.push_back(Reply(SAVEINFO, kCodeRecordRefused));
            return {};
        } catch (const std::exception& e) {
            Error("game client {} (account {}): request failed: {}", peer, tag, e.what());
            return std::string("request failed: ") + e.what();
        }
    }
    if (!job.saved) return StaleReply(tag, SAVEINFO, out);
    Tree reply = NewMessage(SAVEINFO);
    reply->Set("SaveTime", now);
    out.push_back(std::move(reply));
    return {};
}

std::string GameRules::UpdateTask(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    JsonData* in = nullptr;
    msg.TryGetValue("AchievementTaskList", in);
    Tree list;
    Check c = CheckTaskList(in, m_limits, list);
    if (c.verdict == Verdict::Drop) return "task list refused: " + c.reason;
    if (c.verdict == Verdict::Refuse) {
        refusal("record_out_of_range");
        Warn("account {}: task list refused, the stored one is kept: {}", s.tag, c.reason);
        out.push_back(Reply(UPDATETASK, kCodeRecordRefused));
        return {};
    }
    if (!m_store.SaveRecord(s.account, RecordKind::Tasks, list->toJson(), s.number))
        return Stale(s, UPDATETASK, out);
    out.push_back(Reply(UPDATETASK, kCodeOk));
    return {};
}

std::string GameRules::PlayInfoUpdate(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    JsonData* in = nullptr;
    msg.TryGetValue("playInfo", in);
    Tree rec;
    Check c = CheckPlayInfo(in, m_limits, rec);
    if (c.verdict == Verdict::Drop) return "run-map record refused: " + c.reason;
    if (c.verdict == Verdict::Refuse) {
        refusal("record_out_of_range");
        Warn("account {}: run-map record refused, the stored one is kept: {}", s.tag, c.reason);
        out.push_back(Reply(PLAYINFOUPDATE, kCodeRecordRefused));
        return {};
    }
    if (!m_store.SaveRecord(s.account, RecordKind::PlayInfo, rec->toJson(), s.number))
        return Stale(s, PLAYINFOUPDATE, out);
    JsonData& p = *rec->Get("parkour");
    int32_t best = 0;
    for (const JsonData* m : p.Get("maplist")->Elements())
        best = std::max(best, m->Members()[0].second->IntValue());
    m_store.SetRank(s.account, 1, best, 0);
    m_store.SetRank(s.account, 3, p.Get("challengenLv")->IntValue(),
                    p.Get("challengenCp")->IntValue());
    out.push_back(Reply(PLAYINFOUPDATE, kCodeOk));
    return {};
}

std::string GameRules::Offline(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    JsonData* list = nullptr;
    if (!msg.TryGetValue("catlist", list) || !list || !list->IsArray())
        return "\"catlist\" is not a list";
    std::string why;
    int64_t ignored = 0;
    OptInt(msg, "catid", ignored, why);
    OptInt(msg, "time", ignored, why);  // the client's own counter; the server's clock decides
    if (!why.empty()) return why;
    if (list->Count() > m_limits.boardCells) {
        Warn("account {}: offline request with {} cats refused", s.tag, list->Count());
        out.push_back(Reply(OFFLINEPROFIT, kCodeBadRequest));
        return {};
    }
    int64_t perSecond = 0;
    for (const JsonData* e : list->Elements()) {
        if (!e || (e->Type() != JsonType::Int && e->Type() != JsonType::Long))
            return "\"catlist\" holds a value that is not a cat id";
        int64_t cat = e->ToLong();
        if (cat < 0 || static_cast<size_t>(cat) >= m_limits.goldPerSecond.size() ||
            !m_limits.catIds.count(static_cast<int32_t>(cat))) {
            Warn("account {}: offline request with cat {} refused", s.tag, cat);
            out.push_back(Reply(OFFLINEPROFIT, kCodeBadRequest));
            return {};
        }
        perSecond += m_limits.goldPerSecond[static_cast<size_t>(cat)];
    }
    int64_t now = m_clock.Now();
    int64_t away = m_store.ClaimOffline(s.account, now);
    s.lastTouch = now;
    int64_t paid = std::min(away, m_limits.offlineCapSeconds);
    Tree reply = NewMessage(OFFLINEPROFIT);
    reply->Set("code", static_cast<int32_t>(kCodeOk));
    reply->Set("allgold", MulGold(std::to_string(perSecond), std::max<int64_t>(paid, 0)));
    reply->Set("checktime", away);
    out.push_back(std::move(reply));
    return {};
}

// ---- sign-in and spin ---------------------------------------------------------------------------

std::string GameRules::SignInInfo(GameSession& s, std::vector<Tree>& out) {
    SignInRow row = m_store.GetSignIn(s.account);
    int64_t today = m_clock.Day();
    const auto& days = m_limits.signInDays;
    int32_t index, status;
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

std::string GameRules::SignIn(GameSession& s, std::vector<Tree>& out) {
    int64_t today = m_clock.Day();
    bool taken = m_store.TakeSignIn(s.account, today);
    SignInRow row = m_store.GetSignIn(s.account);
    const auto& days = m_limits.signInDays;
    int32_t index =
        days[static_cast<size_t>(std::max(row.count - 1, 0) % static_cast<int32_t>(days.size()))];
    Tree reply = Reply(SIGNIN, taken ? kCodeOk : kCodeAlreadySignedIn);
    reply->Set("curIndex", index);
    out.push_back(std::move(reply));
    if (taken) Info("account {} signed in for day {} of the cycle", s.tag, index);
    return {};
}

std::string GameRules::SpinInfo(GameSession& s, int type, std::vector<Tree>& out) {
    SpinRow row = m_store.GetSpin(s.account);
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

std::string GameRules::Spin(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    std::string why;
    int64_t type = -1;
    if (!OptInt(msg, "type", type, why)) return why.empty() ? "\"type\" missing" : why;
    if (type != 0 && type != 1) {
        Tree reply = Reply(SPIN, kCodeBadRequest);
        reply->Set("type", static_cast<int32_t>(2));
        reply->Set("spinId", 0);
        out.push_back(std::move(reply));
        return {};
    }
    if (type == 0 && !m_store.UseFreeSpin(s.account, m_clock.Day(), m_limits.freeSpinsPerDay)) {
        Tree reply = Reply(SPIN, kCodeNoFreeSpin);
        reply->Set("type", static_cast<int32_t>(type));
        reply->Set("spinId", 0);
        out.push_back(std::move(reply));
        return {};
    }
    int64_t total = 0;
    for (auto& [id, w] : m_limits.spinWeights) total += std::max(w, 0);
    int32_t pick = m_limits.spinWeights.front().first;
    if (total > 0) {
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
    reply->Set("type", static_cast<int32_t>(type));
    reply->Set("spinId", pick);
    out.push_back(std::move(reply));
    return SpinInfo(s, 0, out);
}

// ---- ranks --------------------------------------------------------------------------------------

std::string GameRules::DisplayName(int64_t account, const std::string& stored) {
    return stored.empty() ? "Cat " + std::to_string(account) : stored;
}

Tree GameRules::RankRecord(int32_t rank, const RankRow& row) {
    Tree t = NewObject();
    t->Set("rank", rank);
    t->Set("name", DisplayName(row.account, row.name));
    t->Set("num", row.num);
    t->Set("cgCp", row.cgCp);
    return t;
}

std::string GameRules::Rank(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    std::string why;
    int64_t type = 0;
    if (!OptInt(msg, "type", type, why)) return why.empty() ? "\"type\" missing" : why;
    if (type != 1 && type != 3) {
        out.push_back(Reply(MAPRNAKLIST, kCodeBadRequest));
        return {};
    }
    Tree reply = NewMessage(MAPRNAKLIST);
    reply->Set("code", static_cast<int32_t>(kCodeOk));
    reply->Set("type", static_cast<int32_t>(type));
    auto self = m_store.RankOf(s.account, static_cast<int>(type));
    RankRow mine = self ? self->second : RankRow{s.account, "", 0, 0};
    reply->Set("selfinfo", RankRecord(self ? self->first : 0, mine));
    // Equal results share a place (1, 2, 2, 4), as the own place counts only better results.
    Tree list = NewArray();
    int32_t place = 0, shown = 0;
    const RankRow* before = nullptr;
    std::vector<RankRow> top = m_store.TopRanks(static_cast<int>(type), m_settings.rankListSize);
    for (const RankRow& r : top) {
        ++shown;
        if (!before || before->num != r.num || before->cgCp != r.cgCp) place = shown;
        list->Add(RankRecord(place, r));
        before = &r;
    }
    reply->Set("ranklist", std::move(list));
    out.push_back(std::move(reply));
    return {};
}

// ---- mail ---------------------------------------------------------------------------------------

Tree GameRules::MailOne(const MailRow& m) {
    Tree t = NewObject();
    t->Set("mailId", m.id);
    t->Set("createTime", m.createTime);
    t->Set("state", m.state);
    t->Set("diamond", m.diamond);
    t->Set("gold", m.gold);
    t->Set("mailTitle", m.title);
    t->Set("mailContex", m.text);
    return t;
}

Tree GameRules::MailList(int64_t account) {
    Tree list = NewArray();
    for (const MailRow& m : m_store.ListMail(account, m_settings.mailListSize))
        list->Add(MailOne(m));
    Tree push = NewMessage(GameMsg::MAILLIST);
    push->Set("mailList", std::move(list));
    return push;
}

std::string GameRules::Mail(GameSession& s, int id, JsonData& msg, std::vector<Tree>& out) {
    auto pushOne = [&](int64_t mailId) {
        if (auto m = m_store.GetMail(s.account, mailId)) {
            Tree push = NewMessage(MAILONE);
            push->Set("mailInfo", MailOne(*m));
            out.push_back(std::move(push));
        }
    };
    int64_t mailId = 0;
    std::string why;
    if (id == MAILREAD || id == MAILRECEIVE || id == MAILDEL) {
        if (!OptInt(msg, "mailId", mailId, why)) return why.empty() ? "\"mailId\" missing" : why;
    }
    switch (id) {
        case MAILCHECK:
            out.push_back(MailList(s.account));
            out.push_back(NewMessage(MAILCHECK));
            return {};
        case MAILREAD: {
            m_store.MarkMailRead(s.account, mailId);
            bool exists = m_store.GetMail(s.account, mailId).has_value();
            out.push_back(Reply(MAILREAD, exists ? kCodeOk : kCodeNoSuchMail));
            if (exists) pushOne(mailId);
            return {};
        }
        case MAILRECEIVE: {
            std::optional<MailRow> got = m_store.ReceiveMail(s.account, mailId, CreditRecord);
            if (!got) {
                bool exists = m_store.GetMail(s.account, mailId).has_value();
                Tree reply = Reply(MAILRECEIVE, exists ? kCodeMailReceived : kCodeNoSuchMail);
                reply->Set("diamond", 0);
                reply->Set("gold", "");
                out.push_back(std::move(reply));
                return {};
            }
            Info("account {} received mail {}: gold {} diamonds {}", s.tag, got->id,
                 got->gold.empty() ? "0" : got->gold, got->diamond);
            Tree reply = Reply(MAILRECEIVE, kCodeOk);
            reply->Set("diamond", got->diamond);
            reply->Set("gold", got->gold);
            out.push_back(std::move(reply));
            pushOne(mailId);
            return {};
        }
        case MAILDEL: {
            bool gone = m_store.DeleteMail(s.account, mailId);
            Tree reply = Reply(MAILDEL, gone ? kCodeOk : kCodeNoSuchMail);
            reply->Set("mailId", mailId);
            out.push_back(std::move(reply));
            return {};
        }
        case MAILALLREC: {
            std::vector<MailRow> got = m_store.ReceiveAllMail(s.account, CreditRecord);
            std::string gold;
            int64_t diamond = 0;
            for (const MailRow& m : got) {
                if (!m.gold.empty()) gold = AddGold(gold, m.gold);
                diamond += m.diamond;
            }
            Tree reply = Reply(MAILALLREC, kCodeOk);
            reply->Set("diamond", static_cast<int32_t>(std::min<int64_t>(diamond, INT32_MAX)));
            reply->Set("gold", gold);
            out.push_back(std::move(reply));
            out.push_back(MailList(s.account));
            return {};
        }
        case MAILALLDEL:
            m_store.DeleteAllMail(s.account);
            out.push_back(NewMessage(MAILALLDEL));
            out.push_back(MailList(s.account));
            return {};
    }
    return {};
}

}  // namespace catsrv
