// Tests src/content/UpdateDowload.h over real HTTP on loopback: a second content version built
// by catpack and served by catserver's content server, four downloads at a time, damaged and cut
// downloads, a content server that is down, the download address.
#include "src/content/UpdateDowload.h"

#include <algorithm>
#include <fstream>

#include "server/ContentServer.h"
#include "tests/src/content/DownloadFixture.h"
#include "tools/catpack/CatPack.h"

using namespace contenttest;
namespace fs = std::filesystem;

class UpdateDowloadTest : public DownloadFixture {
protected:
    void SetUp() override {
        DownloadFixture::SetUp();
        up_ = engine::GameObject::create("Update")->addComponent<UpdateDowload>();
        up_->setClient(&client_);
        up_->onShowProgress = [this](int32_t tip) { tips_.push_back(tip); };
        up_->onProgress = [this](float p) { progress_.push_back(p); };
    }

    // Lets the client finish what the server answers (up to `waitMs`), then one frame of 0.1 s
    // on the engine and the clock.
    void step(int waitMs = 2000) {
        for (int i = 0; i < waitMs && client_.activeCount() > 0; ++i) {
            client_.tick();
            if (client_.activeCount() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        clock_.advanceSeconds(0.1);
        frame(0.1f);
        watch();
    }
    // Runs the update to its end (bounded).
    void runUpdate(int frameLimit = 400) {
        auto h = run(up_->StartDowload());
        for (int i = 0; i < frameLimit && !h.isDone(); ++i) step();
        ASSERT_TRUE(h.isDone()) << "update still running after " << frameLimit << " frames";
    }
    // After every frame: whatever lies under a package's name is the right package.
    void watch() {
        for (const auto& [name, bytes] : good_) {
            if (!fs::exists(download_ / name)) continue;
            if (engine::assets::readWholeFile(download_ / name) != bytes) damaged_.insert(name);
        }
    }

    // `n` packages in the manifest, none built in; served by `cdn_`.
    std::shared_ptr<engine::assets::Manifest> serve(int n) {
        std::vector<engine::assets::ManifestEntry> entries;
        for (int i = 1; i <= n; ++i) {
            Pack p{"pack" + std::to_string(i),
                   {{"Assets/ArtRes/p/a.svg", std::string(20000 + i, 'a' + i)}},
                   {}};
            const auto bytes = bytesOf(p);
            good_[p.name] = bytes;
            cdn_.put(p.name, bytes);
            entries.push_back({p.name, engine::assets::md5Hex(bytes), bytes.size(), {}});
        }
        auto m = std::make_shared<engine::assets::Manifest>(std::move(entries), 2);
        cdn_.put("ab", manifestBytes(*m, true));
        up_->setServer(cdn_.url(), 2);
        return m;
    }
    void expectRisingToOne() {
        ASSERT_FALSE(progress_.empty());
        for (size_t i = 1; i < progress_.size(); ++i)
            EXPECT_GT(progress_[i], progress_[i - 1]) << "step " << i;
        EXPECT_FLOAT_EQ(progress_.back(), 1.0f);
    }

    engine::http::HttpClient client_;
    TestCdn cdn_;
    UpdateDowload* up_ = nullptr;
    std::vector<int32_t> tips_;
    std::vector<float> progress_;
    std::map<std::string, std::vector<uint8_t>> good_;
    std::set<std::string> damaged_;
};

TEST_F(UpdateDowloadTest, TheDownloadAddressCarriesTheVersionOnlyAboveZero) {
    struct Case {
        std::string url;
        int32_t version;
        std::string name, want;
    };
    const std::vector<Case> cases = {
        {"http://h:1", 0, "ab", "http://h:1/ab"},
        {"http://h:1", -3, "ab", "http://h:1/ab"},
        {"http://h:1", 2, "prefabs/ui", "http://h:1/prefabs/ui?v=2"},
        {"http://h:1/", 7, "ab", "http://h:1/ab?v=7"},  // the setting's trailing "/"
        {"http://h:1/cdn", 1, "a b?#", "http://h:1/cdn/a%20b%3F%23?v=1"},
    };
    for (const Case& c : cases) {
        up_->setServer(c.url, c.version);
        EXPECT_EQ(up_->geturl(c.name), c.want) << c.url << " " << c.name;
    }
}

// The real thing: content version 1 built in, version 2 on catserver's content server.
TEST_F(UpdateDowloadTest, ASecondContentVersionFetchesTheChangedPackagesOnly) {
    const fs::path src = dir_ / "src", overlay = dir_ / "v2";
    auto put = [](const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    };
    put(src / "tables/cat.bytes", R"({"JsonUtility": [{"ID": 1}]})");
    put(src / "Prefabs/UI/Login.json",
        R"({"name": "Login", "components": [{"type": "Image", "sprite": "ui/common/w.svg"}]})");
    put(src / "ui/common/w.svg", "<svg>white</svg>");
    put(src / "cats/cat_01.svg", "<svg>cat</svg>");
    put(overlay / "tables/cat.bytes", R"({"JsonUtility": [{"ID": 2}]})");
    put(overlay / "ui/common/w.svg", "<svg>whiter</svg>");
    catpack::Options o;
    o.content = src;
    o.out = dir_ / "v1";
    o.keys = ContentKeys::Active();
    const auto v1 = catpack::build(o);
    o.overlay = overlay;
    o.version = 2;
    o.out = dir_ / "v2out";
    const auto v2 = catpack::build(o);
    std::set<std::string> changed;
    for (const auto& [name, hash] : v2.hashes)
        if (v1.hashes.at(name) != hash) changed.insert(name);
    ASSERT_EQ(changed, (std::set<std::string>{"table", "ui/common"}));

    ABVersionHelper::setFolders(o.out.parent_path() / "v1" / "builtin", download_);
    catsrv::ContentServer server(o.out / "cdn", ContentKeys::Active().magic_base);
    server.Start("127.0.0.1", 0);
    run(ABManager::Init(nullptr, 30, 10));  // reads the built-in "ab"
    ASSERT_TRUE(ABManager::Active && ab().Manifest());
    ASSERT_EQ(ab().Manifest()->version(), 1);
    up_->setServer("http://127.0.0.1:" + std::to_string(server.port()) + "/", 2);

    runUpdate();
    EXPECT_EQ(up_->m_UpdateCount, 2);
    std::set<std::string> fetched;
    for (const auto& e : ABVersionHelper::s_abv.gds) fetched.insert(e._name);
    EXPECT_EQ(fetched, changed);
    for (const std::string& name : changed) {
        EXPECT_EQ(engine::assets::readWholeFile(download_ / name),
                  engine::assets::readWholeFile(o.out / "cdn" / name));
        EXPECT_EQ(ABVersionHelper::s_downloadVer[name]._md5, v2.hashes.at(name));
    }
    EXPECT_FALSE(fs::exists(download_ / "prefabs/ui"));
    EXPECT_FALSE(fs::exists(download_ / "cats"));
    // The new manifest is stored (scrambled as the built-in one) and in use.
    auto stored =
        xorWithKey(engine::assets::readWholeFile(download_ / "ab"), ContentKeys::Active().magic);
    EXPECT_EQ(engine::assets::Manifest::fromPackage(*engine::assets::Package::fromMemory(stored))
                  ->version(),
              2);
    EXPECT_EQ(ab().Manifest()->version(), 2);
    EXPECT_FALSE(ab().m_preload);
    EXPECT_EQ(tips_, std::vector<int32_t>{1003});
    expectRisingToOne();

    // The loaded table is the new one.
    auto op = ab().LoadAssetAsync("table", "Assets/Table/cat.bytes", AssetKind::Text);
    waitFor(op);
    ASSERT_TRUE(op->GetAsset());
    auto text = op->GetAsset()->bytes();
    LoadManager::table_d(text);
    EXPECT_NE(std::string(text.begin(), text.end()).find("\"ID\": 2"), std::string::npos);

    // A second start has nothing to fetch and does not touch "ab".
    ABVersionHelper::Reset();
    ABVersionHelper::setFolders(o.out.parent_path() / "v1" / "builtin", download_);
    const auto abTime = fs::last_write_time(download_ / "ab");
    auto* again = engine::GameObject::create("Update2")->addComponent<UpdateDowload>();
    again->setClient(&client_);
    again->setServer("http://127.0.0.1:" + std::to_string(server.port()), 2);
    auto h = run(again->StartDowload());
    for (int i = 0; i < 100 && !h.isDone(); ++i) step();
    ASSERT_TRUE(h.isDone());
    EXPECT_EQ(again->m_UpdateCount, 0);
    EXPECT_FALSE(again->m_installed);
    EXPECT_EQ(fs::last_write_time(download_ / "ab"), abTime);
    server.Stop();
}

TEST_F(UpdateDowloadTest, NothingChangedEndsAtOnceWithoutStoringTheManifest) {
    auto m = serve(2);
    // Both already downloaded under these hashes.
    for (const auto& e : m->entries()) {
        engine::assets::writeFileAtomically(download_ / e.name, good_[e.name]);
        ABVersionHelper::initNow();
        ABVersionHelper::Save(e.name, e.hash);
    }
    init(m);
    runUpdate(50);
    EXPECT_EQ(up_->m_UpdateCount, 0);
    EXPECT_FALSE(fs::exists(download_ / "ab"));
    EXPECT_TRUE(tips_.empty());
    EXPECT_EQ(cdn_.order(), std::vector<std::string>{"ab"});
    EXPECT_EQ(cdn_.queries(), std::set<std::string>{"2"});
}

TEST_F(UpdateDowloadTest, SixPackagesGoFourAtATimeAndTheFifthStartsWhenASlotFrees) {
    init(serve(6));
    cdn_.hold();
    auto h = run(up_->StartDowload());
    for (int i = 0; i < 50 && cdn_.order().size() < 5; ++i) step(5);  // manifest + four
    for (int i = 0; i < 10; ++i) step(5);                             // and no more
    std::vector<std::string> seen = cdn_.order();
    // Four connections at once reach the server in any order.
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen, (std::vector<std::string>{"ab", "pack1", "pack2", "pack3", "pack4"}));
    for (const auto& slot : up_->m_webReq) EXPECT_TRUE(slot);
    EXPECT_EQ(up_->m_curindex, 4);

    cdn_.release({"pack3"});
    for (int i = 0; i < 100 && cdn_.order().size() < 6; ++i) step(5);
    seen = cdn_.order();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[5], "pack5");
    EXPECT_EQ(up_->m_finishCount, 1);
    EXPECT_LE(cdn_.maxInFlight(), 4);

