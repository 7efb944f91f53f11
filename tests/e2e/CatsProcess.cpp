#include "tests/e2e/CatsProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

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
    if (running()) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

void CatsProcess::start(const std::vector<std::string>& args) {
    if (running()) throw std::logic_error("cats is already running");
    std::vector<std::string> all = {binary(), "--headless", "--data-dir", dataDir_.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v(*e);
        if (v.rfind("CATS_CONFIG_DIR=", 0) != 0 && v.rfind("CATS_DATA_DIR=", 0) != 0 &&
            v.rfind("CATS_LOG=", 0) != 0)
            env.push_back(v);
    }
    env.push_back("CATS_CONFIG_DIR=" + configDir_.string());
    // The tests read what the game says it does, whatever the suite's own log level.
    env.push_back("CATS_LOG=all");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + binary());
    pid_ = pid;
}

int CatsProcess::wait(int seconds) {
    if (!running()) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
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
    std::ifstream in(logFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int countText(const fs::path& file, const std::string& text) {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    const std::string s = all.str();
    int n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size()))
        ++n;
    return n;
}

bool waitForText(const fs::path& file, const std::string& text, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (countText(file, text) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace e2e
