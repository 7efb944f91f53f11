// Starting and ending the programs under test: the game and the server run as child processes
// with their output in a log file, so a failing test can show what they said.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// Starts args[0] with `args`, in this process's environment less the settings named in `dropped`
// (each "NAME=") plus `added` ("NAME=value"), its stdout and stderr appended to `log`. Throws
// when it cannot start.
pid_t spawnLogged(std::vector<std::string> args, const std::vector<std::string>& dropped,
                  const std::vector<std::string>& added, const std::filesystem::path& log);
// Waits up to `seconds` for the child: its exit code, or 128 + the signal that ended it. One that
// is still running then is killed and gives -1.
int waitChild(pid_t pid, int seconds);
// Kills the child and reaps it.
void killChild(pid_t pid);
std::string readText(const std::filesystem::path& file);

}  // namespace e2e
