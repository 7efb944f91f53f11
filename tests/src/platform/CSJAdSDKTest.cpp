// Tests src/platform/CSJAdSDK.h with the test network: the loading series, one answer per show
// whatever the network sends, the advert missions, the statistics event, the failure message,
// the test control and the deployment setting.
#include "src/platform/CSJAdSDK.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Template.h"
#include "src/platform/AdConfig.h"
#include "src/platform/TestAdProvider.h"
#include "src/ui/SysDialog.h"
#include "src/ui/UiText.h"
#include "tests/src/platform/AdFixture.h"

namespace {

using cats::ads::TestAdProvider;
using Play = TestAdProvider::PlayResult;

// Runs the advert object against a provider whose load and play outcomes are scripted. A test
// hands the provider over with make(), moves time on with run() in 50 ms frames, and then compares
// the load times, the answers counted for each show and the progress of the advert mission. The
// advert object is reached through the static CSJAdSDK::Instance and so outlives a single
// function; the base fixture destroys it after each test, and tests that need several in a row
// call Destroy() in between.
class CSJAdSDKTest : public ad_test::AdTest {
protected:
    // The outcomes are set before Create() takes ownership. The returned reference points into the
    // advert object's provider and must not be used after Destroy().
    TestAdProvider& make(TestAdProvider::LoadResult load = TestAdProvider::LoadResult::Succeed,
                         Play play = Play::Reward) {
        auto p = std::make_unique<TestAdProvider>();
        p->setLoadResult(load);
        p->setPlayResult(play);
        TestAdProvider& ref = *p;
        CSJAdSDK::Create(std::move(p));
        return ref;
    }
    // Needs an existing advert object, since Instance is null without one.
    CSJAdSDK& ad() { return *CSJAdSDK::Instance; }
};

// Load times relative to `from`, to a tenth of a second.
std::vector<double> since(const std::vector<double>& times, double from) {
    std::vector<double> out;
    // The small tolerance keeps a load made exactly at from, despite floating point error.
    // Rounding to tenths absorbs the rest: a difference of 5.98 becomes round(59.8) / 10 = 6.
    for (double t : times)
        if (t >= from - 1e-6) out.push_back(std::round((t - from) * 10) / 10);
    return out;
}

TEST_F(CSJAdSDKTest, FailedLoadsMakeASeriesOfFourAttemptsFiveSecondsApart) {
    TestAdProvider& net = make(TestAdProvider::LoadResult::Fail);
    engine::LogCapture log;
    EXPECT_EQ(ad().slot_code, cats::ads::AdConfig::kDefaultSlot);
    run(40);
    // The first attempt comes 1 s after creation and each further one 5 s later: 1, 6, 11, 16. The
    // 40 s run leaves room for a fifth at 21, which must not come.
    EXPECT_EQ(since(net.loadTimes(), 0), (std::vector<double>{1, 6, 11, 16}));
    EXPECT_FALSE(ad().b_load);  // the series is over and nothing loads by itself
    EXPECT_EQ(ad().load_count, 4);
    EXPECT_TRUE(log.contains("code: 20001 OnRewardError: no fill"));

    // The next request fails at once and starts a new series 1 s later.
    const double asked = now();
    auto a = show();
    // No frame has run since the request, so the failure was reported from inside Show().
    EXPECT_EQ(a->failure, 1);
    EXPECT_EQ(a->success, 0);
    EXPECT_TRUE(ad().b_load);
    EXPECT_EQ(ad().load_count, 0);

    // This time the network answers on the third try.
    run(10.5);
    // At 10.5 s after the request the attempts at 1 and 6 have failed and the one at 11 is still
    // to come, so it is the first to meet the new outcome. Its success also cancels the attempt
    // due at 16.
    net.setLoadResult(TestAdProvider::LoadResult::Succeed);
    run(20);
    EXPECT_EQ(since(net.loadTimes(), asked), (std::vector<double>{1, 6, 11}));
    EXPECT_TRUE(ad().adReady());
    EXPECT_TRUE(ad().b_load);  // loaded and not yet shown
    // The video that arrives later does not answer the old request a second time.
    EXPECT_EQ(a->total(), 1);
}

TEST_F(CSJAdSDKTest, ARequestBeforeTheFirstLoadFailsWithoutASecondSeries) {
    TestAdProvider& net = make();
    // Set after creation but before the first load at 1 s. That load is answered at about 4 s, so
    // the request made at 2 s falls while it is under way.
    net.setLoadDelay(3);
    run(2);
    auto early = show();
    EXPECT_EQ(early->failure, 1);
    run(10);
    // A request during a running load must not start another; a second series would show up here
    // as a second load time.
    EXPECT_EQ(net.loadTimes().size(), 1u);
    ASSERT_TRUE(ad().adReady());

    // The slot the network was asked for.
    const cats::ads::AdSlot& slot = net.lastSlot();
    EXPECT_EQ(slot.rewardName, "gold");
    EXPECT_EQ(slot.rewardAmount, 1);
    EXPECT_EQ(slot.mediaExtra, "media_extra");
    EXPECT_EQ(slot.imageWidth, 1080);
    EXPECT_EQ(slot.imageHeight, 1920);
    EXPECT_EQ(slot.orientation, cats::ads::AdOrientation::Vertical);
    EXPECT_FALSE(slot.userId.empty());

    auto later = show();
    run(0.1);
    EXPECT_EQ(later->success, 1);
    EXPECT_EQ(early->total(), 1);
}

TEST_F(CSJAdSDKTest, EveryShowEndsInExactlyOneAnswer) {
    const struct {
        Play play;
        bool rewarded;
    } cases[] = {
        {Play::Reward, true}, {Play::NoReward, false},    {Play::PlayError, false},
        {Play::Abort, false}, {Play::DoubleReward, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.play));
        // Sets the mission progress back to zero, so that each case can expect exactly 0 or 1.
        Player::TaskProgress::buildFromServer(engine::json::parse("[]"));
        CSJAdSDK::Destroy();
        TestAdProvider& net = make(TestAdProvider::LoadResult::Succeed, c.play);
        // Just past the first load at 1 s: 1.1 s are 22 frames.
        run(1.1);
        ASSERT_TRUE(ad().adReady());

        const double shownAt = now();
        auto a = show();
        EXPECT_EQ(a->total(), 0);  // the network answers from a later frame
        // Showing uses the video up, so a second request right now would find nothing loaded.
        EXPECT_FALSE(ad().adReady());
        run(3);
        // DoubleReward sends the reward twice, yet success and the mission both stop at 1. The
        // cases without a reward must end in one failure rather than in silence.
        EXPECT_EQ(a->success, c.rewarded ? 1 : 0);
        EXPECT_EQ(a->failure, c.rewarded ? 0 : 1);
        // A verified view is one step of the advert missions, counted once.
        EXPECT_EQ(advertMission(), c.rewarded ? 1 : 0);
        // The next video was asked for 1 s after the show and is ready.
        EXPECT_EQ(since(net.loadTimes(), shownAt), (std::vector<double>{1}));
        EXPECT_TRUE(ad().adReady());
    }
}

