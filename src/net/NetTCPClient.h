// A TCP client that never waits: its owner calls tick() once per frame, and it reports through
// three events (connected, disconnected with a reason text, message). Received bytes go to the
// handle() hook, which a subclass fills with the frame decoder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/HostLookup.h"
#include "engine/net/Socket.h"
#include "src/net/JsonData.h"
#include "src/net/NetEvent.h"

class NetTCPClient {
public:
    static constexpr int64_t s_hbTimeout = 300000;
    static constexpr int64_t s_connectTimeout = 10000;
    static constexpr int s_sendbufSize = 262144;
    static constexpr int s_maxMsgSize = 524288;

    using SocketFactory = std::function<std::unique_ptr<engine::net::Socket>(
        const engine::net::Endpoint&, int sendbufSize, int recvbufSize,
        engine::net::SocketResult* error)>;

    NetEvent<NetTCPClient*> connectEvent;
    NetEvent<NetTCPClient*, const std::string&> disconnectEvent;
    NetEvent<NetTCPClient*, JsonData*> msgEvent;

    NetTCPClient();
    virtual ~NetTCPClient();
    NetTCPClient(const NetTCPClient&) = delete;
    NetTCPClient& operator=(const NetTCPClient&) = delete;

    void onceinit(int maxMsgSize, int sendbufSize);
    void init(const std::string& host, int port);

    bool connected() const { return m_connected; }
    const std::string& host() const { return m_host; }
    int port() const { return m_port; }
    bool hasSocket() const { return m_socket != nullptr; }
    // A host lookup is under way; the connection opens on a later tick when it answers.
    bool resolving() const { return lookup_ != nullptr; }
    // Counts the connections dropped so far; a change across a call into game code means the
    // connection it ran on is gone, even when a new one is up already.
    uint32_t dropCount() const { return drops_; }

    void tick();

    virtual bool send(const uint8_t* buffer, int size);
    virtual bool connect();
    virtual void heartbeat() {}
    // Returns where the unconsumed bytes begin, or -1 when the connection was dropped.
    virtual int handle(uint8_t* buf, int offset, int count);
    virtual bool sendmsg(JsonData* msg);
    virtual void do_disconnect(const std::string& err, bool triggerevent);

    void disconnect() { do_disconnect("user disconnect manual", false); }
    void triggerMsg(JsonData* msg) { msgEvent.raise(this, msg); }

    // Takes an already connected socket (the accepting end of a server) and raises
    // connectEvent as for a connection of our own.
    void accept(std::unique_ptr<engine::net::Socket> socket);

    // How sockets are made; tests install their own to hold a connection in a state.
    void setSocketFactory(SocketFactory factory) { factory_ = std::move(factory); }

    int bufferLength() const { return m_bufferlen; }
    int bufferOffset() const { return m_bufferoffset; }
    const uint8_t* buffer() const { return m_buffer.data(); }
    int recvbufSize() const { return m_recvbufSize; }
    int maxMsgSize() const { return m_maxMsgSize; }

protected:
    void do_connected();
    // Starts or polls the lookup of m_host; true once m_serverinfo holds the address.
    bool resolvehost();
    // The connect of NetTCPClient itself, for subclasses whose connect() does something else.
    bool connectSocket();
    bool sendSocket(const uint8_t* buffer, int size);

    int m_sendbufSize = 0;
    int m_maxMsgSize = 0;
    int m_recvbufSize = 0;
    std::string m_host;
    int m_port = 0;
    bool m_connected = false;
    int64_t m_time = 0;
    std::vector<uint8_t> m_buffer;
    int m_bufferlen = 0;
    int m_bufferoffset = 0;
    std::unique_ptr<engine::net::Socket> m_socket;
    std::optional<engine::net::Endpoint> m_serverinfo;
    std::shared_ptr<engine::net::HostLookup> lookup_;
    SocketFactory factory_;
    // Set while a failed host lookup is reported: the one drop that has no socket to close.
    bool reportWithoutSocket_ = false;
    uint32_t drops_ = 0;
};

// Holds bytes sent before the connection is up and sends them once it is; the connection
// opens on the first send.
class NetShortTCPClient : public NetTCPClient {
public:
    explicit NetShortTCPClient(int cacheLength);

    bool send(const uint8_t* buffer, int size) override;
    bool connect() override { return true; }
    void do_disconnect(const std::string& err, bool triggerevent) override;

    int cacheLength() const { return m_cachelen; }

private:
    void flushCache(NetTCPClient*);

    std::vector<uint8_t> m_cache;
    int m_cachelen = 0;
};
