// Non-blocking stream sockets, polled with zero wait from the frame loop. Results carry the
// codes the network layer reasons about: kWouldBlock and kInProgress for the two "not yet"
// answers, the system's errno for anything else, with its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine::net {

constexpr int kWouldBlock = 10035;
constexpr int kInProgress = 10036;

// A resolved address and port.
struct Endpoint {
    int family = 0;
    uint8_t address[28]{};  // enough for sockaddr_in6
    uint32_t addressLength = 0;
    std::string text() const;
};

// Looks the host up (name or address text) and keeps the first address; nothing for an
// unknown host, an empty name or a port outside 1..65535.
std::optional<Endpoint> resolveHost(const std::string& host, int port);

struct SocketResult {
    long bytes = 0;  // bytes moved when error == 0
    int error = 0;   // 0, kWouldBlock, kInProgress or errno
    std::string message;
    bool ok() const { return error == 0; }
};

// The interface the connection classes use, so a test can hold a connection in any state.
class Socket {
public:
    virtual ~Socket() = default;
    // Starts connecting; error kWouldBlock/kInProgress while the attempt is under way.
    virtual SocketResult connect(const Endpoint& to) = 0;
    virtual bool pollError() = 0;
    virtual bool pollWritable() = 0;
    virtual bool pollReadable() = 0;
    virtual SocketResult send(const uint8_t* data, size_t size) = 0;
    // bytes == 0 with no error: the peer closed the connection.
    virtual SocketResult receive(uint8_t* data, size_t size) = 0;
    virtual void close() = 0;
};

class TcpSocket final : public Socket {
public:
    // A non-blocking TCP socket of the address family with the given buffer sizes; null and
    // the reason in `error` when the system refuses.
    static std::unique_ptr<TcpSocket> open(int family, int sendBufferSize, int receiveBufferSize,
                                           SocketResult* error = nullptr);
    // Takes an accepted descriptor (made non-blocking here).
    static std::unique_ptr<TcpSocket> adopt(int fd);
    ~TcpSocket() override;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    SocketResult connect(const Endpoint& to) override;
    bool pollError() override;
    bool pollWritable() override;
    bool pollReadable() override;
    SocketResult send(const uint8_t* data, size_t size) override;
    SocketResult receive(uint8_t* data, size_t size) override;
    void close() override;

    int fd() const { return fd_; }

private:
    explicit TcpSocket(int fd) : fd_(fd) {}
    short poll(short events);
    int fd_ = -1;
};

// A listening socket on a local address; accept() never waits.
class TcpListener {
public:
    // Port 0 picks a free port; see port(). Null when the address cannot be bound.
    static std::unique_ptr<TcpListener> listen(const std::string& host, int port, int backlog = 64);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    int port() const { return port_; }
    // The next waiting connection, or null when none is waiting.
    std::unique_ptr<TcpSocket> accept();

private:
    TcpListener(int fd, int port) : fd_(fd), port_(port) {}
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace engine::net