    cdn_.release({});
    for (int i = 0; i < 200 && !h.isDone(); ++i) step();
    ASSERT_TRUE(h.isDone());
    EXPECT_EQ(up_->m_finishCount, 6);
    EXPECT_EQ(ABVersionHelper::s_abv.gds.size(), 6u);
    EXPECT_LE(cdn_.maxInFlight(), 4);
    expectRisingToOne();
}

// Each kind of bad answer, once, then the right one: the package is fetched again and only the
// right bytes are ever found under its name.
TEST_F(UpdateDowloadTest, ADamagedOrCutDownloadIsFetchedAgainAndNeverInstalled) {
    init(serve(4));
    cdn_.fail("pack1", {Fault::WrongBytes, Fault::WrongBytes});
    cdn_.fail("pack2", {Fault::ShortBody});
    cdn_.fail("pack3", {Fault::CutConnection});
    cdn_.fail("pack4", {Fault::ServerError});
    runUpdate();
    EXPECT_TRUE(damaged_.empty()) << *damaged_.begin();
    EXPECT_EQ(cdn_.requests("pack1"), 3);
    for (const char* name : {"pack2", "pack3", "pack4"}) EXPECT_EQ(cdn_.requests(name), 2) << name;
    EXPECT_EQ(up_->m_finishCount, 4);
    for (const auto& [name, bytes] : good_) {
        EXPECT_EQ(engine::assets::readWholeFile(download_ / name), bytes) << name;
        EXPECT_FALSE(fs::exists(download_ / (name + ".part"))) << name;
    }
    EXPECT_EQ(ABVersionHelper::s_abv.gds.size(), 4u);
    expectRisingToOne();
}

