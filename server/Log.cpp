/*
 * Writes time-stamped lines to stderr and keeps the latest 500 in memory for RecentLog. One mutex
 * covers both, so the two have the same order. Quiet mode drops everything but errors from both.
 */
#include "server/Log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>

namespace catsrv {

namespace {
std::mutex g_mutex;
std::atomic<bool> g_quiet{false};
constexpr size_t kKept = 500;
std::deque<std::string> g_recent;
}  // namespace

void SetLogQuiet(bool quiet) {
    g_quiet = quiet;
}

// Returns oldest first; the clamp keeps the start iterator inside the deque.
std::vector<std::string> RecentLog(size_t count) {
    std::lock_guard lock(g_mutex);
    count = std::min(count, g_recent.size());
    return {g_recent.end() - static_cast<long>(count), g_recent.end()};
}

void WriteLog(Level level, std::string_view text) {
    if (g_quiet && level != Level::Error) return;
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    // gmtime_r fills the local tm, so threads can format times before taking the lock.
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    const char* kind = level == Level::Info ? "info" : level == Level::Warn ? "warn" : "error";
    std::lock_guard lock(g_mutex);
    // The length is passed because a string_view need not end in a null byte.
    std::fprintf(stderr, "%s catserver %s: %.*s\n", stamp, kind, static_cast<int>(text.size()),
                 text.data());
    g_recent.push_back(fmt::format("{} {}: {}", stamp, kind, text));
    if (g_recent.size() > kKept) g_recent.pop_front();
}

std::string AccountTag(std::string_view account) {
    if (account.empty()) return "(none)";
    return std::string(ShortId(account)) + "…";
}

// Shorter names come back whole. The view points into the caller's text and must not outlive it.
std::string_view ShortId(std::string_view account) {
    return account.substr(0, 6);
}

}  // namespace catsrv
