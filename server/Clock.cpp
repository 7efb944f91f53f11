/*
 * Gives system time plus a fixed offset and, if a file is named, the number in it, which is looked
 * up at most once per 50 ms.
 */
#include "server/Clock.h"

#include <chrono>
#include <fstream>

namespace catsrv {

ServerClock::ServerClock(int64_t offsetSeconds, std::string offsetFile)
    : m_offset(offsetSeconds), m_file(std::move(offsetFile)) {}

int64_t ServerClock::Now() {
    using namespace std::chrono;
    int64_t t = duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + m_offset;
    if (m_file.empty()) return t;
    int64_t ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    std::lock_guard lock(m_mutex);
    if (m_checkedAt < 0 || ms - m_checkedAt >= 50) {
        m_checkedAt = ms;
        std::ifstream in(m_file);
        long long v = 0;
        // A missing or non-numeric file leaves the last offset read in force, 0 at first.
        if (in >> v) m_fileOffset = v;
    }
    return t + m_fileOffset;
}

}  // namespace catsrv
