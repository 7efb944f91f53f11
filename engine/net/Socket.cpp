/*
 * Wraps POSIX stream sockets so that connecting, sending, receiving and accepting return without
 * waiting and report failures as values. A client resolves a host to an Endpoint, opens a socket
 * of that endpoint's family, starts connecting, then polls for errors and writability before it
 * sends. A listener passes accepted descriptors to adopt(), so both routes end in a TcpSocket that
 * owns its descriptor and closes it on destruction. Name resolution is the exception to not
 * waiting, because getaddrinfo may query the network.
 */
#include "engine/net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine::net {

namespace {

// Callers pass errno straight after the failing call, before another call can change it.
SocketResult fromErrno(int e) {
    SocketResult r;
    if (e == EAGAIN || e == EWOULDBLOCK) {
        r.error = kWouldBlock;
        r.message = "operation would block";
    } else if (e == EINPROGRESS || e == EALREADY) {
        r.error = kInProgress;
        r.message = "operation in progress";
    } else {
        r.error = e;
        r.message = std::strerror(e);
    }
    return r;
}

bool setNonBlocking(int fd) {
    // The present flags are read first so that F_SETFL adds O_NONBLOCK without clearing the
    // others.
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

// An unset Endpoint (family 0) matches neither branch and gives ":0".
std::string Endpoint::text() const {
    char buf[INET6_ADDRSTRLEN] = {};
    int port = 0;
    if (family == AF_INET) {
        auto* a = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
        port = ntohs(a->sin_port);
    } else if (family == AF_INET6) {
        auto* a = reinterpret_cast<const sockaddr_in6*>(address);
        inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
        port = ntohs(a->sin6_port);
    }
    return std::string(buf) + ":" + std::to_string(port);
}

std::optional<Endpoint> resolveHost(const std::string& host, int port) {
    if (host.empty() || port < 1 || port > 65535) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list)
        return std::nullopt;
    Endpoint ep;
    for (addrinfo* a = list; a; a = a->ai_next) {
        // The length test guards the memcpy into the fixed address array.
        if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) &&
            a->ai_addrlen <= sizeof ep.address) {
            ep.family = a->ai_family;
            ep.addressLength = static_cast<uint32_t>(a->ai_addrlen);
            std::memcpy(ep.address, a->ai_addr, a->ai_addrlen);
            break;
        }
    }
    freeaddrinfo(list);
    // Family 0 means that the list held no IPv4 or IPv6 entry that fits.
    if (ep.family == 0) return std::nullopt;
    return ep;
}

std::unique_ptr<TcpSocket> TcpSocket::open(int family, int sendBufferSize, int receiveBufferSize,
                                           SocketResult* error) {
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0 || !setNonBlocking(fd)) {
        // errno must be read before ::close, which may overwrite it.
        if (error) *error = fromErrno(errno);
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    // Zero or less keeps the system's default. Sizes are set before connecting because TCP settles
    // its window scaling during the handshake.
    if (sendBufferSize > 0)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBufferSize, sizeof sendBufferSize);
    if (receiveBufferSize > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferSize, sizeof receiveBufferSize);
    // Frames are written whole; waiting to coalesce them only adds latency.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return std::unique_ptr<TcpSocket>(new TcpSocket(fd));
}

std::unique_ptr<TcpSocket> TcpSocket::adopt(int fd) {
    if (fd < 0) return nullptr;
    setNonBlocking(fd);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return std::unique_ptr<TcpSocket>(new TcpSocket(fd));
}

TcpSocket::~TcpSocket() {
    close();
}

void TcpSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    // The -1 makes a second close harmless, such as the destructor's after an explicit one, and
    // makes pollError() report true from then on.
    fd_ = -1;
}

SocketResult TcpSocket::connect(const Endpoint& to) {
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(to.address), to.addressLength) == 0)
        return {};
    // An attempt still under way gives EINPROGRESS, hence kInProgress; its outcome shows later
    // through pollError() and pollWritable().
    return fromErrno(errno);
}

short TcpSocket::poll(short events) {
    if (fd_ < 0) return POLLNVAL;
    pollfd p{fd_, events, 0};
    // Timeout 0 returns at once; "nothing ready" and a failed poll both give 0.
    if (::poll(&p, 1, 0) <= 0) return 0;
    return p.revents;
}

bool TcpSocket::pollError() {
    if (fd_ < 0) return true;
    int err = 0;
    socklen_t len = sizeof err;
    // Reading SO_ERROR also clears it, so act on the first true.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err != 0) return true;
    return (poll(POLLOUT) & (POLLERR | POLLNVAL)) != 0;
}

bool TcpSocket::pollWritable() {
    // A failed connect can also show as writable, so check pollError() first.
    return (poll(POLLOUT) & POLLOUT) != 0;
}

bool TcpSocket::pollReadable() {
    // Hang-up and error count as readable so that the caller goes on to receive(), which tells
    // which it was.
    return (poll(POLLIN) & (POLLIN | POLLHUP | POLLERR)) != 0;
}

SocketResult TcpSocket::send(const uint8_t* data, size_t size) {
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE that would
    // end the process. Fewer bytes than asked may be taken; the caller keeps the rest.
    ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
    if (n < 0) return fromErrno(errno);
    SocketResult r;
    r.bytes = n;
    return r;
}

SocketResult TcpSocket::receive(uint8_t* data, size_t size) {
    ssize_t n = ::recv(fd_, data, size, 0);
    if (n < 0) return fromErrno(errno);
    SocketResult r;
    r.bytes = n;
    return r;
}

std::unique_ptr<TcpListener> TcpListener::listen(const std::string& host, int port, int backlog) {
    // resolveHost refuses port 0, so 1 stands in and is set back to 0 below, which lets bind
    // choose a port.
    auto ep = resolveHost(host, port == 0 ? 1 : port);
    if (!ep) return nullptr;
    if (port == 0) {
        if (ep->family == AF_INET)
            reinterpret_cast<sockaddr_in*>(ep->address)->sin_port = 0;
        else
            reinterpret_cast<sockaddr_in6*>(ep->address)->sin6_port = 0;
    }
    int fd = ::socket(ep->family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return nullptr;
    int one = 1;
    // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(ep->address), ep->addressLength) != 0 ||
        ::listen(fd, backlog) != 0 || !setNonBlocking(fd)) {
        ::close(fd);
        return nullptr;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    // Reads back the port actually bound, which differs from the argument when that was 0.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    int actual = bound.ss_family == AF_INET
                     ? ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port)
                     : ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    return std::unique_ptr<TcpListener>(new TcpListener(fd, actual));
}

TcpListener::~TcpListener() {
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<TcpSocket> TcpListener::accept() {
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return nullptr;
    return TcpSocket::adopt(fd);
}

}  // namespace engine::net