TEST_F(UpdateDowloadTest, APackageFailingTenTimesIsStillFetchedAndInstalled) {
    init(serve(2));
    std::deque<Fault> faults;
    for (int i = 0; i < 10; ++i) faults.push_back(i % 2 ? Fault::WrongBytes : Fault::ServerError);
    cdn_.fail("pack1", faults);
    runUpdate(800);
    EXPECT_EQ(cdn_.requests("pack1"), 11);
    EXPECT_EQ(up_->m_finishCount, 2);
    EXPECT_EQ(up_->failCount_, 0);
    EXPECT_EQ(engine::assets::readWholeFile(download_ / "pack1"), good_["pack1"]);
    EXPECT_TRUE(damaged_.empty());
    ASSERT_TRUE(up_->m_installed);
}

// The cut answer sends half the package and hangs up a little later, so a frame sees the
// download half done before the retry starts again at 0.
TEST_F(UpdateDowloadTest, ProgressNeverGoesBackWhenARetryStartsAgainAtZero) {
    init(serve(1));
    cdn_.fail("pack1", {Fault::CutConnection});
    auto h = run(up_->StartDowload());
    float before = 0;
    bool partBeforeRetry = false;
    for (int i = 0; i < 400 && !h.isDone(); ++i) {
        step(5);
        EXPECT_GE(up_->m_curProgress, before) << "frame " << i;
        before = up_->m_curProgress;
        if (cdn_.requests("pack1") == 1 && before > 0.1f && before < 1) partBeforeRetry = true;
    }
    ASSERT_TRUE(h.isDone());
    EXPECT_TRUE(partBeforeRetry) << "no frame saw the first attempt half done";
    EXPECT_EQ(cdn_.requests("pack1"), 2);
    EXPECT_FLOAT_EQ(up_->m_curProgress, 1.0f);
    expectRisingToOne();
}

