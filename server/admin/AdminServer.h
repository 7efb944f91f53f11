// The operator's console: a few plain pages on their own port (loopback unless configured)
// behind a token kept in the data folder. Everything it shows is escaped where it is written
// into the page, accounts appear only by the short id the logs show, and every change must
// come from a page of the console itself (same origin).
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "server/Clock.h"
#include "server/Metrics.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace catsrv {

class Store;

// Reads the console's token from `dir`/admin-token, making it (owner-only) when missing and
// taking away any group or other access it had. Returns the token; throws with the reason.
std::string LoadAdminToken(const std::string& dir);
std::string AdminTokenPath(const std::string& dir);

// Login attempts per address: a few wrong tokens, then a pause, so the token cannot be guessed.
class LoginLimiter {
public:
    static constexpr int kAttempts = 5;
    static constexpr int64_t kWindowMs = 60'000;
    bool allowed(const std::string& peer, int64_t nowMs);
    void failed(const std::string& peer, int64_t nowMs);

private:
    struct Entry {
        int failures = 0;
        int64_t since = 0;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

class AdminServer {
public:
    AdminServer(std::string token, std::string storeAddress, ServerClock& clock);
    ~AdminServer();
    AdminServer(const AdminServer&) = delete;
    AdminServer& operator=(const AdminServer&) = delete;

    // Binds host:port (0: a free one) and serves; throws with the reason.
    void start(const std::string& host, int port);
    void stop();
    int port() const { return port_; }

    // One sample of the figures each second, for the overview's charts.
    struct Sample {
        int64_t at = 0;  // unix seconds
        Metrics::Snapshot m;
    };

private:
    void routes();
    bool authorised(const httplib::Request& req, httplib::Response& res);
    bool sameOrigin(const httplib::Request& req, httplib::Response& res) const;
    void sample();

    std::string token_;
    std::string storeAddress_;
    ServerClock& clock_;
    std::string host_;
    int port_ = 0;
    std::unique_ptr<httplib::Server> http_;
    std::unique_ptr<Store> store_;
    std::mutex storeMutex_;
    LoginLimiter limiter_;
    std::deque<Sample> samples_;
    std::mutex sampleMutex_;
    std::atomic<bool> stop_{false};
    std::thread thread_, sampler_;
};

}  // namespace catsrv
