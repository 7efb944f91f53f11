// The game message handlers and the record shapes, fed with messages as the server sends them.
#include "src/servers/GameHandlers.h"
#include "src/servers/RecordShapes.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/missionAndAchievementData.h"
#include "src/tables/spinData.h"
#include "tests/src/servers/ServerTestSupport.h"

namespace {

using servertest::NetGameTest;

// The caller owns the parsed tree and hands Execute only a raw pointer, so the JsonPtr must
// outlive that call.
JsonPtr Parse(const std::string& text) {
    return JsonExt::Parse(text);
}

class HandlersTest : public NetGameTest {
protected:
    // Both tables are dropped after each test, also after those that installed neither, so rows
    // from one test cannot reach the next. This happens before the base fixture takes down the
    // rest.
    void TearDown() override {
        spine_test::dropTable<missionAndAchievementData>();
        spine_test::dropTable<spinData>();
        NetGameTest::TearDown();
    }
};

// Fills the record with values at awkward sizes, checks the written form, then feeds the same
// object back through BaseInfo as a server push.
TEST_F(HandlersTest, TheMainRecordIsWrittenInItsOrderAndReadBack) {
    auto& p = GameManager::PlayerData();
    p.Gid = 123456789012LL;
    // This amount is above the unsigned 64-bit range (about 1.8e19), so it survives only if gold
    // stays a BigGold and travels as a decimal string.
    p.setCurGold(BigGold::parse("98765432109876543210"));
    p.CurDiamond = 40;
    // The Guid fits in 64 bits but lies beyond 2^53, where a double would lose its last digits;
    // the check below expects it written as a quoted string, with Index and CatId as plain
    // numbers.
    p.CatAllDataList.push_back({.Guid = 7234567890123456789LL, .Index = 3, .CatId = 5});
    p.AirdropCatIdList.push_back({4, 2});
    p.AirdropGain = 1.25f;
    p.AutoAllTime = (int64_t{1} << 32) + 9;
    JsonPtr a = cats::servers::writeAllInfo(p, 1766450000);
    const std::vector<std::string> order = {"gid",
                                            "Level",
                                            "Exp",
                                            "gold",
                                            "diamond",
                                            "ProfitPersentList",
                                            "PriceReductionList",
                                            "CurCatid",
                                            "AirdropCatIdList",
                                            "CatAllDataList",
                                            "SpeedUpAllTime",
                                            "SaveTime",
                                            "ProfitPersent",
                                            "ProfitSpeedUp",
                                            "CurrentMaxLv",
                                            "ShopBuyNumList",
                                            "taskrftime",
                                            "guide",
                                            "iscreate",
                                            "worshipCatid",
                                            "autotime",
                                            "finishAutoTime"};
    EXPECT_EQ(a->Keys(), order);  // no name set: none written
    // Only the low 32 bits of AutoAllTime are written: 2^32 + 9 becomes 9. The read-back below
    // therefore also gives 9, not the value set above.
    EXPECT_EQ((*a)["autotime"].Type(), JsonType::Int);
    EXPECT_EQ((*a)["autotime"].toInt(), 9);
    EXPECT_EQ((*a)["gold"].ToString(), "98765432109876543210");
    EXPECT_EQ((*a)["CatAllDataList"][0].toJson(),
              R"({"Guid":"7234567890123456789","Index":3,"CatId":5})");
    // writeAllInfo changes the record it is given: its second argument becomes SaveTime.
    EXPECT_EQ(p.SaveTime, 1766450000);

    // A record without "name" is rejected on reading, as the next test shows, so one is added
    // before the round trip.
    a->Set("name", "Tom");
    JsonPtr msg = JsonData::Create();
    msg->Set("allInfo", std::move(a));
    BaseInfo::Execute(msg.get());
    EXPECT_EQ(GameManager::PlayerData().Name, "Tom");
    EXPECT_EQ(GameManager::PlayerData().CatAllDataList.at(0).Guid, 7234567890123456789LL);
    EXPECT_EQ(GameManager::PlayerData().AutoAllTime, 9);
    // AirdropGain has no key of its own in the written order, so 1.25 here means that Execute kept
    // the local value instead of resetting it.
    EXPECT_FLOAT_EQ(GameManager::PlayerData().AirdropGain, 1.25f);
    EXPECT_NE(engine::Prefs::getString("PlayerData"), "");
}

// Each message must fail as a whole: Execute throws and the name set beforehand is still there, so
// a bad push may not leave a half-replaced record.
TEST_F(HandlersTest, AShortOrBrokenMainRecordLeavesTheOldOne) {
    GameManager::PlayerData().Name = "kept";
    JsonPtr a = cats::servers::writeAllInfo(GameManager::PlayerData(), 1);
    // The good text is reused by cutting off its closing brace and appending a second "gold" key,
    // so the bad amount is the only thing wrong with the last two messages.
    const std::string good = a->toJson();
    for (const std::string& bad :
         {std::string(R"({"allInfo":{"gid":1,"Level":2}})"),  // no "name" after "gid"
          R"({"allInfo":)" + good.substr(0, good.size() - 1) + R"(,"gold":"-5"}})",
          R"({"allInfo":)" + good.substr(0, good.size() - 1) + R"(,"gold":"12abc"}})"}) {
        // Parsing stays outside the throw check: the text itself has to parse, and the error has
        // to come from Execute.
        JsonPtr m = Parse(bad);
        EXPECT_ANY_THROW(BaseInfo::Execute(m.get())) << bad;
        EXPECT_EQ(GameManager::PlayerData().Name, "kept");
    }
}

TEST_F(HandlersTest, TaskListFromThePushAndTheTable) {
    spine_test::installTable<missionAndAchievementData>(
        R"([{"ID":1,"Type":1},{"ID":2,"Type":1},{"ID":3,"Type":2}])");
    // With nothing pushed, the list is built from the table alone: three rows in table order, each
    // taking its Type from there, with State 1 seen on the first.
    JsonPtr empty = Parse(R"({"AchievementTaskList":[]})");
    TaskInfo::Execute(empty.get());
    auto& list = GameManager::MissionAndAchievement().missionAndAchievementList;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].Type, 2);
    EXPECT_EQ(list[0].State, 1);
    JsonPtr some =
        Parse(R"({"AchievementTaskList":[{"ID":3,"AccomplishNumber":4,"State":0,"Type":2}]})");
    TaskInfo::Execute(some.get());
    auto& again = GameManager::MissionAndAchievement().missionAndAchievementList;
    ASSERT_EQ(again.size(), 3u);
    // Pushed tasks come first, then the table rows the push did not name. ID 3 is pushed, so the
    // order is 3, 1, 2 and the size stays 3 instead of growing to 4.
    EXPECT_EQ(again[0].ID, 3);
    EXPECT_EQ(again[0].AccomplishNumber, 4);
    EXPECT_EQ(again[1].ID, 1);
    EXPECT_EQ(again[2].ID, 2);
}

