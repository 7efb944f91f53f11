// End to end for the rank lists: 1,000 accounts placed in a real catserver's database, the
// player's own results and name sent by the game as it sends them, then the side menu's
// Rankings button and both tabs of the panel, checked against the order worked out here from
// the placed results. With CATS_SHOTS set, both tabs go to PNGs there, in English and Chinese.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Backend.h"
#include "engine/time/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"
#include "src/base/GameText.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/scenes/Boot.h"
#include "src/servers/NetGameManager.h"
#include "src/social/UI_MapRankPanel.h"
#include "src/tables/GameConfigData.h"
#include "src/ui/UIManager.h"
#include "tests/e2e/LiveGame.h"

namespace {

namespace fs = std::filesystem;

struct Placed {
    int64_t id;
    std::string name;  // as shown: the chosen name, else the server's stand-in
    int32_t map, cg, cp;
};

// Runs SQL on the server's database beside the running server (WAL: it waits its turn).
void Sql(const fs::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    sqlite3_busy_timeout(h, 10000);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
        << (err ? err : "") << " in " << sql.substr(0, 200);
    sqlite3_free(err);
    sqlite3_close(h);
}

// The lists as the server must give them: better results first, the older account first
// among equals, equal results on one place; the own place counts only better results.
struct Expected {
    std::vector<Player::Rankinfo> list;
    int32_t ownPlace = 0;
};

Expected Work(const std::vector<Placed>& placed, int type, int64_t own, size_t length) {
    struct Entry {
        int64_t id;
        Player::Rankinfo info;
        std::tuple<int32_t, int32_t> key() const { return {info.m_Num, info.m_cgCp}; }
    };
    std::vector<Entry> all;
    for (const Placed& p : placed) {
        Entry e{p.id, {0, p.name, type == 1 ? p.map : p.cg, type == 1 ? 0 : p.cp}};
        if (e.info.m_Num > 0) all.push_back(e);
    }
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        return a.key() != b.key() ? a.key() > b.key() : a.id < b.id;
    });
    Expected out;
    for (size_t i = 0; i < all.size(); ++i) {
        all[i].info.m_Rank = i > 0 && all[i].key() == all[i - 1].key()
                                 ? all[i - 1].info.m_Rank
                                 : static_cast<int32_t>(i + 1);
        if (i < length) out.list.push_back(all[i].info);
        if (all[i].id == own) out.ownPlace = all[i].info.m_Rank;
    }
    return out;
}

class RankE2eTest : public e2e::LiveGameTest {
protected:
    RankE2eTest() : LiveGameTest("cats-rank-e2e") {}
};

std::vector<Player::Rankinfo> Shown() {
    return GameManager::RankinfoList().m_RankInfoList;
}

bool Same(const std::vector<Player::Rankinfo>& a, const std::vector<Player::Rankinfo>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return std::tie(x.m_Rank, x.m_Name, x.m_Num, x.m_cgCp) ==
               std::tie(y.m_Rank, y.m_Name, y.m_Num, y.m_cgCp);
    });
}

std::string Describe(const std::vector<Player::Rankinfo>& l) {
    std::string out;
    for (const auto& r : l)
        out += std::to_string(r.m_Rank) + " " + r.m_Name + " " + std::to_string(r.m_Num) + "-" +
               std::to_string(r.m_cgCp) + "\n";
    return out;
}

