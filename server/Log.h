// Server log lines on stderr, safe from every thread. Account names are credentials, so
// callers log AccountTag() of them, never the name itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace catsrv {

enum class Level { Info, Warn, Error };

void WriteLog(Level level, std::string_view text);
// Quiet (errors only) for tests and benchmarks that make many connections.
void SetLogQuiet(bool quiet);
// The last lines written (at most 500), oldest first, for the operator's console.
std::vector<std::string> RecentLog(size_t count);

template <typename... Args>
void Info(fmt::format_string<Args...> f, Args&&... args) {
    WriteLog(Level::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void Warn(fmt::format_string<Args...> f, Args&&... args) {
    WriteLog(Level::Warn, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void Error(fmt::format_string<Args...> f, Args&&... args) {
    WriteLog(Level::Error, fmt::format(f, std::forward<Args>(args)...));
}

// The first few characters and an ellipsis: enough to tell accounts apart in a log.
std::string AccountTag(std::string_view account);
// The same without the ellipsis: what the operator's console looks an account up by.
std::string_view ShortId(std::string_view account);

}  // namespace catsrv
