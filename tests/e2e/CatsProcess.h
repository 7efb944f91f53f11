// The real `cats` program for the end-to-end tests: headless, its own data folder, the
// deployment folder of a CatServerProcess (CATS_CONFIG_DIR), output kept in a file. Runs are
// bounded in time: a run that outlives its limit is killed and reported.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

class CatsProcess {
public:
    CatsProcess(std::filesystem::path dataDir, std::filesystem::path configDir,
                std::filesystem::path logFile);
    ~CatsProcess();

    // Starts `cats --headless --data-dir ... <args>` in the background.
    void start(const std::vector<std::string>& args);
    // Waits for the end; the exit code, or -1 when it was killed after `seconds`.
    int wait(int seconds = 120);
    // SIGTERM (the records are stored on the way out) and wait.
    int terminate(int seconds = 20);
    // start + wait.
    int run(const std::vector<std::string>& args, int seconds = 120);
    bool running() const { return pid_ > 0; }
    // Everything the runs printed so far.
    std::string output() const;

    static std::string binary();

private:
    std::filesystem::path dataDir_, configDir_, logFile_;
    pid_t pid_ = -1;
};

// Waits (bounded) until `file` holds `text`; false after `seconds`.
bool waitForText(const std::filesystem::path& file, const std::string& text, int seconds = 30);
// How often `text` occurs in `file`.
int countText(const std::filesystem::path& file, const std::string& text);

}  // namespace e2e
