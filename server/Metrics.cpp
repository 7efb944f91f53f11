/*
 * Counts events from the server's threads in relaxed atomics and hands them out on request, either
 * as a small struct or as Prometheus text. Writers add to one slot and go on; readers load the
 * slots one after another, so a scrape taken under load is not a picture of a single instant.
 * Refusals work differently: their reasons are open-ended strings, so they sit in a map behind a
 * mutex that writers and readers share. Reading resets nothing.
 */
#include "server/Metrics.h"

#include <unistd.h>

#include <cstdio>

#include <fmt/format.h>

namespace catsrv {

void Refused(std::string_view reason) {
    Metrics::instance().Refused(reason);
}

// Built on the first call; the language makes that safe when several threads arrive at once.
Metrics& Metrics::instance() {
    static Metrics m;
    return m;
}

// Picks the first bucket whose bound is not below the time, as bounds are inclusive. 0.003 s
// passes 0.0005, 0.001 and 0.0025 and lands in slot 3 (up to 0.005); 2 s passes all eleven bounds
// and lands in the extra slot 11.
void Metrics::SaveSeconds(double seconds) {
    size_t b = 0;
    while (b < kBuckets.size() && seconds > kBuckets[b]) ++b;
    m_saveBuckets[b].fetch_add(1, std::memory_order_relaxed);
    // The sum is kept in whole microseconds so that an integer atomic can hold it; 0.0012345 s
    // adds 1234.
    m_saveMicros.fetch_add(static_cast<int64_t>(seconds * 1e6), std::memory_order_relaxed);
}

void Metrics::Refused(std::string_view reason) {
    std::lock_guard lock(m_refusalMutex);
    // The map's std::less<> lets it be searched by string_view, so a string is built just the
    // first time a reason appears.
    auto it = m_refusals.find(reason);
    if (it == m_refusals.end()) it = m_refusals.emplace(std::string(reason), 0).first;
    ++it->second;
}

Metrics::Snapshot Metrics::snapshot() const {
    Snapshot s;
    s.openLaunch = m_open[0].load();
    s.openGame = m_open[1].load();
    // There is no separate count of saves: each one is in exactly one bucket, so the buckets' sum
    // is the count.
    for (const auto& b : m_saveBuckets) s.saves += b.load();
    s.saveSecondsSum = static_cast<double>(m_saveMicros.load()) / 1e6;
    s.storageErrors = m_storageErrors.load();
    std::lock_guard lock(m_refusalMutex);
    for (const auto& [reason, n] : m_refusals) s.refusals += n;
    return s;
}

std::string Metrics::Render(int64_t accounts) const {
    std::string o;
    auto family = [&](const char* name, const char* type, const char* help) {
        fmt::format_to(std::back_inserter(o), "# HELP {} {}\n# TYPE {} {}\n", name, help, name,
                       type);
    };
    static const char* kPorts[] = {"launch", "game"};

    family("catserver_open_connections", "gauge", "Connections open now, by listening port.");
    for (int p = 0; p < 2; ++p)
        fmt::format_to(std::back_inserter(o), "catserver_open_connections{{port=\"{}\"}} {}\n",
                       kPorts[p], m_open[p].load());

    // Ids with a zero count are left out to keep the text short. Slot 63 is written as "other",
    // because it holds id 63 together with negative ids and those above it.
    auto perId = [&](const char* name, const char* help, const PerId& a) {
        family(name, "counter", help);
        for (int p = 0; p < 2; ++p)
            for (int id = 0; id < kIds; ++id)
                if (int64_t n = a[p][id].load())
                    fmt::format_to(std::back_inserter(o), "{}{{port=\"{}\",id=\"{}\"}} {}\n", name,
                                   kPorts[p], id == kIds - 1 ? "other" : std::to_string(id), n);
    };
    perId("catserver_messages_received_total", "Messages decoded from clients, by message id.",
          m_in);
    perId("catserver_messages_sent_total", "Messages sent to clients, by message id.", m_out);

    family("catserver_save_seconds", "histogram",
           "Time to check and store a player record sent with a save.");
    // Slots count their own range alone, but the format wants running totals: slots of 2, 0, 1 are
    // written as 2, 2, 3.
    int64_t cumulative = 0;
    for (size_t b = 0; b < kBuckets.size(); ++b) {
        cumulative += m_saveBuckets[b].load();
        fmt::format_to(std::back_inserter(o), "catserver_save_seconds_bucket{{le=\"{}\"}} {}\n",
                       kBuckets[b], cumulative);
    }
    // The +Inf bucket and the count must be equal, so both are written from this one total and not
    // loaded again while saves go on.
    cumulative += m_saveBuckets[kBuckets.size()].load();
    fmt::format_to(std::back_inserter(o),
                   "catserver_save_seconds_bucket{{le=\"+Inf\"}} {}\n"
                   "catserver_save_seconds_sum {}\ncatserver_save_seconds_count {}\n",
                   cumulative, static_cast<double>(m_saveMicros.load()) / 1e6, cumulative);

    family("catserver_storage_errors_total", "counter", "Database statements that failed.");
    fmt::format_to(std::back_inserter(o), "catserver_storage_errors_total {}\n",
                   m_storageErrors.load());

    family("catserver_refusals_total", "counter",
           "Requests refused and clients dropped by a limit or a check, by reason.");
    {
        std::lock_guard lock(m_refusalMutex);
        for (const auto& [reason, n] : m_refusals)
            fmt::format_to(std::back_inserter(o), "catserver_refusals_total{{reason=\"{}\"}} {}\n",
                           reason, n);
    }

    if (accounts >= 0) {
        family("catserver_accounts", "gauge", "Accounts in the database.");
        fmt::format_to(std::back_inserter(o), "catserver_accounts {}\n", accounts);
    }

    ProcessMemory m = ReadProcessMemory();
    family("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
    fmt::format_to(std::back_inserter(o), "process_resident_memory_bytes {}\n", m.resident);
    family("process_virtual_memory_bytes", "gauge", "Virtual memory size in bytes.");
    fmt::format_to(std::back_inserter(o), "process_virtual_memory_bytes {}\n", m.virtualSize);
    return o;
}

ProcessMemory ReadProcessMemory() {
    ProcessMemory m;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return m;
    long long size = 0, resident = 0;
    if (std::fscanf(f, "%lld %lld", &size, &resident) == 2) {
        // statm counts in pages: with pages of 4096 bytes, 2560 resident pages make 10485760
        // bytes.
        long page = sysconf(_SC_PAGESIZE);
        m.virtualSize = size * page;
        m.resident = resident * page;
    }
    std::fclose(f);
    return m;
}

}  // namespace catsrv
