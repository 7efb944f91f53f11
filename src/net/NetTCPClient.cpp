/*
 * Runs one TCP connection in stages that tick() steps through: host lookup, pending connect,
 * connected. connectSocket() begins an attempt; tick() polls it and, once connected, appends
 * received bytes to m_buffer for handle() to consume. Failures go to do_disconnect(). m_time
 * serves the stages in turn: start of the lookup, start of the connect, then the last full send or
 * heartbeat. onceinit() has to come first, as it sizes the receive buffer.
 */
#include "src/net/NetTCPClient.h"

#include <cstring>

#include "engine/log/Log.h"
#include "engine/time/Clock.h"

namespace {

std::unique_ptr<engine::net::Socket> OpenTcp(const engine::net::Endpoint& ep, int sendbuf,
                                             int recvbuf, engine::net::SocketResult* error) {
    return engine::net::TcpSocket::open(ep.family, sendbuf, recvbuf, error);
}

int64_t NowMs() {
    return engine::clock().nowMs();
}

}  // namespace

NetTCPClient::NetTCPClient() : factory_(OpenTcp) {}

NetTCPClient::~NetTCPClient() = default;

void NetTCPClient::onceinit(int maxMsgSize, int sendbufSize) {
    m_maxMsgSize = maxMsgSize;
    m_sendbufSize = sendbufSize;
    // Twice the limit, because tick() leaves up to maxMsgSize bytes in place before it moves
    // leftovers to the front: with 524288, a buffer at that mark still has 524288 bytes free.
    m_recvbufSize = 2 * maxMsgSize;
    m_buffer.assign(m_recvbufSize, 0);
    m_host.clear();
    m_port = 0;
    m_socket.reset();
    m_connected = false;
    m_serverinfo.reset();
    lookup_.reset();
    m_bufferlen = 0;
    m_bufferoffset = 0;
}

void NetTCPClient::init(const std::string& host, int port) {
    m_host = host;
    m_port = port;
    m_serverinfo.reset();
    lookup_.reset();
}

// False has two meanings, told apart by lookup_: still set, the answer is pending; null, the
// lookup failed. A found address is kept for later reconnects until init() or onceinit() clears
// it.
bool NetTCPClient::resolvehost() {
    if (m_serverinfo) return true;
    if (!lookup_) {
        lookup_ = engine::net::HostLookup::start(m_host, m_port);
        m_time = NowMs();
    }
    if (!lookup_->done()) return false;
    m_serverinfo = lookup_->result();
    lookup_.reset();
    return m_serverinfo.has_value();
}

bool NetTCPClient::connect() {
    return connectSocket();
}

bool NetTCPClient::connectSocket() {
    if (m_socket) return true;
    if (!resolvehost()) {
        // Still looking the host up: tick() comes back here when the answer is in.
        if (lookup_) return true;
        // The finished lookup is already released and no socket exists, so without this flag
        // do_disconnect() would return early and report nothing.
        reportWithoutSocket_ = true;
        do_disconnect("resolve host meet error", true);
        reportWithoutSocket_ = false;
        return false;
    }
    engine::net::SocketResult error;
    m_socket = factory_(*m_serverinfo, m_sendbufSize, m_recvbufSize, &error);
    if (!m_socket) {
        reportWithoutSocket_ = true;
        do_disconnect(error.message.empty() ? "socket create failed" : error.message, true);
        reportWithoutSocket_ = false;
        return false;
    }
    engine::net::SocketResult r = m_socket->connect(*m_serverinfo);
    if (r.ok()) {
        do_connected();
        return true;
    }
    if (r.error == engine::net::kWouldBlock || r.error == engine::net::kInProgress) {
        // The wait starts afresh here, so time spent on the lookup doesn't count against the
        // connect timeout.
        m_time = NowMs();
        return true;
    }
    do_disconnect(r.message, true);
    return false;
}

void NetTCPClient::accept(std::unique_ptr<engine::net::Socket> socket) {
    if (!socket) return;
    if (m_socket) do_disconnect("replaced by an accepted connection", false);
    m_socket = std::move(socket);
    m_bufferlen = 0;
    m_bufferoffset = 0;
    do_connected();
}

void NetTCPClient::do_connected() {
    m_connected = true;
    m_time = NowMs();
    connectEvent.raise(this);
}

void NetTCPClient::do_disconnect(const std::string& err, bool triggerevent) {
    // A pending lookup counts as a connection attempt: dropping it is a drop like any other.
    if (!m_socket && !lookup_ && !reportWithoutSocket_) return;
    lookup_.reset();
    // Counting and clearing come before the event, so a listener can connect again without its new
    // state being wiped when the event returns.
    ++drops_;
    if (m_socket) m_socket->close();
    m_socket.reset();
    m_connected = false;
    m_bufferlen = 0;
    m_bufferoffset = 0;
    if (triggerevent) disconnectEvent.raise(this, err);
}

