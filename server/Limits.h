// What catserver refuses in order to stay up for everyone: oversized or slow requests, too many
// connections or requests from one address, writes on a full disk. Every refusal goes through
// CountRefusal, so each limit has one counter an operator can read and one log line that says
// it bit (at most one a second per limit, with the count so far).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace catsrv {

enum class Refusal : int {
    BodyTooLarge,        // HTTP 413
    HeadTooLarge,        // HTTP 431: header bytes
    TooManyHeaders,      // HTTP 431: header count
    RequestTooSlow,      // HTTP 408: the whole request did not arrive in time
    ReplyTooSlow,        // the client did not take its reply in time
    AddressConnections,  // an address holds its full share of connections
    FirstFrameLate,      // no first frame in time after connecting
    FrameTooSlow,        // one frame took too long to arrive
    VersionRate,         // version replies per address
    AccountRate,         // new accounts per address
    StatRate,            // statistics events per address
    DiskFull,            // a write failed for want of space
    Count
};

const char* RefusalName(Refusal r);
void CountRefusal(Refusal r, std::string_view peer, std::string_view detail = {});
uint64_t RefusalCount(Refusal r);

// What the statistics and content ports take from one client.
struct HttpLimits {
    size_t maxHeadBytes = 8192;   // request line and header fields
    int maxHeaders = 64;          // header fields
    size_t maxBodyBytes = 65536;  // our endpoints take none; room for odd clients
    int requestSeconds = 10;      // the whole request must arrive within this
    int replySeconds = 60;        // and the whole reply be taken within this
    int workers = 8;              // threads answering complete requests
    int perAddress = 64;          // open connections per client address
    int maxConnections = 4096;    // open connections in all
};

// Milliseconds of a steady clock, for deadlines and rates.
int64_t SteadyMs();

// The address part of "ip:port".
std::string AddressOf(std::string_view peer);

// Open connections per client address for one group of ports; safe from every thread.
class AddressSlots {
public:
    explicit AddressSlots(int perAddress) : m_limit(perAddress) {}
    // False when the address already holds its share (nothing taken then).
    bool Take(const std::string& address);
    void Give(const std::string& address);

private:
    int m_limit;
    std::mutex m_mutex;
    std::unordered_map<std::string, int> m_open;
};

// A token bucket per address: `perSecond` on average, up to `burst` at once. Safe from every
// thread; addresses whose bucket has filled again are forgotten now and then.
class AddressRate {
public:
    AddressRate(double perSecond, double burst) : m_rate(perSecond), m_burst(burst) {}
    bool Allow(const std::string& address, int64_t nowMs);

private:
    struct Bucket {
        double tokens;
        int64_t at;
    };
    double m_rate, m_burst;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
    int64_t m_lastPrune = 0;
};

}  // namespace catsrv
