#include "engine/log/Log.h"

#include "engine/identity/Identity.h"

#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct Subscriber {
    Log::SubscriptionId id;
    // Shared so that a message in dispatch keeps a handler alive that unsubscribes itself.
    std::shared_ptr<const Log::Handler> handler;
};

struct LogState {
    std::vector<Subscriber> subscribers;
    Log::SubscriptionId nextId = 1;
    LogKind printLevel = LogKind::Log;
    bool dispatching = false;
    // The identity whose <prefix>LOG was last applied; the program may name itself after the
    // first message.
    uint32_t envGeneration = ~0u;

    void applyEnvironment() {
        envGeneration = identityGeneration();
        if (auto env = envSetting("LOG")) {
            if (*env == "quiet") printLevel = LogKind::Exception;
            if (*env == "warning") printLevel = LogKind::Warning;
            if (*env == "error") printLevel = LogKind::Error;
        }
    }
};

LogState& state() {
    static LogState s;
    if (s.envGeneration != identityGeneration()) s.applyEnvironment();
    return s;
}

std::string captureStack() {
    void* frames[32];
    int n = backtrace(frames, 32);
    char** names = backtrace_symbols(frames, n);
    if (!names) return {};
    std::string out;
    // Skip this function and Log::write.
    for (int i = 2; i < n; ++i) {
        out += names[i];
        out += '\n';
    }
    std::free(names);
    return out;
}

}  // namespace

const char* logKindName(LogKind kind) {
    switch (kind) {
        case LogKind::Log:
            return "log";
        case LogKind::Warning:
            return "warning";
        case LogKind::Error:
            return "error";
        case LogKind::Assert:
            return "assert";
        case LogKind::Exception:
            return "exception";
    }
    return "log";
}

void Log::write(LogKind kind, std::string_view text) {
    LogState& s = state();
    LogMessage msg{kind, std::string(text), {}};
    if (kind != LogKind::Log && kind != LogKind::Warning) msg.stackTrace = captureStack();
    if (static_cast<int>(kind) >= static_cast<int>(s.printLevel)) {
        std::fprintf(stderr, "[%s] %.*s\n", logKindName(kind), static_cast<int>(text.size()),
                     text.data());
    }
    // A subscriber that logs must not recurse into the subscribers again.
    if (s.dispatching) return;
    s.dispatching = true;
    // Handlers may subscribe and unsubscribe (themselves or others): each one still subscribed
    // when its turn comes hears the message, one subscribed meanwhile does not.
    // Subscribers stay in id order, so "the next one after the last called" survives changes.
    const Log::SubscriptionId last = s.nextId;
    Log::SubscriptionId after = 0;
    for (;;) {
        auto next = std::upper_bound(
            s.subscribers.begin(), s.subscribers.end(), after,
            [](Log::SubscriptionId id, const Subscriber& sub) { return id < sub.id; });
        if (next == s.subscribers.end() || next->id >= last) break;
        after = next->id;
        std::shared_ptr<const Log::Handler> handler = next->handler;
        try {
            (*handler)(msg);
        } catch (...) {
        }
    }
    s.dispatching = false;
}

void Log::exception(const std::exception_ptr& error) {
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        exception(std::string_view(e.what()));
    } catch (...) {
        exception(std::string_view("unknown exception"));
    }
}

Log::SubscriptionId Log::subscribe(Handler handler) {
    LogState& s = state();
    const SubscriptionId id = s.nextId++;
    s.subscribers.push_back({id, std::make_shared<const Handler>(std::move(handler))});
    return id;
}

void Log::unsubscribe(SubscriptionId id) {
    auto& subs = state().subscribers;
    std::erase_if(subs, [id](const Subscriber& sub) { return sub.id == id; });
}

void Log::setPrintLevel(LogKind minimum) {
    state().printLevel = minimum;
}

LogCapture::LogCapture()
    : id_(Log::subscribe([this](const LogMessage& m) { messages_.push_back(m); })) {}

LogCapture::~LogCapture() {
    Log::unsubscribe(id_);
}

bool LogCapture::contains(std::string_view fragment) const {
    for (const auto& m : messages_)
        if (m.text.find(fragment) != std::string::npos) return true;
    return false;
}

size_t LogCapture::count(LogKind kind) const {
    size_t n = 0;
    for (const auto& m : messages_) n += m.kind == kind;
    return n;
}

}  // namespace engine
