/*
 * Resolves host names to endpoints off the caller's thread, one at a time and in the order they
 * were started. Each lookup has a state object shared between its handle and the worker's queue,
 * so either side can let go first. The worker fills in that state while the handle polls it
 * through done() and result(). A single mutex guards the queue, the resolver and the states once
 * they are queued.
 */
#include "engine/net/HostLookup.h"

#include <arpa/inet.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace engine::net {

struct HostLookup::State {
    std::string host;
    int port = 0;
    bool done = false;
    bool cancelled = false;
    std::optional<Endpoint> result;
};

namespace {

// One worker for the whole process. It is never destroyed, so a lookup that is still stuck in
// the system resolver at exit cannot touch freed state.
class ResolverThread {
public:
    static ResolverThread& instance() {
        static ResolverThread* t = new ResolverThread();
        return *t;
    }

    void push(std::shared_ptr<HostLookup::State> s) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!started_) {
            // The new thread blocks on mutex_ until this push has queued its entry. If creating
            // the thread throws, started_ stays false and the next push tries again.
            std::thread([this] { run(); }).detach();
            started_ = true;
        }
        queue_.push_back(std::move(s));
        wake_.notify_one();
    }

    void setResolver(HostLookup::Resolver r) {
        std::lock_guard<std::mutex> lock(mutex_);
        resolver_ = std::move(r);
    }

    std::mutex& mutex() { return mutex_; }

private:
    void run() {
        for (;;) {
            std::shared_ptr<HostLookup::State> s;
            HostLookup::Resolver resolver;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty(); });
                s = std::move(queue_.front());
                queue_.pop_front();
                if (s->cancelled) continue;
                // Copied under the lock, then called without it: a slow lookup holds up neither
                // polling nor cancelling, and setResolver affects only entries taken later.
                resolver = resolver_;
            }
            std::optional<Endpoint> found =
                resolver ? resolver(s->host, s->port) : resolveHost(s->host, s->port);
            std::lock_guard<std::mutex> lock(mutex_);
            // cancel() may have run during the lookup, in which case the answer is dropped.
            if (!s->cancelled) s->result = found;
            s->done = true;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<HostLookup::State>> queue_;
    HostLookup::Resolver resolver_;
    bool started_ = false;
};

bool IsAddressText(const std::string& host) {
    // 16 bytes fit an IPv6 address, the larger of the two forms.
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace

std::shared_ptr<HostLookup> HostLookup::start(const std::string& host, int port) {
    auto s = std::make_shared<State>();
    s->host = host;
    s->port = port;
    if (host.empty() || port < 1 || port > 65535) {
        // Finished at once with no result, as for port 0 or 65536.
        s->done = true;
    } else if (IsAddressText(host)) {
        // Runs on the caller's thread and bypasses a resolver set through setResolver.
        s->result = resolveHost(host, port);
        s->done = true;
    } else {
        ResolverThread::instance().push(s);
    }
    return std::make_shared<HostLookup>(s);
}

HostLookup::~HostLookup() {
    cancel();
}

bool HostLookup::done() const {
    std::lock_guard<std::mutex> lock(ResolverThread::instance().mutex());
    return state_->done;
}

std::optional<Endpoint> HostLookup::result() const {
    std::lock_guard<std::mutex> lock(ResolverThread::instance().mutex());
    return state_->done ? state_->result : std::nullopt;
}

void HostLookup::cancel() {
    std::lock_guard<std::mutex> lock(ResolverThread::instance().mutex());
    state_->cancelled = true;
    // Also discards an answer that already arrived, so result() is empty from here on.
    state_->result.reset();
}

void HostLookup::setResolver(Resolver resolver) {
    ResolverThread::instance().setResolver(std::move(resolver));
}

}  // namespace engine::net
