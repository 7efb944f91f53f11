// The catserver program as its operators use it: SIGTERM under load, and backup and restore of
// a live SQLite database. Players save all the while; what the server acknowledged must last.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/Backup.h"
#include "server/GameRules.h"
#include "server/Log.h"
#include "server/Random.h"
#include "server/Store.h"
#include "tests/server/ServerFixture.h"
#include "tests/support/RunCommand.h"

namespace catsrv::test {
namespace {

// A catserver process on free ports in its own data folder.
class Catserver {
public:
    explicit Catserver(const TempDir& dir) : dir_(dir.path) {
        const std::string cfg = (dir_ / "c.json").string(), ports = (dir_ / "ports").string();
        // Port 0 lets the system pick free ports, which the child reports through the port file.
        // The temporary stream closes at the end of the statement, so the configuration is
        // complete on disk before the fork.
        std::ofstream(cfg) << R"({"launch_port": 0, "game_port": 0, "stat_port": 0,
            "admin_port": -1, "threads": 2, "stop_timeout_seconds": 5})";
        log_ = (dir_ / "log").string();
        pid_ = fork();
        if (pid_ == 0) {
            freopen(log_.c_str(), "w", stderr);
            freopen("/dev/null", "w", stdout);
            execl(CATSERVER_PATH, "catserver", "--config", cfg.c_str(), "--data-dir", dir_.c_str(),
                  "--port-file", ports.c_str(), nullptr);
            // Reached only when execl failed. _exit ends the child without running the exit
            // handlers and buffer flushes it inherited from the test process.
            _exit(127);
        }
        // Waits up to 400 times 25 ms, 10 seconds, for the port file, which serves as the sign
        // that the server is up.
        for (int i = 0; i < 400 && !std::filesystem::exists(ports); ++i) usleep(25000);
        std::ifstream in(ports);
        auto doc = nlohmann::json::parse(in, nullptr, false);
        // With exceptions turned off, a missing or unreadable file yields a discarded document.
        // launch_ then stays 0, which the tests take as a failed start.
        if (!doc.is_discarded()) launch_ = doc["launch"].get<int>();
    }
    ~Catserver() {
        // The guard matters: after a failed fork or a finished Terminate pid_ is -1, and kill with
        // -1 would signal every process the user may signal. The waitpid afterwards reaps the
        // child so that no zombie is left.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    int launch() const { return launch_; }
    std::string db() const { return (dir_ / "catserver.sqlite").string(); }
    // SIGTERM, then the exit status, or -1 when it did not end within `seconds`.
    int Terminate(int seconds) {
        kill(pid_, SIGTERM);
        // Polls every 10 ms without blocking, so a limit of 10 seconds means 1000 polls. On a
        // timeout pid_ is kept, and the destructor kills the child.
        for (int i = 0; i < seconds * 100; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                // A death by signal becomes 128 plus the signal number, such as 137 for SIGKILL,
                // so 0 can only mean a clean exit.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10000);
        }
        return -1;
    }

private:
    std::filesystem::path dir_;
    std::string log_;
    pid_t pid_ = -1;
    int launch_ = 0;
};

// Players saving one rising gold figure after another, each remembering the last one the
// server acknowledged.
class Savers {
public:
    // last_ gets its full size before any thread starts and never grows, so each player keeps its
    // own slot by index.
    Savers(int launchPort, int players) : last_(static_cast<size_t>(players)) {
        keys_ = *WireClient::Version("127.0.0.1", launchPort);
        for (int i = 0; i < players; ++i) threads_.emplace_back([this, i] { Play(i); });
        // Gives up silently after about 5 seconds, which is why the tests assert EverySaved(3)
        // themselves.
        for (int i = 0; i < 2500 && !EverySaved(3); ++i) usleep(2000);
    }
    // Every player has had `n` saves acknowledged.
    bool EverySaved(int64_t n) {
        std::lock_guard lock(m_);
        // A player that has not entered yet still has 0 in its slot and so holds the result back.
        for (const auto& [acc, gold] : last_)
            if (gold < n) return false;
        return true;
    }
    ~Savers() { Stop(); }
    // May be called again: joined threads are skipped, so the destructor can follow an explicit
    // call. Each player finishes the save it is waiting on before it sees the flag.
    void Stop() {
        stop_ = true;
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }
    // Account name and last acknowledged gold of each player.
    std::vector<std::pair<std::string, int64_t>> Last() {
        // Returns a copy made under the lock, so a caller can keep it as a snapshot while the
        // players go on saving.
        std::lock_guard lock(m_);
        return last_;
    }

private:
    // Ends quietly on any failure. A player that never entered leaves an empty account name in its
    // slot, which the tests can detect.
    void Play(int i) {
        WireClient c;
        if (!c.Connect("127.0.0.1", keys_.port)) return;
        c.UseKeys(keys_);
        Tree r = c.Call(*EnterRequest(""), ENTER_GAME);
        if (!r) return;
        {
            std::lock_guard lock(m_);
            last_[static_cast<size_t>(i)] = {r->Get("acc")->ToString(), 0};
        }
        for (int64_t gold = 1; !stop_; ++gold) {
            Tree save = NewMessage(SAVEINFO);
            // The figure rises by one with each save, so a larger stored figure always means a
            // later save.
            save->Set("allInfo", SampleAllInfo(std::to_string(gold), {1}));
            Tree ack = c.Call(*save, SAVEINFO);
            if (!ack || !ack->Get("SaveTime")) return;  // the server went
            // Taken only after the answer has arrived, so the network call does not hold up the
            // other players, and the slot never runs ahead of what was acknowledged.
            std::lock_guard lock(m_);
            last_[static_cast<size_t>(i)].second = gold;
        }
    }

