/*
 * Runs the cats binary as one child at a time: start() spawns it, and wait() or terminate()
 * collects it and clears pid_, after which the object can start again. The runs append to one log
 * file, so output() and the text helpers below also see what earlier runs printed.
 */
#include "tests/e2e/CatsProcess.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/e2e/ChildProcess.h"

namespace e2e {

namespace fs = std::filesystem;

std::string CatsProcess::binary() {
    return CATS_BINARY;
}

CatsProcess::CatsProcess(fs::path dataDir, fs::path configDir, fs::path logFile)
    : dataDir_(std::move(dataDir)), configDir_(std::move(configDir)), logFile_(std::move(logFile)) {
    fs::create_directories(dataDir_);
}

CatsProcess::~CatsProcess() {
    // No SIGTERM here: a run left over by a failed test is killed at once and reaped.
    if (running()) killChild(pid_);
}

void CatsProcess::start(const std::vector<std::string>& args) {
    if (running()) throw std::logic_error("cats is already running");
    std::vector<std::string> all = {binary(), "--headless", "--data-dir", dataDir_.string()};
    all.insert(all.end(), args.begin(), args.end());
    // The tests read what the game says it does, whatever the suite's own log level. Without a
    // display an address the game opens is only logged, never handed to the desktop.
    pid_ = spawnLogged(
        std::move(all),
        {"CATS_CONFIG_DIR=", "CATS_DATA_DIR=", "CATS_LOG=", "DISPLAY=", "WAYLAND_DISPLAY="},
        {"CATS_CONFIG_DIR=" + configDir_.string(), "CATS_LOG=all"}, logFile_);
}

int CatsProcess::wait(int seconds) {
    if (!running()) return -1;
    const int code = waitChild(pid_, seconds);
    // waitChild() has reaped the child, whether it ended by itself or was killed at the limit.
    pid_ = -1;
    return code;
}

int CatsProcess::terminate(int seconds) {
    if (!running()) return -1;
    ::kill(pid_, SIGTERM);
    return wait(seconds);
}

int CatsProcess::run(const std::vector<std::string>& args, int seconds) {
    start(args);
    return wait(seconds);
}

std::string CatsProcess::output() const {
    return readText(logFile_);
}

int countText(const fs::path& file, const std::string& text) {
    const std::string s = readText(file);
    int n = 0;
    // Goes on after the whole match, so overlaps are not counted: "aa" occurs once in "aaa".
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size()))
        ++n;
    return n;
}

bool waitForText(const fs::path& file, const std::string& text, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Rereads the whole file every 10 ms. Text from an earlier run in the same log satisfies it at
    // once.
    while (std::chrono::steady_clock::now() < until) {
        if (countText(file, text) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace e2e