TEST_F(CSJAdSDKTest, LateEventsOfAnEarlierVideoReachNobody) {
    // With Manual the network sends nothing by itself, so the test decides the order of events.
    TestAdProvider& net = make(TestAdProvider::LoadResult::Succeed, Play::Manual);
    run(1.1);
    auto first = show();
    cats::ads::TestAdVideo* firstVideo = net.lastShown();
    // Long enough for the next video to load, 1 s after the show, while the first one is still
    // unanswered.
    run(2);
    firstVideo->fireReward(true);
    EXPECT_EQ(first->success, 1);

    auto second = show();
    cats::ads::TestAdVideo* secondVideo = net.lastShown();
    ASSERT_NE(firstVideo, secondVideo);
    firstVideo->firePlayError();  // the earlier video, again: ignored
    firstVideo->fireReward(true);
    EXPECT_EQ(second->total(), 0);
    EXPECT_EQ(first->total(), 1);

    secondVideo->firePlayError();
    // The error settles the second request. The reward and the close that follow find it already
    // answered, so the mission keeps the single step earned by the first video.
    EXPECT_EQ(second->failure, 1);
    secondVideo->fireReward(true);  // a reward after the error grants nothing
    secondVideo->fireClose();
    EXPECT_EQ(second->success, 0);
    EXPECT_EQ(advertMission(), 1);
}

