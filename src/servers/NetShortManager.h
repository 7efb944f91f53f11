// The launch step's connection manager: sends its request at once, again one second after each
// drop, and starts a fresh 15-second window whenever one runs out, until a reply finishes it.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "src/net/NetJsonClient.h"

class NetShortManager {
public:
    static constexpr double maxTimeout = 15000.0;
    static constexpr double sendInterval = 1000.0;

    explicit NetShortManager(std::unique_ptr<NetJsonClient> client);
    virtual ~NetShortManager();

    void init(const std::string& host, int port);
    void start();
    void tick();
    void finish() { m_bfinish = true; }
    bool isFinish() const { return m_bfinish; }

    NetJsonClient& client() { return *m_client; }
    bool sending() const { return m_sending; }

protected:
    virtual void do_start() {}
    virtual void RegisterAllDelegate() {}

    std::unique_ptr<NetJsonClient> m_client;
    bool m_bfinish = false;
    static constexpr int64_t kFarFuture = std::numeric_limits<int64_t>::max() / 2;
    static constexpr int64_t kFarPast = std::numeric_limits<int64_t>::min() / 2;
    int64_t m_startTime = kFarFuture;
    bool m_istimeout = true;
    int64_t m_sendTime = kFarPast;
    bool m_sending = false;

private:
    void _disconnectDelegate(NetTCPClient* client, const std::string& reason);
    uint64_t subscription_ = 0;
};