TEST_F(HandlersTest, RunRecordKeepsTheLocalMapsWhenThePushHasNone) {
    // An empty "maplist" must not wipe these two entries, while the plain numbers in the same push
    // do overwrite the local ones.
    GameManager::PlayMapInfoData().mapList = {{1, 3}, {2, 1}};
    JsonPtr m =
        Parse(R"({"playInfo":{"parkour":{"maplist":[],"maxmetre":55,"freenum":2,"relivenum":1,)"
              R"("relivetime":9,"adNumber":3,"challengenLv":4,"challengenCp":6}}})");
    PlayerInfo::Execute(m.get());
    auto& run = GameManager::PlayMapInfoData();
    EXPECT_EQ(run.mapList.size(), 2u);
    EXPECT_EQ(run.m_MaxMetre, 55);
    EXPECT_EQ(run.challengenCp, 6);
    EXPECT_EQ(cats::servers::writeParkour(run)->Keys(),
              (std::vector<std::string>{"maplist", "maxmetre", "freenum", "relivenum", "relivetime",
                                        "adNumber", "challengenLv", "challengenCp"}));
}

TEST_F(HandlersTest, MailPushesReplaceInPlaceOrAppendAndRewardsAreCreditedOnce) {
    bool redDot = false;
    ServerUiHooks::instance().mailRedDot = [&](bool on) { redDot = on; };
    JsonPtr list =
        Parse(R"({"mailList":[{"mailId":1,"createTime":5,"state":0,"diamond":0,"gold":"",)"
              R"("mailTitle":"a","mailContex":"x"},{"mailId":2,"createTime":6,"state":0,)"
              R"("diamond":3,"gold":"10","mailTitle":"b","mailContex":"y"}]})");
    MailList::Execute(list.get());
    EXPECT_TRUE(redDot);  // unread mail the client did not know of (mail waiting at entry)
    redDot = false;
    JsonPtr again =
        Parse(R"({"mailList":[{"mailId":2,"createTime":6,"state":1,"diamond":3,"gold":"10",)"
              R"("mailTitle":"b","mailContex":"y"}]})");
    MailList::Execute(again.get());
    EXPECT_FALSE(redDot);  // a mail already known: nothing new
    MailList::Execute(list.get());
    // Cleared so that only the MailOne calls below can raise it.
    redDot = false;
    JsonPtr same =
        Parse(R"({"mailInfo":{"mailId":1,"createTime":5,"state":2,"diamond":0,"gold":"",)"
              R"("mailTitle":"a2","mailContex":"x2"}})");
    MailOne::Execute(same.get());
    // This reference is used until the end of the test, so the handlers have to edit this same
    // vector. Its size of 2 after three list pushes shows that mails are matched by mailId, not
    // added again.
    auto& mails = GameManager::MailList().m_MailList;
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].m_MailTitle, "a2");
    EXPECT_EQ(mails[0].m_MailContent, "x2");
    EXPECT_FALSE(redDot);
    JsonPtr fresh =
        Parse(R"({"mailInfo":{"mailId":9,"createTime":7,"state":0,"diamond":0,"gold":"",)"
              R"("mailTitle":"n","mailContex":"z"}})");
    MailOne::Execute(fresh.get());
    // Mail 9 is unknown, so it goes to the back, and being unread it raises the dot. The update of
    // mail 1 above stayed at index 0 and did not.
    EXPECT_EQ(mails.back().m_MailId, 9);
    EXPECT_TRUE(redDot);

    // The kind tells the panel what the reward holds: 0 gold only, 1 diamonds only, 2 both, 3
    // neither. An empty gold string counts as no gold.
    struct Case {
        const char* reply;
        int kind;
    } cases[] = {{R"({"code":0,"diamond":0,"gold":""})", 3},
                 {R"({"code":0,"diamond":5,"gold":""})", 1},
                 {R"({"code":0,"diamond":5,"gold":"7"})", 2},
                 {R"({"code":0,"diamond":0,"gold":"7"})", 0}};
    // No case expects -1, so a hook that is never called fails the first check.
    int shown = -1;
    ServerUiHooks::instance().mailReward = [&](int32_t kind, const std::string&, int32_t) {
        shown = kind;
    };
    for (const auto& c : cases) {
        JsonPtr r = Parse(c.reply);
        MailReceive::Execute(r.get());
        EXPECT_EQ(shown, c.kind) << c.reply;
    }
    // Without the mail panel the reward is credited at once.
    ServerUiHooks::instance().mailReward = nullptr;
    GameManager::PlayerData().setCurGold(BigGold::parse("100"));
    GameManager::PlayerData().CurDiamond = 1;
    JsonPtr r = Parse(R"({"code":0,"diamond":5,"gold":"900"})");
    MailReceive::Execute(r.get());
    EXPECT_EQ(GameManager::PlayerData().CurGold().toString(), "1000");
    EXPECT_EQ(GameManager::PlayerData().CurDiamond, 6);
    // The list held 1, 2 and 9; removing 2 moves 9 down to index 1.
    JsonPtr del = Parse(R"({"code":0,"mailId":2})");
    MailDel::Execute(del.get());
    EXPECT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[1].m_MailId, 9);
}