TEST_F(CSJAdSDKTest, ACallbackThatThrowsIsLoggedAndTheNextShowWorks) {
    make();
    run(1.1);
    engine::LogCapture log;
    CSJAdSDK::Show(
        AdType::Spin, [] { throw std::runtime_error("panel broke"); }, [] {});
    // The exception is caught within the frame loop. The view still counts for the mission, and
    // the 2 s also let the next video load for the show below.
    run(2);
    EXPECT_TRUE(log.contains("panel broke"));
    EXPECT_EQ(advertMission(), 1);
    auto next = show();
    run(0.1);
    EXPECT_EQ(next->success, 1);
}

TEST_F(CSJAdSDKTest, EveryRequestIsReportedToTheStatistics) {
    // Port 1 on loopback refuses: each event stays pending, waiting for its retry.
    VemoStat::setEndpoint(VemoStat::Endpoint{"127.0.0.1", 1});
    // The event is recorded per request and not per video: this one fails without an advert
    // object, the next without a loaded video, the third is shown, and all three are pending at
    // the end.
    CSJAdSDK::Show(
        AdType::OfflineRevenue, [] {}, [] {});  // no advert object yet
    EXPECT_EQ(VemoStat::pendingCount(), 1u);
    make();
    show(AdType::Catufo);  // nothing loaded yet
    run(1.1);
    show(AdType::PlayerLevel);  // shown
    EXPECT_EQ(VemoStat::pendingCount(), 3u);
}

TEST_F(CSJAdSDKTest, AnObjectMadeBeforeTheProgramsEngineIsMadeAgainInIt) {
    CSJAdSDK::Create();  // in the fixture's engine, standing in for one made too early
    // Making a second engine turns it into the running one, while the advert object still belongs
    // to the fixture's engine. Show() notices this and builds a new object in the running engine.
    auto program = std::make_unique<engine::Engine>();
    engine::LogCapture log;
    auto first = show();
    EXPECT_EQ(first->failure, 1);  // nothing loaded in the running engine yet
    ASSERT_NE(CSJAdSDK::Instance, nullptr);
    EXPECT_EQ(&CSJAdSDK::Instance->gameObject().engine(), program.get());
    EXPECT_TRUE(log.contains("made again"));
    // 30 steps of 0.05 s are 1.5 s, enough for the first load of the new object.
    for (int i = 0; i < 30; ++i) program->step(0.05f);
    EXPECT_TRUE(CSJAdSDK::Instance->adReady());
    // The object goes down with its engine, and Instance must be cleared then, or the next request
    // would reach a destroyed object.
    program.reset();
    EXPECT_EQ(CSJAdSDK::Instance, nullptr);
}

TEST_F(CSJAdSDKTest, WithoutAnAdvertObjectARequestFailsAtOnce) {
    auto a = show();
    EXPECT_EQ(a->failure, 1);
    EXPECT_EQ(a->success, 0);
    EXPECT_EQ(advertMission(), 0);
}

TEST_F(CSJAdSDKTest, AdFailShowsTheOneButtonMessage) {
    auto* canvas = engine::GameObject::create("Canvas");
    // The message is shown through SysDialog::mInstance, so the dialog has to be instantiated
    // before adFail() is called.
    auto* dialog = engine::ui::TemplateLibrary::instance().instantiate("Prefabs/UI/SysDialog",
                                                                       &canvas->transform());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(SysDialog::mInstance, nullptr);
    CSJAdSDK::adFail();
    EXPECT_TRUE(dialog->activeSelf());
    EXPECT_EQ(SysDialog::mInstance->m_Des->text(), uiText(CSJAdSDK::kFailTextId));
    EXPECT_NE(SysDialog::mInstance->m_Des->text(), "40115");  // the text exists
    EXPECT_TRUE(SysDialog::mInstance->m_OneOkBtn->gameObject().activeSelf());
    EXPECT_FALSE(SysDialog::mInstance->m_OkBtn->gameObject().activeSelf());
}

