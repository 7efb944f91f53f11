/*
 * Starts a server on system-chosen ports for each test and drives it through real client
 * connections. SetUp writes the clock file, starts the server and fetches the keys from its launch
 * port; those keys carry the game port and the secrets that every later entry uses, so nothing can
 * enter before SetUp has ended. Advance moves the time only by rewriting that file.
 */
#include "tests/server/ServerFixture.h"

#include <unistd.h>

#include "server/GameRules.h"
#include "server/Log.h"
#include "src/tables/TableManager.h"
#include "src/tables/TableTextLoader.h"

namespace catsrv::test {

const GameLimits& Limits() {
    static const GameLimits limits = [] {
        BuiltinTableLoader loader(std::filesystem::path(CATS_CONTENT_DIR) / "tables");
        TableManager::setLoader(&loader);
        TableManager::loadTablesNow();
        // The loader is a local of this lambda, so the static pointer to it is cleared before it
        // goes out of scope.
        TableManager::setLoader(nullptr);
        return GameLimits::FromTables();
    }();
    return limits;
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/catserver-test-XXXXXX";
    const char* p = mkdtemp(tmpl);
    if (!p) throw std::runtime_error("mkdtemp failed");
    path = p;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void ServerFixture::SetUp() {
    SetLogQuiet(true);
    ServerConfig c;
    c.launchPort = 0;
    c.gamePort = 0;
    c.statPort = 0;
    c.adminPort = -1;
    c.clockFile = (dir.path / "clock").string();
    c.offlineCapSeconds = 3600;
    Configure(c);
    // Written before the server starts, so that its time begins at 0 and matches `offset`.
    std::ofstream(c.clockFile) << 0;
    server = std::make_unique<CatServer>(c, Limits(), DbPath());
    server->Start();
    auto k = WireClient::Version("127.0.0.1", server->launchPort());
    ASSERT_TRUE(k) << "no version reply";
    keys = *k;
}

void ServerFixture::TearDown() {
    // gtest calls this after a failed SetUp too, when there may be no server yet.
    if (server) server->Stop();
}

void ServerFixture::Advance(int64_t seconds) {
    // The file holds the total, not the step: Advance(10) and then Advance(5) writes 15.
    offset += seconds;
    std::ofstream(dir.path / "clock") << offset;
    usleep(80 * 1000);  // the clock file is looked at every 50 ms
}

std::string ServerFixture::EnterNew(WireClient& c) {
    EXPECT_TRUE(c.Connect("127.0.0.1", keys.port));
    c.UseKeys(keys);
    Tree reply = c.Call(*EnterRequest(""), ENTER_GAME);
    EXPECT_TRUE(reply);
    if (!reply) return {};
    EXPECT_EQ(reply->Get("code")->toInt(), 0);
    EXPECT_EQ(reply->Get("isnew")->toInt(), 1);
    return reply->Get("acc")->ToString();
}

void ServerFixture::EnterAs(WireClient& c, const std::string& acc, std::vector<Tree>* pushes,
                            bool base, bool task, bool play) {
    ASSERT_TRUE(c.Connect("127.0.0.1", keys.port));
    c.UseKeys(keys);
    Tree reply = c.Call(*EnterRequest(acc, base, task, play), ENTER_GAME, pushes);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->Get("code")->toInt(), 0);
    ASSERT_EQ(reply->Get("isnew")->toInt(), 0);
}

Tree ServerFixture::Call(WireClient& c, int id, std::vector<Tree>* pushes,
                         void (*fill)(JsonData&)) {
    Tree msg = NewMessage(id);
    if (fill) fill(*msg);
    return c.Call(*msg, id, pushes);
}

}  // namespace catsrv::test
