// The game server's mail: the list, reading, receiving (credited to the stored player record)
// and deleting, each change stored by the save writer before it is answered.

#include "server/GameRules.h"

#include <algorithm>

#include "server/GameRulesCommon.h"
#include "server/Log.h"
#include "src/net/JsonExt.h"

namespace catsrv {

// Mail hands this to the store as a callback, which calls it with the stored player record and
// what a mail holds. It returns the whole record as new JSON with both amounts added, and nullopt
// when the text does not parse, is not an object or raises an exception on the way.
std::optional<std::string> CreditRecord(const std::string& allInfo, const std::string& gold,
                                        int32_t diamond) {
    try {
        Tree rec = JsonExt::Parse(allInfo);
        if (!rec || !rec->isObject()) return std::nullopt;
        JsonData* g = nullptr;
        // Gold is kept as text. A field that is missing, is not a text or fails ValidGold counts
        // as "0", so one bad value does not stop the credit.
        std::string have = rec->TryGetValue("gold", g) && g && g->Type() == JsonType::String
                               ? g->stringValue()
                               : "0";
        if (!ValidGold(have)) have = "0";
        // A mail without gold leaves the field exactly as it was, even when it is missing.
        if (!gold.empty()) rec->Set("gold", AddGold(have, gold));
        JsonData* d = nullptr;
        // A missing diamond field counts as 0. The sum is made in 64 bits: 2147483647 stored plus
        // 5 gives 2147483652, with no wrap.
        int64_t dia = rec->TryGetValue("diamond", d) && d ? d->toLong() : 0;
        rec->Set("diamond", static_cast<int64_t>(dia + diamond));
        return rec->toJson();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The list and the single push both build their entries here, so a mail has the same fields in
// each.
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

// At most mailListSize mails are sent. An account with none still gets a message, holding an empty
// list; Enter tests for that and leaves it out.
Tree GameRules::MailList(int64_t account) {
    Tree list = NewArray();
    for (const MailRow& m : m_store.ListMail(account, m_settings.mailListSize))
        list->Add(MailOne(m));
    Tree push = NewMessage(GameMsg::MAILLIST);
    push->Set("mailList", std::move(list));
    return push;
}

// Only a check is answered at once. Any other request becomes a job for the store, and Mailed
// builds the replies from the finished job.
engine::Status GameRules::Mail(GameSession& s, int id, JsonData& msg, std::vector<Tree>& out) {
    int64_t mailId = 0;
    // These three name one mail and fail without its id. The others go on with mailId at 0, which
    // their cases do not use.
    if (id == MAILREAD || id == MAILRECEIVE || id == MAILDEL) {
        engine::Result<int64_t> named = NeedInt(msg, "mailId");
        ENGINE_TRY(named);
        mailId = *named;
    }
    if (id == MAILCHECK) {
        out.push_back(MailList(s.account));
        out.push_back(NewMessage(MAILCHECK));
        return {};
    }
    // The job gets its values as copies and works on the store passed to it, so it needs neither
    // the message nor the session when it runs.
    SaveJob job = CallJob([id, account = s.account, mailId](Store& st, SaveJob& j) {
        // Only a delete of one mail can turn this back to false; Mailed then answers that there is
        // no such mail.
        j.saved = true;
        switch (id) {
            case MAILREAD:
                st.MarkMailRead(account, mailId);
                break;
            case MAILRECEIVE:
                // When nothing is received the list stays empty, and Mailed looks up why.
                if (std::optional<MailRow> m = st.ReceiveMail(account, mailId, CreditRecord))
                    j.mails.push_back(std::move(*m));
                break;
            case MAILDEL:
                j.saved = st.DeleteMail(account, mailId);
                break;
            case MAILALLREC:
                j.mails = st.ReceiveAllMail(account, CreditRecord);
                break;
            case MAILALLDEL:
                j.result = st.DeleteAllMail(account);
                break;
        }
    });
    // This callback holds the session by reference, so the session must still exist when it runs.
    return Write(
        s, std::move(job), true,
        [this, &s, id, mailId](const SaveJob& done, std::vector<Tree>& replies) {
            return Stored(done, id, s.tag, s.peer, replies,
                          [&](std::vector<Tree>& o) { Mailed(s, id, mailId, done, o); });
        },
        out);
}

// The job is finished by now, so mails looked up here show the state after the change.
void GameRules::Mailed(GameSession& s, int id, int64_t mailId, const SaveJob& done,
                       std::vector<Tree>& out) {
    auto pushOne = [&](int64_t one) {
        if (auto m = m_store.GetMail(s.account, one)) {
            Tree push = NewMessage(MAILONE);
            push->Set("mailInfo", MailOne(*m));
            out.push_back(std::move(push));
        }
    };
    switch (id) {
        case MAILREAD: {
            // The job keeps no result of the marking, so whether the mail exists is asked here.
            bool exists = m_store.GetMail(s.account, mailId).has_value();
            out.push_back(Reply(MAILREAD, exists ? kCodeOk : kCodeNoSuchMail));
            if (exists) pushOne(mailId);
            return;
        }
        case MAILRECEIVE: {
            // Nothing was credited: a mail that still exists is answered as already received, any
            // other as unknown. Both amounts are sent as nothing, so the reply keeps its usual
            // fields.
            if (done.mails.empty()) {
                bool exists = m_store.GetMail(s.account, mailId).has_value();
                Tree reply = Reply(MAILRECEIVE, exists ? kCodeMailReceived : kCodeNoSuchMail);
                reply->Set("diamond", 0);
                reply->Set("gold", "");
                out.push_back(std::move(reply));
                return;
            }
            const MailRow& got = done.mails.front();
            Info("account {} received mail {}: gold {} diamonds {}", s.tag, got.id,
                 got.gold.empty() ? "0" : got.gold, got.diamond);
            Tree reply = Reply(MAILRECEIVE, kCodeOk);
            reply->Set("diamond", got.diamond);
            reply->Set("gold", got.gold);
            out.push_back(std::move(reply));
            pushOne(mailId);
            return;
        }
        case MAILDEL: {
            Tree reply = Reply(MAILDEL, done.saved ? kCodeOk : kCodeNoSuchMail);
            reply->Set("mailId", mailId);
            out.push_back(std::move(reply));
            return;
        }
        case MAILALLREC: {
            std::string gold;
            int64_t diamond = 0;
            for (const MailRow& m : done.mails) {
                // Mails without gold are passed over; if none has any, the reply carries an empty
                // text.
                if (!m.gold.empty()) gold = AddGold(gold, m.gold);
                diamond += m.diamond;
            }
            Tree reply = Reply(MAILALLREC, kCodeOk);
            // Only the answered total is clipped, not the stored one: two mails of 2000000000 add
            // up to 4000000000 here and are reported as 2147483647.
            reply->Set("diamond", static_cast<int32_t>(std::min<int64_t>(diamond, INT32_MAX)));
            reply->Set("gold", gold);
            out.push_back(std::move(reply));
            out.push_back(MailList(s.account));
            return;
        }
        case MAILALLDEL:
            out.push_back(NewMessage(MAILALLDEL));
            out.push_back(MailList(s.account));
            return;
    }
}

}  // namespace catsrv