TEST_F(HandlersTest, SpinOfAnotherTypeOnlyRemembersThePrize) {
    spine_test::installTable<spinData>(R"([{"ID":11},{"ID":12},{"ID":13}])");
    GameConfigData::spinPrice = 20;
    GameManager::PlayerData().CurDiamond = 50;
    // 99 stands for "wheel not started", so finding it unchanged after the type 2 reply proves the
    // hook was not called.
    int target = 99;
    ServerUiHooks::instance().startWheel = [&](int32_t t) { target = t; };
    JsonPtr other = Parse(R"({"code":0,"type":2,"spinId":12})");
    Spin::Execute(other.get());
    EXPECT_EQ(GameConfigData::m_spinId, 12);
    EXPECT_EQ(target, 99);
    EXPECT_EQ(GameManager::PlayerData().CurDiamond, 50);
    JsonPtr paid = Parse(R"({"code":0,"type":1,"spinId":13})");
    Spin::Execute(paid.get());
    // Spin 13 is the third table row, index 2, and the wheel receives -2. Type 1 also takes the
    // price: 50 - 20 = 30 diamonds.
    EXPECT_EQ(target, -2);
    EXPECT_EQ(GameManager::PlayerData().CurDiamond, 30);
}

TEST_F(HandlersTest, OfflineRevenueOpensItsPanelOnlyAfterFiveMinutes) {
    int opened = 0;
    ServerUiHooks::instance().openOfflineRevenuePanel = [&] { ++opened; };
    GameManager::PlayerData().guide = 1;
    GameManager::PlayerData().setCurGold(BigGold::parse("5"));
    // The local time is already over 300, yet the first reply opens nothing: the reply's checktime
    // decides, not this value.
    GameManager::OfflineProfitData().m_Time = 400;
    GameManager::OfflineProfitData().m_CatList = {1, 2};
    // Exactly 300 is still short: the gold is credited at once (5 + 1000 = 1005) and the local
    // time and cat list are cleared.
    JsonPtr at300 = Parse(R"({"allgold":"1000","checktime":300})");
    OfflineProfit::Execute(at300.get());
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(GameManager::PlayerData().CurGold().toString(), "1005");
    EXPECT_EQ(GameManager::OfflineProfitData().m_Time, 0);
    EXPECT_TRUE(GameManager::OfflineProfitData().m_CatList.empty());
    // One second more opens the panel instead. The handler then leaves the gold at 1005 and keeps
    // the check time in the OfflineProfit record.
    JsonPtr at301 = Parse(R"({"allgold":"1000","checktime":301})");
    OfflineProfit::Execute(at301.get());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(GameManager::PlayerData().CurGold().toString(), "1005");
    EXPECT_EQ(GameManager::OfflineProfit().m_CheckTime, 301);
}

