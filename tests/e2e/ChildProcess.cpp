/*
 * Spawns a child with an edited environment and a log file for its output, then waits for it or
 * kills it. waitChild() and killChild() both reap the child, so a pid is finished with after
 * either one and must not be passed in again.
 */
#include "tests/e2e/ChildProcess.h"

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

pid_t spawnLogged(std::vector<std::string> args, const std::vector<std::string>& dropped,
                  const std::vector<std::string>& added, const std::filesystem::path& log) {
    std::vector<char*> argv;
    // The pointers lead into this function's own copy of `args`, which lives until the spawn is
    // done.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v(*e);
        bool keep = true;
        // The "=" in each name makes this an exact match: "CATS_LOG=" drops CATS_LOG but would
        // keep CATS_LOGS.
        for (const auto& name : dropped) keep = keep && v.rfind(name, 0) != 0;
        if (keep) env.push_back(v);
    }
    env.insert(env.end(), added.begin(), added.end());
    // Pointers are taken only once `env` is complete, because a growing vector moves its strings.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // stderr shares stdout's open file, so both append to the log in the order written.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

int waitChild(pid_t pid, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    killChild(pid);
    return -1;
}

void killChild(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace e2e
