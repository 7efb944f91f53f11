// catserver's own figures for the people who run it: connections, messages, save latency,
// storage errors and refusals, kept in atomics so the event loops never wait on a scrape, and
// written in the Prometheus text format (by hand: the format is a few lines of text, and an
// exposition library would bring its own HTTP server beside the one the statistics port has).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace catsrv {

// Where a connection came in; the epoll loops serve both.
enum class PortKind { Launch, Game };

// Every refused request or dropped client goes through here, by a short reason in
// snake_case ("message_rate", "max_connections", ...), so a new limit is one call.
void Refused(std::string_view reason);

class Metrics {
public:
    static Metrics& instance();

    void ConnectionOpened(PortKind p) { m_open[Index(p)].fetch_add(1, std::memory_order_relaxed); }
    void ConnectionClosed(PortKind p) { m_open[Index(p)].fetch_sub(1, std::memory_order_relaxed); }
    void MessageIn(PortKind p, int id) { Count(m_in, p, id); }
    void MessageOut(PortKind p, int id) { Count(m_out, p, id); }
    void SaveSeconds(double seconds);
    void StorageFailed() { m_storageErrors.fetch_add(1, std::memory_order_relaxed); }
    void Refused(std::string_view reason);

    // Figures a scrape or the console reads without parsing the text.
    struct Snapshot {
        int64_t openLaunch = 0, openGame = 0;
        int64_t saves = 0;
        double saveSecondsSum = 0;
        int64_t storageErrors = 0;
        int64_t refusals = 0;
    };
    Snapshot snapshot() const;

    // The whole exposition; `accounts` < 0 leaves that family out (storage unreachable).
    std::string Render(int64_t accounts) const;

    // Save latency buckets' upper bounds, seconds.
    static constexpr std::array<double, 11> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1.0};
    static constexpr int kIds = 64;  // message ids above land in the last slot

private:
    using PerId = std::array<std::array<std::atomic<int64_t>, kIds>, 2>;
    static int Index(PortKind p) { return p == PortKind::Launch ? 0 : 1; }
    static void Count(PerId& a, PortKind p, int id) {
        int slot = id < 0 || id >= kIds ? kIds - 1 : id;
        a[Index(p)][slot].fetch_add(1, std::memory_order_relaxed);
    }

    std::array<std::atomic<int64_t>, 2> m_open{};
    PerId m_in{}, m_out{};
    std::array<std::atomic<int64_t>, kBuckets.size() + 1> m_saveBuckets{};
    std::atomic<int64_t> m_saveMicros{0};
    std::atomic<int64_t> m_storageErrors{0};
    mutable std::mutex m_refusalMutex;
    std::map<std::string, int64_t, std::less<>> m_refusals;
};

// Resident and virtual size of this process from /proc/self/statm, bytes (0 when unknown).
struct ProcessMemory {
    int64_t resident = 0, virtualSize = 0;
};
ProcessMemory ReadProcessMemory();

}  // namespace catsrv