TEST_F(HandlersTest, SignInSpinAndRankRepliesUpdateTheRecordsAndOpenTheirPanels) {
    JsonPtr info = Parse(R"({"SignInData":{"curIndex":3,"curStatus":1,"type":1}})");
    SignInInfo::Execute(info.get());
    EXPECT_EQ(GameManager::LoginSignInData().curIndex, 3);
    // A non-zero code means refusal: the curIndex of 9 in this reply must be ignored.
    JsonPtr refused = Parse(R"({"code":5,"curIndex":9})");
    SignIn::Execute(refused.get());
    EXPECT_EQ(GameManager::LoginSignInData().curIndex, 3);
    JsonPtr spin = Parse(R"({"spininfo":{"freecount":2,"freetime":77,"type":1}})");
    SpinInfo::Execute(spin.get());
    EXPECT_EQ(GameConfigData::m_freecount, 2);
    JsonPtr rank = Parse(R"({"selfinfo":{"rank":4,"name":"me","num":10,"cgCp":1},)"
                         R"("ranklist":[{"rank":1,"name":"a","num":30,"cgCp":2}]})");
    MapRankList::Execute(rank.get());
    EXPECT_EQ(GameManager::RankinfoList().m_MySelfInfo.m_Name, "me");
    EXPECT_EQ(GameManager::RankinfoList().m_RankInfoList.size(), 1u);
    // The list must match exactly and in order, so an extra panel opened by the refused sign-in
    // would fail here.
    EXPECT_EQ(panels, (std::vector<int32_t>{6, 23, 24}));
}

TEST_F(HandlersTest, ReplacingTheIdGivesTheOldNodeBack) {
    // Two messages alive together leave the pool with more free nodes than one message uses. The
    // new id node can then be taken while the old one is still held, without the pool making
    // another.
    auto& pool = JsonData::pool();
    { JsonPtr warm = servertest::Msg(1), more = servertest::Msg(2); }
    const size_t free = pool.freeCount(), made = pool.madeCount();
    {
        JsonPtr m = servertest::Msg(8);
        cats::servers::setId(*m, 6);
        EXPECT_EQ(m->toJson(), R"({"_id":6})");
    }
    // An old id node that was not returned would leave the free count lower than before.
    EXPECT_EQ(pool.freeCount(), free);
    EXPECT_EQ(pool.madeCount(), made);
}

}  // namespace
