// The server's own clock in Unix seconds. Offline profit, sign-in days and free spins are
// judged on it, never on the client's clock. Tests move it with an offset or a clock file.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace catsrv {

class ServerClock {
public:
    ServerClock(int64_t offsetSeconds = 0, std::string offsetFile = {});
    int64_t Now();
    // Days since 1970-01-01 in UTC.
    int64_t Day() { return DayOf(Now()); }
    static int64_t DayOf(int64_t t) { return t >= 0 ? t / 86400 : (t - 86399) / 86400; }
    // Seconds until the next server day begins.
    int64_t SecondsToNextDay() {
        int64_t t = Now();
        return (DayOf(t) + 1) * 86400 - t;
    }

private:
    int64_t m_offset;
    std::string m_file;
    std::mutex m_mutex;
    int64_t m_fileOffset = 0;
    int64_t m_checkedAt = -1;  // steady ms of the last look at the file
};

}  // namespace catsrv