int NetTCPClient::handle(uint8_t*, int, int) {
    return 0;
}

bool NetTCPClient::sendmsg(JsonData*) {
    return false;
}

void NetTCPClient::tick() {
    if (!m_socket) {
        if (!lookup_) return;
        if (lookup_->done())
            connectSocket();
        else if (NowMs() - m_time > s_connectTimeout)
            do_disconnect("resolve host timeout", true);
        return;
    }
    if (!m_connected) {
        if (m_socket->pollError())
            do_disconnect("connect failed", true);
        else if (m_socket->pollWritable())
            do_connected();
        else if (NowMs() - m_time > s_connectTimeout)
            do_disconnect("connect timeout", true);
        return;
    }
    if (m_socket->pollReadable()) {
        engine::net::SocketResult r =
            m_socket->receive(m_buffer.data() + m_bufferlen, m_recvbufSize - m_bufferlen);
        if (!r.ok()) {
            if (r.error != engine::net::kWouldBlock) {
                do_disconnect(r.message, true);
                return;
            }
        } else if (r.bytes == 0) {
            do_disconnect("connection is closed by server", true);
            return;
        } else {
            m_bufferlen += static_cast<int>(r.bytes);
            // handle() may run code that drops this connection and opens another; m_bufferoffset
            // then belongs to the new one and must not take the old position.
            uint32_t drops = drops_;
            int at = handle(m_buffer.data(), m_bufferoffset, m_bufferlen - m_bufferoffset);
            if (at < 0 || drops_ != drops) return;
            m_bufferoffset = at;
            int left = m_bufferlen - at;
            if (left >= m_recvbufSize) {
                do_disconnect("recvBuffer is full", true);
                return;
            }
            // With a limit of 100 and a buffer of 200, 130 bytes held and an offset of 90 leave 40
            // to move to the front. At 100 bytes or fewer nothing moves. The ranges can overlap,
            // hence memmove.
            if (m_bufferlen > m_maxMsgSize) {
                if (left > 0) std::memmove(m_buffer.data(), m_buffer.data() + at, left);
                m_bufferlen = left;
                m_bufferoffset = 0;
            }
        }
    }
    if (m_connected && NowMs() - m_time > s_hbTimeout) {
        heartbeat();
        m_time = NowMs();
    }
}

bool NetTCPClient::send(const uint8_t* buffer, int size) {
    return sendSocket(buffer, size);
}

bool NetTCPClient::sendSocket(const uint8_t* buffer, int size) {
    if (!m_connected || !m_socket) return false;
    if (size < 0) return false;
    engine::net::SocketResult r = m_socket->send(buffer, static_cast<size_t>(size));
    if (r.ok()) {
        // The unsent rest is not queued, and sending more after it would leave a gap in the peer's
        // stream, so a partial send ends the connection.
        if (r.bytes < size) {
            do_disconnect("socket send buffer have not enough space", true);
            return false;
        }
        m_time = NowMs();
        return true;
    }
    if (r.error == engine::net::kWouldBlock)
        do_disconnect("socket send buffer is full", true);
    else
        do_disconnect(r.message, true);
    return false;
}

NetShortTCPClient::NetShortTCPClient(int cacheLength) : m_cache(cacheLength) {
    connectEvent.subscribe([this](NetTCPClient* c) { flushCache(c); });
}

void NetShortTCPClient::flushCache(NetTCPClient*) {
    if (m_cachelen == 0) return;
    int len = m_cachelen;
    m_cachelen = 0;
    sendSocket(m_cache.data(), len);
}

bool NetShortTCPClient::send(const uint8_t* buffer, int size) {
    if (m_connected) return sendSocket(buffer, size);
    // A cache of 1000 bytes holding 900 takes 100 more and refuses 101.
    if (size < 0 || size > static_cast<int>(m_cache.size()) - m_cachelen) {
        engine::Log::error("send cache buffer have not enough space");
        return false;
    }
    if (size > 0) std::memcpy(m_cache.data() + m_cachelen, buffer, size);
    m_cachelen += size;
    // The bytes must be counted by now: a connect that succeeds at once raises connectEvent inside
    // this call, and flushCache() sends what m_cachelen covers.
    if (!m_socket) connectSocket();
    return true;
}

void NetShortTCPClient::do_disconnect(const std::string& err, bool triggerevent) {
    // Bytes meant for the lost connection go before the event, so whatever a listener sends in
    // reply is kept for the next one.
    m_cachelen = 0;
    NetTCPClient::do_disconnect(err, triggerevent);
}