    VersionKeys keys_;
    std::mutex m_;
    std::vector<std::pair<std::string, int64_t>> last_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Returns -1 when the account or its record is missing. That is below every figure a player can
// hold, 0 included, so the comparisons in the tests fail for lost data.
int64_t StoredGold(Store& store, const std::string& acc) {
    auto id = store.FindAccount(HashHex(acc));
    if (!id) return -1;
    auto rec = store.LoadRecord(*id, RecordKind::AllInfo);
    if (!rec) return -1;
    return std::stoll(nlohmann::json::parse(*rec)["gold"].get<std::string>());
}

TEST(GracefulStopTest, SigtermUnderLoadKeepsEveryAcknowledgedSaveAndExitsCleanly) {
    TempDir dir;
    // Declared after the folder and before the players, so destruction runs in the needed order:
    // players joined, process killed, folder last.
    Catserver server(dir);
    ASSERT_GT(server.launch(), 0) << "catserver did not start";
    Savers savers(server.launch(), 12);
    ASSERT_TRUE(savers.EverySaved(3));
    // The players are still saving at this moment, and their threads end on their own once the
    // connection goes.
    EXPECT_EQ(server.Terminate(10), 0);
    // Joins the players before their figures are read, so no acknowledgement can still be on its
    // way into last_.
    savers.Stop();
    auto store = OpenSqliteStore(server.db());
    for (const auto& [acc, gold] : savers.Last()) {
        ASSERT_FALSE(acc.empty());
        // The stored figure is the last acknowledged one, or one the server stored as the
        // connection closed before its answer arrived.
        EXPECT_GE(StoredGold(*store, acc), gold) << AccountTag(acc);
    }
}

TEST(BackupTest, ACopyTakenUnderLoadHoldsEverySaveBeforeItAndRestores) {
    TempDir dir, restored;
    Catserver server(dir);
    ASSERT_GT(server.launch(), 0) << "catserver did not start";
    Savers savers(server.launch(), 8);
    ASSERT_TRUE(savers.EverySaved(3));
    // Taken before the backup starts, so it is the least the copy must hold. Saves made while the
    // copy runs may or may not be in it.
    const auto before = savers.Last();
    const std::string copy = (dir.path / "copy.sqlite").string();
    auto backup = runCommand(std::string(CATSERVER_PATH) + " backup --to " + copy + " --data-dir " +
                             dir.path.string());
    ASSERT_EQ(backup.code, 0) << backup.output;
    // One account for each of the 8 players.
    EXPECT_NE(backup.output.find("(8 accounts)"), std::string::npos) << backup.output;
    EXPECT_EQ(IntegrityCheck(copy), "ok");

    // A running server's folder is not restored into.
    auto busy = runCommand(std::string(CATSERVER_PATH) + " restore --from " + copy +
                           " --data-dir " + dir.path.string());
    // The target is the folder of the server that is still running and saving, so the restore must
    // fail and say why.
    EXPECT_EQ(busy.code, 1);
    EXPECT_NE(busy.output.find("stop it first"), std::string::npos) << busy.output;
    savers.Stop();
    EXPECT_EQ(server.Terminate(10), 0);

    for (const std::string& bad :
         {(dir.path / "none.sqlite").string(), (dir.path / "c.json").string()}) {
        auto r = runCommand(std::string(CATSERVER_PATH) + " restore --from " + bad +
                            " --data-dir " + restored.path.string());
        // One source does not exist and the other is the server's JSON configuration, not a
        // database. The proper restore then goes into the same folder, so the failed attempts must
        // not leave it unusable.
        EXPECT_EQ(r.code, 1) << bad;
    }
    auto r = runCommand(std::string(CATSERVER_PATH) + " restore --from " + copy + " --data-dir " +
                        restored.path.string());
    ASSERT_EQ(r.code, 0) << r.output;
    const std::string db = (restored.path / "catserver.sqlite").string();
    EXPECT_EQ(IntegrityCheck(db), "ok");
    auto store = OpenSqliteStore(db);
    EXPECT_EQ(store->CountRows("accounts"), 8);
    // At least, not equal: a player at 7 in the snapshot may have reached 9 by the time its row
    // was copied.
    for (const auto& [acc, gold] : before) EXPECT_GE(StoredGold(*store, acc), gold);
}

}  // namespace
}  // namespace catsrv::test
