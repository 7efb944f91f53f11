// A real catserver process for the end-to-end tests: its own data folder, free loopback ports
// (or the ports of an earlier run, to come back where it was), a clock file that moves the
// server's day, and the deployment folder (network keys, launch and statistics addresses) that
// the client reads through CATS_CONFIG_DIR.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct Ports {
    int launch = 0;
    int game = 0;
    int stat = 0;
};

class CatServerProcess {
public:
    // `root` holds the server's data and the client's deployment folder.
    explicit CatServerProcess(std::filesystem::path root);
    ~CatServerProcess();

    // Starts catserver and waits (bounded) until it listens; the given ports, or free ones.
    // `settings` is a JSON object of further keys for its settings file.
    void start(const Ports& ports = {}, const std::string& settings = "{}");
    // SIGTERM and wait; the "kill" variant is SIGKILL, as a crashed server.
    void stop();
    void kill();
    bool running() const { return pid_ > 0; }

    const Ports& ports() const { return ports_; }
    // Moves the server's clock forward by `seconds` (cumulative).
    void advanceClock(int64_t seconds);
    // Runs "catserver mail send ..." on the same database; returns its exit code.
    int mailSend(const std::vector<std::string>& args);

    const std::filesystem::path& configDir() const { return configDir_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // The first column of each row `sql` gives on the server's SQLite database, read only while
    // the server runs ("" for a NULL; nothing when the database cannot be read).
    std::vector<std::string> query(const std::string& sql) const;
    // The first of them, "" when there is none.
    std::string queryOne(const std::string& sql) const;
    // What the server printed (its log: accounts entered, refusals).
    const std::filesystem::path& logFile() const { return logFile_; }
    static std::string binary();

private:
    int run(const std::vector<std::string>& args, bool wait);
    void writeClientConfig();

    std::filesystem::path root_, dataDir_, configDir_, clockFile_, portFile_, logFile_;
    pid_t pid_ = -1;
    Ports ports_;
    int64_t offset_ = 0;
};

}  // namespace e2e
