/*
 * Drives one connection from a per-frame tick: within a time window it issues a request, waits for
 * a drop before issuing another, and opens a new window when the old one runs out. Subclasses
 * supply the request and the message handlers. Until init or start has run, tick returns without
 * sending; after finish it just pumps the client.
 */
#include "src/servers/NetShortManager.h"

#include "engine/time/Clock.h"

NetShortManager::NetShortManager(std::unique_ptr<NetJsonClient> client)
    : m_client(std::move(client)) {}

NetShortManager::~NetShortManager() {
    if (subscription_) m_client->disconnectEvent.unsubscribe(subscription_);
}

void NetShortManager::init(const std::string& host, int port) {
    if (!subscription_) {
        subscription_ = m_client->disconnectEvent.subscribe(
            [this](NetTCPClient* c, const std::string& why) { _disconnectDelegate(c, why); });
    }
    m_client->init(host, port);
    RegisterAllDelegate();
    start();
}

void NetShortManager::start() {
    m_startTime = engine::clock().nowMs();
    m_istimeout = false;
    m_bfinish = false;
    m_sendTime = kFarPast;
    m_sending = false;
}

void NetShortManager::tick() {
    if (m_bfinish) {
        m_client->tick();
        return;
    }
    if (m_istimeout) return;
    const int64_t now = engine::clock().nowMs();
    if (static_cast<double>(now - m_startTime) > maxTimeout) {
        m_istimeout = true;
        m_client->do_disconnect("connect server timeout", true);
        start();
        return;
    }
    // The interval runs from the last send, so a drop 3 s after it is retried on the next tick.
    if (static_cast<double>(now - m_sendTime) > sendInterval && !m_sending) {
        m_sending = true;
        m_sendTime = now;
        do_start();
    }
    m_client->tick();
}

void NetShortManager::_disconnectDelegate(NetTCPClient*, const std::string&) {
    if (!m_bfinish) m_sending = false;
}
