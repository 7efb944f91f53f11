// Wall-clock time for the game: milliseconds for network timeouts, Unix seconds for stored
// times, and local calendar dates for day changes. The system clock serves the game; tests use
// ManualClock and set the time (and the zone) themselves, so nothing ever sleeps.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace engine {

struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;  // 0 = Sunday
    int yearDay = 0;  // 0..365
};

// A time zone: the machine's own, or a fixed offset from UTC (east positive).
class TimeZone {
public:
    static TimeZone system() { return TimeZone(); }
    static TimeZone fixed(int offsetSeconds) { return TimeZone(offsetSeconds); }

    bool isSystem() const { return !offset_; }
    // Offset from UTC in seconds at the given instant.
    int offsetAt(int64_t unixSeconds) const;
    LocalDateTime toLocal(int64_t unixSeconds) const;
    // The instant of a local wall time (for a system zone in a DST gap, the C library's choice).
    int64_t fromLocal(const LocalDateTime& local) const;

private:
    TimeZone() = default;
    explicit TimeZone(int offsetSeconds) : offset_(offsetSeconds) {}
    std::optional<int> offset_;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t nowMs() const = 0;
    // Monotonic seconds since an arbitrary start; drives realtime waits.
    virtual double monotonicSeconds() const = 0;

    int64_t unixSeconds() const;
    LocalDateTime localNow() const { return zone_.toLocal(unixSeconds()); }
    LocalDateTime toLocal(int64_t unixSeconds) const { return zone_.toLocal(unixSeconds); }
    const TimeZone& zone() const { return zone_; }
    void setZone(const TimeZone& zone) { zone_ = zone; }

private:
    TimeZone zone_ = TimeZone::system();
};

class SystemClock final : public Clock {
public:
    int64_t nowMs() const override;
    double monotonicSeconds() const override;
};

// A clock that moves only when told to. Wall time and monotonic time advance together unless
// the wall time is set directly (a player changing the device clock).
class ManualClock final : public Clock {
public:
    explicit ManualClock(int64_t startMs = 1'700'000'000'000) : nowMs_(startMs) {}
    int64_t nowMs() const override { return nowMs_; }
    double monotonicSeconds() const override { return monotonic_; }

    void advanceMs(int64_t ms) {
        nowMs_ += ms;
        monotonic_ += static_cast<double>(ms) / 1000.0;
    }
    // Parts of a millisecond are carried to the next call, so frames of 1/60 s keep the wall
    // time in step with the monotonic time.
    void advanceSeconds(double s) {
        const double ms = s * 1000.0 + msCarry_;
        // Within a microsecond counts as reached: a float 0.29 s is a hair under 290 ms.
        const double whole = std::floor(ms + 1e-3);
        nowMs_ += static_cast<int64_t>(whole);
        msCarry_ = ms - whole;
        monotonic_ += s;
    }
    void setNowMs(int64_t ms) { nowMs_ = ms; }

private:
    int64_t nowMs_;
    double monotonic_ = 0.0;
    double msCarry_ = 0.0;
};

// The clock the process uses. Defaults to a SystemClock; tests install a ManualClock.
Clock& clock();
void setClock(Clock* clock);  // nullptr restores the system clock

}  // namespace engine
