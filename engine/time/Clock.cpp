/*
 * Converts between Unix time and calendar dates and supplies the process-wide clock. A zone adds
 * its UTC offset to the Unix seconds and splits the sum into whole days since 1970-01-01 and a
 * time of day. The way back counts days and subtracts a fixed offset, or leaves the work to mktime
 * for the system zone. clock() returns the installed clock, or else one shared system clock.
 */
#include "engine/time/Clock.h"

#include <chrono>
#include <ctime>

namespace engine {
namespace {

// Rounds towards negative infinity, so that times before 1970 land on the right day: -1 over 86400
// gives -1 here, where plain division gives 0.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last. 1970-01-01 becomes day 306 of
    // year 1969, and the sum comes to 719468 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

LocalDateTime civilFromSeconds(int64_t secs) {
    const int64_t days = floorDiv(secs, 86400);
    int64_t rem = secs - days * 86400;
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;

    LocalDateTime t;
    t.year = static_cast<int>(y);
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(d);
    t.hour = static_cast<int>(rem / 3600);
    t.minute = static_cast<int>((rem % 3600) / 60);
    t.second = static_cast<int>(rem % 60);
    // Day 0 was a Thursday, hence the 4. The 7 keeps earlier days non-negative: day -1 gives (-1 +
    // 7 + 4) % 7 = 3, a Wednesday.
    t.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);
    t.yearDay = static_cast<int>(days - daysFromCivil(y, 1, 1));
    return t;
}

SystemClock& systemClock() {
    static SystemClock instance;
    return instance;
}

Clock* g_clock = nullptr;

}  // namespace

int TimeZone::offsetAt(int64_t unixSeconds) const {
    if (offset_) return *offset_;
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return static_cast<int>(tm.tm_gmtoff);
}

LocalDateTime TimeZone::toLocal(int64_t unixSeconds) const {
    return civilFromSeconds(unixSeconds + offsetAt(unixSeconds));
}

int64_t TimeZone::fromLocal(const LocalDateTime& local) const {
    const int64_t asUtc = daysFromCivil(local.year, static_cast<unsigned>(local.month),
                                        static_cast<unsigned>(local.day)) *
                              86400 +
                          local.hour * 3600 + local.minute * 60 + local.second;
    if (offset_) return asUtc - *offset_;
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    // A negative value makes mktime work out whether daylight saving applies.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm));
}

int64_t Clock::unixSeconds() const {
    return floorDiv(nowMs(), 1000);
}

int64_t SystemClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::monotonicSeconds() const {
    using namespace std::chrono;
    // Fixed by the first call, so readings count from then.
    static const auto start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

Clock& clock() {
    return g_clock ? *g_clock : systemClock();
}
void setClock(Clock* c) {
    g_clock = c;
}

}  // namespace engine
