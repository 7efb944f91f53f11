// Log messages by kind, with subscribers. The game subscribes to forward errors as reports;
// tests subscribe to check what was logged. Output to stderr can be turned down.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace engine {

enum class LogKind { Log, Warning, Error, Assert, Exception };

const char* logKindName(LogKind kind);

struct LogMessage {
    LogKind kind = LogKind::Log;
    std::string text;
    std::string stackTrace;  // may be empty where the platform gives none
};

class Log {
public:
    using Handler = std::function<void(const LogMessage&)>;
    using SubscriptionId = uint64_t;

    static void write(LogKind kind, std::string_view text);
    static void info(std::string_view text) { write(LogKind::Log, text); }
    static void warning(std::string_view text) { write(LogKind::Warning, text); }
    static void error(std::string_view text) { write(LogKind::Error, text); }
    static void exception(std::string_view text) { write(LogKind::Exception, text); }
    static void assertion(std::string_view text) { write(LogKind::Assert, text); }

    template <typename... Args>
    static void infof(fmt::format_string<Args...> f, Args&&... args) {
        write(LogKind::Log, fmt::format(f, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void warningf(fmt::format_string<Args...> f, Args&&... args) {
        write(LogKind::Warning, fmt::format(f, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void errorf(fmt::format_string<Args...> f, Args&&... args) {
        write(LogKind::Error, fmt::format(f, std::forward<Args>(args)...));
    }

    // Logs an exception as an exception message: its what() text, or a plain note for one that
    // is no std::exception.
    static void exception(const std::exception_ptr& error);
    // Runs a call into game code from a loop that must go on (frame hooks, callbacks): an
    // exception leaving it is logged, not passed on.
    template <typename F>
    static void guard(F&& fn) {
        try {
            std::forward<F>(fn)();
        } catch (...) {
            exception(std::current_exception());
        }
    }

    static SubscriptionId subscribe(Handler handler);
    static void unsubscribe(SubscriptionId id);

    // Messages below this kind are not printed to stderr (subscribers still get them).
    static void setPrintLevel(LogKind minimum);
    // The environment's <prefix>LOG=quiet|warning|error (prefix from the program's Identity)
    // sets the print level at start (quiet: exceptions only); unset or any other value prints
    // every kind.
};

// Collects messages while alive; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogMessage>& messages() const { return messages_; }
    bool contains(std::string_view fragment) const;
    size_t count(LogKind kind) const;
    void clear() { messages_.clear(); }

private:
    Log::SubscriptionId id_;
    std::vector<LogMessage> messages_;
};

}  // namespace engine
