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
    bool Allowed(const std::string& peer, int64_t nowMs);
    void Failed(const std::string& peer, int64_t nowMs);

private:
    struct Entry {
        int failures = 0;
        int64_t since = 0;
    };
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
};

class AdminServer {
public:
    AdminServer(std::string token, std::string storeAddress, ServerClock& clock);
    ~AdminServer();
    AdminServer(const AdminServer&) = delete;
    AdminServer& operator=(const AdminServer&) = delete;

    // Binds host:port (0: a free one) and serves; throws with the reason.
    void Start(const std::string& host, int port);
    void Stop();
    int port() const { return m_port; }

    // One sample of the figures each second, for the overview's charts.
    struct Sample {
        int64_t at = 0;  // unix seconds
        Metrics::Snapshot m;
    };

private:
    void Routes();
    bool Authorised(const httplib::Request& req, httplib::Response& res);
    bool SameOrigin(const httplib::Request& req, httplib::Response& res) const;
    void TakeSamples();

    std::string m_token;
    std::string m_storeAddress;
    ServerClock& m_clock;
    std::string m_host;
    int m_port = 0;
    std::unique_ptr<httplib::Server> m_http;
    std::unique_ptr<Store> m_store;
    std::mutex m_storeMutex;
    LoginLimiter m_limiter;
    std::deque<Sample> m_samples;
    std::mutex m_sampleMutex;
    std::atomic<bool> m_stop{false};
    std::thread m_thread, m_sampler;
};

}  // namespace catsrv
