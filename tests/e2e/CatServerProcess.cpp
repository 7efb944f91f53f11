/*
 * Runs catserver as a child process on files under one root folder and lets a test steer it
 * through them. The constructor lays out the folders; start() writes the settings, spawns the
 * server and polls for its port file, then puts the ports found there into the client's config
 * files. From then on pid_ tells whether a child is held, and stop(), kill() and a failed start
 * set it back to -1. mailSend() runs a second, short-lived process on the same data folder, and
 * query() opens the database file directly.
 */
#include "tests/e2e/CatServerProcess.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/e2e/ChildProcess.h"

namespace e2e {

namespace fs = std::filesystem;

std::string CatServerProcess::binary() {
    return CATSERVER_BINARY;
}

CatServerProcess::CatServerProcess(fs::path root) : root_(std::move(root)) {
    dataDir_ = root_ / "server-data";
    configDir_ = root_ / "config";
    clockFile_ = root_ / "server-clock";
    portFile_ = root_ / "ports.json";
    logFile_ = root_ / "catserver.log";
    fs::create_directories(dataDir_);
    fs::create_directories(configDir_);
    fs::copy_file(fs::path(CATS_SOURCE_DIR) / "config" / "netkeys.json",
                  configDir_ / "netkeys.json", fs::copy_options::overwrite_existing);
    // Agrees with offset_, so the totals that advanceClock() writes later continue from this 0.
    std::ofstream(clockFile_) << 0;
    writeClientConfig();  // the server reads it at start; the real ports follow once bound
}

CatServerProcess::~CatServerProcess() {
    if (running()) kill();
}

int CatServerProcess::run(const std::vector<std::string>& args, bool wait) {
    std::vector<std::string> all = {binary()};
    all.insert(all.end(), args.begin(), args.end());
    // The server reads its network keys from the deployment folder the client uses.
    const pid_t pid = spawnLogged(std::move(all), {"CATS_CONFIG_DIR="},
                                  {"CATS_CONFIG_DIR=" + configDir_.string()}, logFile_);
    // The child is not reaped here; start() keeps the pid so that stop() or kill() can do it.
    if (!wait) return pid;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CatServerProcess::start(const Ports& ports, const std::string& settings) {
    // A port file left by an earlier start would end the poll below at once, with ports the new
    // process may not have.
    fs::remove(portFile_);
    const fs::path config = root_ / "catserver.json";
    nlohmann::json doc = nlohmann::json::parse(settings);
    // Set after parsing, so these four keys win over the same keys in `settings`.
    doc["host"] = "127.0.0.1";
    doc["launch_port"] = ports.launch;
    doc["game_port"] = ports.game;
    doc["stat_port"] = ports.stat;
    std::ofstream(config) << doc.dump();
    pid_ = run({"--config", config.string(), "--data-dir", dataDir_.string(), "--port-file",
                portFile_.string(), "--clock-file", clockFile_.string()},
               false);
    for (int i = 0; i < 1000; ++i) {
        if (fs::exists(portFile_)) {
            std::ifstream in(portFile_);
            // The file can be there before its content is complete. Parsing without exceptions
            // gives a discarded value then, and the next round reads it again.
            auto bound = nlohmann::json::parse(in, nullptr, false);
            if (!bound.is_discarded()) {
                ports_ = {bound.at("launch").get<int>(), bound.at("game").get<int>(),
                          bound.at("stat").get<int>()};
                writeClientConfig();
                return;
            }
        }
        int status = 0;
        // Notices a server that died early, so the test fails with its log instead of waiting out
        // 1000 rounds of 10 ms. waitpid has reaped the child by then, so pid_ is cleared to keep
        // the destructor from signalling that pid.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("catserver exited at start:\n" + readText(logFile_));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill();
    throw std::runtime_error("catserver did not write its ports within 10 s");
}

void CatServerProcess::writeClientConfig() {
    std::ofstream(configDir_ / "GameConfig.json")
        << nlohmann::json{{"ip", "127.0.0.1"}, {"port", ports_.launch}}.dump();
    std::ofstream(configDir_ / "StatConfig.json")
        << nlohmann::json{{"host", "127.0.0.1"}, {"port", ports_.stat}}.dump();
}

void CatServerProcess::stop() {
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    // One that ignores SIGTERM for 5 s is killed by waitChild(), so the pid is finished either
    // way.
    waitChild(pid_, 5);
    pid_ = -1;
}

void CatServerProcess::kill() {
    if (!running()) return;
    killChild(pid_);
    pid_ = -1;
}

void CatServerProcess::advanceClock(int64_t seconds) {
    offset_ += seconds;
    // Written aside and renamed, so a reader sees the old total or the new one and no half-written
    // number. Advancing by 1000 and then by 500 leaves 1500 in the file.
    const fs::path tmp = clockFile_.string() + ".tmp";
    std::ofstream(tmp) << offset_;
    fs::rename(tmp, clockFile_);
}

int CatServerProcess::mailSend(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"mail", "send"};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("--data-dir");
    all.push_back(dataDir_.string());
    return run(all, true);
}

std::vector<std::string> CatServerProcess::query(const std::string& sql) const {
    std::vector<std::string> out;
    sqlite3* h = nullptr;
    const fs::path db = dataDir_ / "catserver.sqlite";
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(st, 0);
                out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
        }
        sqlite3_finalize(st);
    }
    // Runs after a failed open too, because SQLite can hand back a handle that still has to be
    // closed; a null one is accepted.
    sqlite3_close(h);
    return out;
}

std::string CatServerProcess::queryOne(const std::string& sql) const {
    std::vector<std::string> rows = query(sql);
    return rows.empty() ? std::string() : std::move(rows.front());
}

}  // namespace e2e
