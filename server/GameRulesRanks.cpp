// The game server's rank lists: the own place and the top of a list, equal results sharing a
// place.

#include "server/GameRules.h"

#include "server/GameRulesCommon.h"

namespace catsrv {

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

engine::Status GameRules::Rank(GameSession& s, JsonData& msg, std::vector<Tree>& out) {
    engine::Result<int64_t> asked = NeedInt(msg, "type");
    ENGINE_TRY(asked);
    const int64_t type = *asked;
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

}  // namespace catsrv