TEST_F(UpdateDowloadTest, AManifestThatCannotBeHadIsAskedForEverySecondWhileFramesGoOn) {
    auto m = serve(1);
    init(m);
    cdn_.fail("ab", {Fault::ServerError, Fault::CutConnection, Fault::ShortBody});
    up_->setServer(cdn_.url(), 2);
    auto h = run(up_->StartDowload());
    int frames = 0;
    for (; frames < 25 && !h.isDone(); ++frames) step();  // 2.5 s
    EXPECT_FALSE(h.isDone());
    EXPECT_EQ(cdn_.requests("ab"), 3);  // at 0, 1 and 2 s
    EXPECT_EQ(frames, 25);
    for (int i = 0; i < 100 && !h.isDone(); ++i) step();
    ASSERT_TRUE(h.isDone());
    EXPECT_EQ(cdn_.requests("ab"), 4);
    EXPECT_EQ(up_->m_finishCount, 1);

    // Nobody listening at all: still no wait inside a frame.
    auto* down = engine::GameObject::create("Down")->addComponent<UpdateDowload>();
    down->setClient(&client_);
    down->setServer("http://127.0.0.1:1", 0);
    auto h2 = run(down->StartDowload());
    for (int i = 0; i < 15; ++i) step();
    EXPECT_FALSE(h2.isDone());
}