TEST_F(RankE2eTest, BothListsWithTiesAndTheOwnPlaceOutsideTheList) {
    const int64_t own = std::stoll(server->queryOne("SELECT id FROM accounts"));
    // The player's name and run results go as the game sends them: a save and a run update.
    GameManager::PlayerData().Name = "Whiskers";
    GameManager::PlayerData().guide = GameConfigData::MaxGuideId;  // past the guide, as a runner is
    Global::SaveInfo();
    auto& run = GameManager::PlayMapInfoData();
    run.mapList.clear();
    for (int32_t id = 1; id <= 30; ++id) run.mapList.push_back({id, 1});
    run.challengenLv = 0;  // never finished a challenge stage
    run.challengenCp = 0;
    Global::PlayerInfo();
    ASSERT_TRUE(until([&] {
        return server->queryOne("SELECT name || ':' || rank_map FROM accounts WHERE id = " +
                                std::to_string(own)) == "Whiskers:30";
    }));

    // 1,000 others: spread over the 36 map levels, the challenge levels and stages repeating,
    // every tenth without a challenge result, every seventh without a chosen name.
    std::vector<Placed> all{{own, "Whiskers", 30, 0, 0}};
    std::string sql = "BEGIN;";
    const char* names[] = {"Tom", "小花", "Mochi", "Nyan", "Luna"};
    const int64_t first = own + 1;
    for (int i = 0; i < 1000; ++i) {
        const int64_t id = first + i;
        const std::string name = i % 7 == 0 ? "" : names[i % 5] + std::to_string(i);
        const int32_t num = 1 + (i * 7) % 36, cg = i % 10 == 0 ? 0 : 1 + i % 8,
                      cp = cg ? (i / 8) % 4 : 0;
        sql += "INSERT INTO accounts (id, acc_hash, created, last_seen, name) VALUES (" +
               std::to_string(id) + ", 'placed" + std::to_string(i) + "', 0, 0, '" + name +
               "');UPDATE accounts SET rank_map = " + std::to_string(num) +
               ", rank_cg = " + std::to_string(cg) + ", rank_cgcp = " + std::to_string(cp) +
               " WHERE id = " + std::to_string(id) + ";";
        all.push_back({id, name.empty() ? "Cat " + std::to_string(id) : name, num, cg, cp});
    }
    Sql(db(), sql + "COMMIT;");

    UI_Main* main = UI_Main::mInstance;
    ASSERT_TRUE(main);
    main->m_MapRankBtn->click();
    UI_MapRankPanel* panel = nullptr;
    ASSERT_TRUE(until([&] {
        BasePanel* top = UIManager::Instance().current();
        panel = top ? top->gameObject().getComponent<UI_MapRankPanel>() : nullptr;
        return panel != nullptr;
    }));
    for (int i = 0; i < 30; ++i) frame();  // the opening animation

    const Expected maps = Work(all, 1, own, 50);
    ASSERT_EQ(maps.list.size(), 50u);
    EXPECT_TRUE(Same(Shown(), maps.list)) << Describe(Shown());
    EXPECT_EQ(maps.list[1].m_Rank, 1);  // equals share a place
    EXPECT_GT(maps.list[49].m_Rank, 1);
    const auto& me = GameManager::RankinfoList().m_MySelfInfo;
    EXPECT_EQ(me.m_Rank, maps.ownPlace);
    EXPECT_GT(me.m_Rank, 50);
    EXPECT_EQ(me.m_Name, "Whiskers");
    EXPECT_TRUE(panel->m_Item1->activeSelf());
    EXPECT_EQ(panel->m_MySelfRankItem->m_Rank->text(), std::to_string(maps.ownPlace));
    EXPECT_EQ(panel->m_MySelfRankItem->m_Num->text(), "30");
    engine::GameObject* row = panel->m_List->itemAt(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->getComponent<UI_MapRankItem>()->m_name->text(), maps.list[0].m_Name);
    shot("rank_maps_en.png");

    // The challenge tab asks for its list: level then stage; the own entry is not ranked.
    panel->m_Tog2->setIsOn(true);
    const Expected challenge = Work(all, 3, own, 50);
    ASSERT_TRUE(until([&] { return panel->m_Item2->activeSelf(); }));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(Same(Shown(), challenge.list)) << Describe(Shown());
    EXPECT_EQ(challenge.list.front().m_Num, 8);
    EXPECT_EQ(challenge.list.front().m_cgCp, 3);
    EXPECT_EQ(me.m_Rank, 0);
    EXPECT_EQ(panel->m_MySelfRankItem1->m_Num->text(), cats::text::GetString(40114));
    row = panel->m_List1->itemAt(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(
        row->getComponent<UI_MapRankItem>()->m_Num->text(),
        std::to_string(challenge.list[0].m_Num) + "-" + std::to_string(challenge.list[0].m_cgCp));
    shot("rank_challenge_en.png");

    // A later result moves the player up at once: the next request sees it.
    run.challengenLv = 8;
    run.challengenCp = 3;
    Global::PlayerInfo();
    ASSERT_TRUE(until([&] {
        return server->queryOne("SELECT rank_cg FROM accounts WHERE id = " + std::to_string(own)) ==
               "8";
    }));
    panel->m_Tog1->setIsOn(true);
    ASSERT_TRUE(until([&] { return panel->m_Item1->activeSelf(); }));
    panel->m_Tog2->setIsOn(true);
    ASSERT_TRUE(until([&] { return panel->m_Item2->activeSelf() && me.m_Rank == 1; }));
    all[0].cg = 8;
    all[0].cp = 3;
    EXPECT_TRUE(Same(Shown(), Work(all, 3, own, 50).list)) << Describe(Shown());
    EXPECT_EQ(Shown().front().m_Name, "Whiskers");  // the oldest account among its equals

    // In Chinese after a new start: the panel speaks it, the chosen names stay as they are.
    GameManager::Manager()->ChangeLanguage(Language::ChineseSimplified);
    ASSERT_TRUE(until([&] { return !game->playing(); }));
    ASSERT_TRUE(until([&] { return game->playing() && UI_Main::mInstance; }));
    ASSERT_TRUE(until([] {
        NetGameManager* net = NetGameManager::live();
        return net && net->inGame();
    }));
    for (int i = 0; i < 10; ++i) frame();  // the new main screen binds its buttons
    UI_Main::mInstance->m_MapRankBtn->click();
    ASSERT_TRUE(until([&] {
        BasePanel* top = UIManager::Instance().current();
        panel = top ? top->gameObject().getComponent<UI_MapRankPanel>() : nullptr;
        return panel && !Shown().empty();
    }));
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(panel->m_Title->text(), "排行榜");
    EXPECT_EQ(GameManager::RankinfoList().m_MySelfInfo.m_Rank, maps.ownPlace);
    shot("rank_maps_zh.png");
    panel->m_Tog2->setIsOn(true);
    ASSERT_TRUE(until([&] { return panel->m_Item2->activeSelf(); }));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(panel->m_MySelfRankItem1->m_Num->text(), "8-3");
    shot("rank_challenge_zh.png");
}

}  // namespace