TEST_F(CSJAdSDKTest, TheTestControlShowsAPlacementZeroVideo) {
    make();
    run(1.1);
    registerAdComponents();
    auto* go = engine::GameObject::create("AdsTest");
    auto* button = go->addComponent<engine::ui::Button>();
    go->addComponent<AdsTest>();
    engine::LogCapture log;
    // The test never connects the button to AdsTest, so the click also shows that the component
    // hooks itself up to the button on its own object.
    button->click();
    run(1);
    EXPECT_TRUE(log.contains("catnum : 2"));
    EXPECT_EQ(advertMission(), 1);
}

// ---- the deployment setting ----

TEST(AdConfigTest, ReadsTheNetworkAndRefusesWhatItDoesNotKnow) {
    // Only the slot is given, so the provider falls back to "house".
    const auto house = cats::ads::AdConfig::Parse(R"({"slot": "s-9"})");
    EXPECT_EQ(house.provider, "house");
    EXPECT_EQ(house.slot, "s-9");
    EXPECT_STREQ(house.makeProvider()->name(), "house");
    EXPECT_STREQ(cats::ads::AdConfig::Parse(R"({"provider": "test"})").makeProvider()->name(),
                 "test");

    // In order: an unknown provider, a provider of the wrong type, an unknown outcome, an empty
    // slot, JSON that is not an object, and JSON that is cut off.
    for (const char* bad : {R"({"provider": "elsewhere"})", R"({"provider": 3})",
                            R"({"test_outcome": "maybe"})", R"({"slot": ""})", "[]", "{"}) {
        SCOPED_TRACE(bad);
        EXPECT_ANY_THROW(cats::ads::AdConfig::Parse(bad));
    }
}

class AdConfigFolderTest : public CSJAdSDKTest {
protected:
    void SetUp() override {
        CSJAdSDKTest::SetUp();
        const char* old = std::getenv("CATS_CONFIG_DIR");
        // getenv returns null for a variable that is not set, and a std::string must not be built
        // from null.
        if (old) old_ = old;
        setenv("CATS_CONFIG_DIR", dir.path().c_str(), 1);
    }
    void TearDown() override {
        // An empty old_ stands for a variable that was not set. The environment belongs to the
        // whole process, so it is put back for the tests that follow.
        if (old_.empty())
            unsetenv("CATS_CONFIG_DIR");
        else
            setenv("CATS_CONFIG_DIR", old_.c_str(), 1);
        CSJAdSDKTest::TearDown();
    }
    void write(const std::string& text) {
        // trunc replaces the earlier setting. The temporary stream closes at the end of the
        // statement, so the text is on file before Create() reads it.
        std::ofstream(dir.path() / "AdConfig.json", std::ios::trunc) << text;
    }
    std::string old_;
};

TEST_F(AdConfigFolderTest, TheDeploymentChoosesTheNetworkAndABrokenFileKeepsHouseAds) {
    write(R"({"provider": "test", "test_outcome": "load_error", "slot": "deploy-7"})");
    CSJAdSDK& made = CSJAdSDK::Create();
    EXPECT_STREQ(made.provider()->name(), "test");
    EXPECT_EQ(made.slot_code, "deploy-7");
    // 20 s cover the whole failing series, with attempts at 1, 6, 11 and 16 s.
    run(20);
    EXPECT_FALSE(made.adReady());
    EXPECT_EQ(made.load_count, 4);
    CSJAdSDK::Destroy();

    write(R"({"provider": "elsewhere"})");
    engine::LogCapture log;
    // Parsing refuses the unknown provider, but Create() does not pass the error on: it logs the
    // reason and carries on with house adverts, so a bad setting cannot stop the game.
    EXPECT_STREQ(CSJAdSDK::Create().provider()->name(), "house");
    EXPECT_TRUE(log.contains("unknown provider 'elsewhere'"));
    CSJAdSDK::Destroy();

    // A missing file is a normal case and gives the same provider, with the default slot.
    std::filesystem::remove(dir.path() / "AdConfig.json");
    EXPECT_STREQ(CSJAdSDK::Create().provider()->name(), "house");
    EXPECT_EQ(CSJAdSDK::Instance->slot_code, cats::ads::AdConfig::kDefaultSlot);
}

}  // namespace
