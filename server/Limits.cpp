/*
 * Counts refusals by reason and limits what one address may hold or ask for. CountRefusal works on
 * atomics, so threads refusing at the same time need no lock for the counts. AddressSlots counts
 * connections that are open now and needs a Give for each successful Take, while AddressRate
 * refills with time and needs nothing returned. Both guard their maps with a mutex and remove
 * entries that no longer matter.
 */
#include "server/Limits.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "server/Log.h"
#include "server/Metrics.h"

namespace catsrv {

namespace {

// Count doubles as the array size, so new reasons must stand before it.
constexpr int kReasons = static_cast<int>(Refusal::Count);
std::array<std::atomic<uint64_t>, kReasons> g_counts{};
std::array<std::atomic<int64_t>, kReasons> g_loggedAt{};

}  // namespace

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// These texts also become metrics labels through RefusalLabel, so rewording one renames its label.
const char* RefusalName(Refusal r) {
    switch (r) {
        case Refusal::BodyTooLarge:
            return "body too large";
        case Refusal::HeadTooLarge:
            return "request head too large";
        case Refusal::TooManyHeaders:
            return "too many header fields";
        case Refusal::RequestTooSlow:
            return "request not complete in time";
        case Refusal::ReplyTooSlow:
            return "reply not taken in time";
        case Refusal::AddressConnections:
            return "connections per address";
        case Refusal::FirstFrameLate:
            return "no first frame in time";
        case Refusal::FrameTooSlow:
            return "frame not complete in time";
        case Refusal::VersionRate:
            return "version replies per address";
        case Refusal::AccountRate:
            return "new accounts per address";
        case Refusal::StatRate:
            return "statistics events per address";
        case Refusal::DiskFull:
            return "disk full";
        case Refusal::Count:
            break;
    }
    return "?";
}

// The refusal's name as the metrics label: "body too large" -> "body_too_large".
std::string_view RefusalLabel(Refusal r) {
    // Built once, on first use; the strings then stay in place, which keeps the returned views
    // valid.
    static const auto labels = [] {
        std::array<std::string, static_cast<size_t>(Refusal::Count)> out;
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = RefusalName(static_cast<Refusal>(i));
            for (char& c : out[i])
                if (c == ' ') c = '_';
        }
        return out;
    }();
    return labels[static_cast<size_t>(r)];
}

void CountRefusal(Refusal r, std::string_view peer, std::string_view detail) {
    const int i = static_cast<int>(r);
    const uint64_t n = ++g_counts[i];
    Refused(RefusalLabel(r));
    // A flood must not become a flood of log lines: one a second per limit.
    const int64_t now = SteadyMs();
    int64_t last = g_loggedAt[i].load();
    // Threads that read the same last time race on the exchange, and only the winner logs. After a
    // line at 5000 ms, a refusal at 5999 is only counted and one at 6000 can log again.
    if (now - last >= 1000 && g_loggedAt[i].compare_exchange_strong(last, now))
        Warn("refused ({}): {}{}{} [{} so far]", RefusalName(r), peer, detail.empty() ? "" : ": ",
             detail, n);
}

uint64_t RefusalCount(Refusal r) {
    return g_counts[static_cast<int>(r)].load();
}

std::string AddressOf(std::string_view peer) {
    // The last colon is taken, so "[::1]:80" gives "[::1]"; text without a colon is returned
    // whole.
    const size_t colon = peer.rfind(':');
    return std::string(colon == std::string_view::npos ? peer : peer.substr(0, colon));
}

bool AddressSlots::Take(const std::string& address) {
    std::lock_guard lock(m_mutex);
    int& n = m_open[address];
    if (n >= m_limit) {
        // The lookup above created the entry; with a limit of 0 it would otherwise stay in the map
        // for every refused address.
        if (n == 0) m_open.erase(address);
        return false;
    }
    ++n;
    return true;
}

// An entry goes when its count reaches zero, so the map holds only addresses with open
// connections. An unknown address is ignored.
void AddressSlots::Give(const std::string& address) {
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(address);
    if (it != m_open.end() && --it->second <= 0) m_open.erase(it);
}

bool AddressRate::Allow(const std::string& address, int64_t nowMs) {
    std::lock_guard lock(m_mutex);
    // The sweep walks the whole map under the lock, so it runs at most once a minute and only
    // above 4096 buckets.
    if (nowMs - m_lastPrune > 60000 && m_buckets.size() > 4096) {
        m_lastPrune = nowMs;
        // A bucket that would be full by now equals a new one, so forgetting it changes no later
        // answer.
        std::erase_if(m_buckets, [&](const auto& e) {
            return e.second.tokens + (nowMs - e.second.at) * m_rate / 1000.0 >= m_burst;
        });
    }
    // A new address starts with the full burst; an existing bucket is left as it is.
    auto [it, fresh] = m_buckets.try_emplace(address, Bucket{m_burst, nowMs});
    Bucket& b = it->second;
    // At 2 per second, 0.25 tokens and 500 ms give 1.25: the request passes and 0.25 remains.
    // Refusals take no token.
    b.tokens = std::min(m_burst, b.tokens + (nowMs - b.at) * m_rate / 1000.0);
    b.at = nowMs;
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

}  // namespace catsrv
