// Mail and the rank lists.
#include <algorithm>
#include <optional>
#include <unordered_set>

#include "engine/log/Log.h"
#include "src/base/BigGold.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/servers/GameHandlers.h"
#include "src/servers/RecordShapes.h"
#include "src/servers/ServerUiHooks.h"
#include "src/ui/UIPanelType.h"

namespace {

void openPanel(UIPanelType kind) {
    if (auto& push = GameHooks::instance().pushPanel) push(static_cast<int32_t>(kind));
}

void RedrawMailPanel() {
    if (auto& redraw = ServerUiHooks::instance().redrawMailPanel) redraw();
}

void LightMailDot() {
    auto& hooks = ServerUiHooks::instance();
    if (hooks.mailRedDot)
        hooks.mailRedDot(true);
    else
        hooks.mailRedDotWaiting = true;
}

// The reward of a received mail. The mail panel shows and grants it; without the panel it is
// credited at once, since the server has already marked the mail received.
void Reward(JsonData* data) {
    const int32_t code = (*data)["code"].toInt();
    if (code != 0) {
        showCodeTip(code);
        return;
    }
    const int32_t diamond = (*data)["diamond"].toInt();
    const std::string gold = (*data)["gold"].ToString();
    const int32_t kind = diamond > 0 ? (gold.empty() ? 1 : 2) : (gold.empty() ? 3 : 0);
    if (auto& panel = ServerUiHooks::instance().mailReward) {
        panel(kind, gold, diamond);
        return;
    }
    if (diamond > 0) Global::AddDiamond(diamond);
    if (!gold.empty()) {
        if (BigGold::isDecimal(gold) && gold[0] != '-')
            Global::AddGold(gold);
        else
            engine::Log::errorf("mail reward refused: \"{}\" is not a whole amount of gold", gold);
    }
}

}  // namespace

void MailCheck::Execute(JsonData*) {
    openPanel(UIPanelType::MAILPANEL);
}

void MailList::Execute(JsonData* data) {
    JsonData& list = (*data)["mailList"];
    Player::mailList fresh;
    const int n = list.Type() == JsonType::None ? 0 : list.Count();
    for (int i = 0; i < n; ++i) fresh.m_MailList.push_back(cats::servers::readMail(list[i]));
    // An unread mail this list brings for the first time lights the mail point, as a single
    // new mail does: the server sends the list when the player enters with mail waiting.
    std::unordered_set<int64_t> known;
    for (const auto& m : GameManager::MailList().m_MailList) known.insert(m.m_MailId);
    const bool news = std::any_of(
        fresh.m_MailList.begin(), fresh.m_MailList.end(), [&](const Player::mailInfo& m) {
            return m.m_State == static_cast<int32_t>(Player::MailState::UnRead) &&
                   !known.count(m.m_MailId);
        });
    GameManager::Records().setMailList(std::move(fresh));
    RedrawMailPanel();
    if (news) LightMailDot();
}

void MailOne::Execute(JsonData* data) {
    Player::mailInfo mail = cats::servers::readMail((*data)["mailInfo"]);
    auto& mails = GameManager::MailList().m_MailList;
    const auto& hooks = ServerUiHooks::instance();
    for (size_t i = 0; i < mails.size(); ++i) {
        if (mails[i].m_MailId != mail.m_MailId) continue;
        mails[i] = std::move(mail);
        if (hooks.redrawMailRow) hooks.redrawMailRow(i);
        return;
    }
    mails.push_back(std::move(mail));
    RedrawMailPanel();
    LightMailDot();
}

void MailRead::Execute(JsonData* data) {
    const int32_t code = (*data)["code"].toInt();
    if (code != 0) showCodeTip(code);
}

void MailReceive::Execute(JsonData* data) {
    Reward(data);
}

void MailAllReceive::Execute(JsonData* data) {
    Reward(data);
}

void MailDel::Execute(JsonData* data) {
    const int32_t code = (*data)["code"].toInt();
    if (code != 0) {
        showCodeTip(code);
        return;
    }
    const int64_t id = (*data)["mailId"].toLong();
    auto& mails = GameManager::MailList().m_MailList;
    auto it = std::find_if(mails.begin(), mails.end(),
                           [id](const Player::mailInfo& m) { return m.m_MailId == id; });
    if (it != mails.end()) mails.erase(it);
    RedrawMailPanel();
}

void MailAllDel::Execute(JsonData*) {}

void MapRankList::Execute(JsonData* data) {
    // A reply is shown whatever it holds: what does not read as a rank record (a list that is
    // no list, an entry that is no object or has a field of the wrong kind) is left out, so the
    // panel shows the rest, or its empty note, instead of keeping a list from before.
    auto field = [data](const char* key) { return data->Contains(key) ? &(*data)[key] : nullptr; };
    auto record = [](JsonData* r) -> std::optional<Player::Rankinfo> {
        if (!r || r->Type() != JsonType::Object) return std::nullopt;
        try {
            return cats::servers::readRank(*r);
        } catch (const std::exception& e) {
            engine::Log::errorf("rank entry left out: {}", e.what());
            return std::nullopt;
        }
    };
    auto& ranks = GameManager::RankinfoList();
    ranks.m_MySelfInfo = record(field("selfinfo")).value_or(Player::Rankinfo{});
    JsonData* list = field("ranklist");
    std::vector<Player::Rankinfo> fresh;
    const int n = list && list->Type() == JsonType::Array ? list->Count() : 0;
    for (int i = 0; i < n; ++i)
        if (auto entry = record(&(*list)[i])) fresh.push_back(std::move(*entry));
    ranks.m_RankInfoList = std::move(fresh);
    const auto& hooks = ServerUiHooks::instance();
    if (hooks.rankPanelActive && hooks.rankPanelActive()) {
        if (hooks.redrawRankPanel) hooks.redrawRankPanel(hooks.rankType);
    } else {
        openPanel(UIPanelType::MAPRANKPANEL);
    }
}
