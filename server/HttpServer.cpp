// Sections: stream, starting and stopping, reading requests, answering.

#include "server/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "server/Errors.h"
#include "server/EventLoop.h"
#include "server/Log.h"

namespace catsrv {

// One connection and what it has sent. It is owned by the loop's map while it is read, then by the
// queue, then by the worker that answers it. An fd of -1 means Drop has closed it.
struct HttpServer::Conn {
    int fd = -1;
    std::string peer;     // ip:port
    std::string address;  // ip
    int port = 0;
    int64_t acceptedAt = 0;
    std::string in;
    size_t scanned = 0;  // bytes of `in` known to hold no end of the head
    bool ended = false;  // the client has sent all it will (a request may still be whole)
};

namespace {

// ---- stream -------------------------------------------------------------------------------------

// What cpp-httplib reads and writes one request through: the request as it was read whole,
// then the socket for the reply, which must be taken before the deadline.
class BufferedStream final : public httplib::Stream {
public:
    // The request text and the stop flag are held by reference, so both must outlive the stream;
    // Answer keeps the connection until it is done.
    BufferedStream(int fd, const std::string& in, std::string ip, int port, int64_t deadline,
                   const std::atomic<bool>& stop)
        : m_fd(fd),
          m_in(in),
          m_ip(std::move(ip)),
          m_port(port),
          m_deadline(deadline),
          m_stop(stop) {}

    // Looks only at the bytes already received, so a worker does not wait for a client to send.
    bool is_readable() const override { return m_pos < m_in.size(); }
    bool is_writable() const override { return !m_late && SteadyMs() < m_deadline; }
    // Gives 0 once the request is used up, which the library takes as the end of the input.
    ssize_t read(char* p, size_t n) override {
        n = std::min(n, m_in.size() - m_pos);
        std::memcpy(p, m_in.data() + m_pos, n);
        m_pos += n;
        return static_cast<ssize_t>(n);
    }
    // Sends all n bytes or returns -1. It waits in steps of at most a second to notice a stop:
    // with 2500 ms left and a client that takes nothing, the waits are about 1000, 1000 and 500
    // ms.
    ssize_t write(const char* p, size_t n) override {
        size_t done = 0;
        while (done < n) {
            if (m_stop) return -1;
            const int64_t left = m_deadline - SteadyMs();
            if (left <= 0) {
                // Marks a missed deadline apart from a broken socket, as Answer counts only the
                // first as a refusal.
                m_late = true;
                return -1;
            }
            pollfd pf{m_fd, POLLOUT, 0};
            // A timeout or an interrupted wait goes round again, through the stop and deadline
            // tests.
            if (poll(&pf, 1, static_cast<int>(std::min<int64_t>(left, 1000))) <= 0) continue;
            // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise
            // SIGPIPE, which ends the process by default.
            const ssize_t sent = send(m_fd, p + done, n - done, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                return -1;
            }
            done += static_cast<size_t>(sent);
        }
        return static_cast<ssize_t>(n);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = m_ip;
        port = m_port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        char text[INET_ADDRSTRLEN] = "";
        // If the call fails, the address is given as empty and the port as 0.
        if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(a.sin_port);
    }
    socket_t socket() const override { return m_fd; }
    bool late() const { return m_late; }

private:
    int m_fd;
    const std::string& m_in;
    size_t m_pos = 0;
    std::string m_ip;
    int m_port;
    int64_t m_deadline;
    const std::atomic<bool>& m_stop;
    bool m_late = false;
};

// Header names match in any case. The casts are needed because tolower is undefined for negative
// char values.
bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// ---- starting and stopping ----------------------------------------------------------------------

HttpServer::HttpServer(std::string what, HttpLimits limits)
    : m_what(std::move(what)), m_limits(limits), m_slots(limits.perAddress) {
    set_payload_max_length(limits.maxBodyBytes);
}

// The threads must have ended before the listening socket is closed, since the loop accepts on it.
HttpServer::~HttpServer() {
    Halt();
    if (m_listen >= 0) close(m_listen);
}

int HttpServer::Bind(const std::string& host, int port) {
    m_listen = ListenTcp(host, port);
    return BoundPort(m_listen);
}

// Starts the threads and returns without waiting for them. Bind must come first, because the
// listening socket is registered here.
void HttpServer::Run() {
    m_ep = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_ep < 0 || m_wake < 0) throw SetupError(std::string("epoll: ") + std::strerror(errno));
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = nullptr;  // the listening socket
    epoll_ctl(m_ep, EPOLL_CTL_ADD, m_listen, &ev);
    m_loop = std::thread([this] { Loop(); });
    // One worker is started even if the limit says 0; otherwise queued requests would never be
    // answered.
    for (int i = 0; i < std::max(1, m_limits.workers); ++i)
        m_workers.emplace_back([this] { Work(); });
}

// The order matters: the loop fills the queue, so it ends first, then the workers, and only then
// is the queue emptied without a lock. The epoll descriptor is closed last because Drop still uses
// it. A second call finds no running loop and returns.
void HttpServer::Halt() {
    if (!m_loop.joinable()) return;
    m_stop = true;
    m_ready.notify_all();
    m_loop.join();
    for (auto& t : m_workers) t.join();
    m_workers.clear();
    for (auto& c : m_queue) Drop(*c);
    m_queue.clear();
    close(m_ep);
    close(m_wake);
}

// ---- reading requests ---------------------------------------------------------------------------

void HttpServer::Loop() {
    // The map owns the connections. Epoll holds plain pointers to them, which stay valid when the
    // map grows, as each connection is allocated on its own.
    std::unordered_map<int, std::unique_ptr<Conn>> reading;
    epoll_event events[128];
    int64_t lastSweep = 0;
    while (!m_stop) {
        // The wait ends after 100 ms even without traffic, so a stop and the sweep below are not
        // held up.
        const int n = epoll_wait(m_ep, events, 128, 100);
        for (int i = 0; i < n; ++i) {
            if (!events[i].data.ptr) {
                for (;;) {
                    sockaddr_in a{};
                    socklen_t alen = sizeof a;
                    const int fd = accept4(m_listen, reinterpret_cast<sockaddr*>(&a), &alen,
                                           SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (fd < 0) break;
                    char ip[INET_ADDRSTRLEN] = "?";
                    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
                    auto c = std::make_unique<Conn>();
                    c->fd = fd;
                    c->address = ip;
                    c->port = ntohs(a.sin_port);
                    c->peer = c->address + ":" + std::to_string(c->port);
                    c->acceptedAt = SteadyMs();
                    // Connections turned away here are closed directly, not through Drop, which
                    // would give back a slot and lower a count they never took.
                    if (m_open.load() >= m_limits.maxConnections) {
                        Warn("{} connection from {} refused: {} open", m_what, c->peer,
                             m_limits.maxConnections);
                        close(fd);
                        continue;
                    }
                    if (!m_slots.Take(c->address)) {
                        CountRefusal(Refusal::AddressConnections, c->peer, m_what);
                        close(fd);
                        continue;
                    }
                    ++m_open;
                    epoll_event ev{};
                    ev.events = EPOLLIN | EPOLLRDHUP;
                    ev.data.ptr = c.get();
                    epoll_ctl(m_ep, EPOLL_CTL_ADD, fd, &ev);
                    reading.emplace(fd, std::move(c));
                }
                continue;
            }
            Conn& c = *static_cast<Conn*>(events[i].data.ptr);
            // Copied first, because OnReadable and Complete can close the connection and set its
            // fd to -1, while the map still needs the old number.
            const int fd = c.fd;
            OnReadable(c);
            const bool whole = c.fd >= 0 && Complete(c);
            // A client that stops sending after a whole request still gets its reply; one that
            // stops midway is closed without an answer.
            if (!whole && c.fd >= 0 && c.ended) Drop(c);
            if (whole) {
                // Must come before the handover: afterwards a worker owns the connection, and the
                // loop must get no more events for it.
                epoll_ctl(m_ep, EPOLL_CTL_DEL, fd, nullptr);
                std::lock_guard lock(m_mutex);
                // The move leaves a null entry in the map. The test below looks at that first and
                // so does not read c, which a worker may already have freed.
                m_queue.push_back(std::move(reading[fd]));
                m_ready.notify_one();
            }
            // Dropped, refused or handed to a worker.
            if (!reading[fd] || c.fd < 0) reading.erase(fd);
        }
        const int64_t now = SteadyMs();
        if (now - lastSweep >= 200) {
            lastSweep = now;
            // The deadline counts from the connection, not from the last byte: a byte now and
            // then does not keep a request alive.
            for (auto it = reading.begin(); it != reading.end();) {
                Conn& c = *it->second;
                // Widened before multiplying, so a long limit does not overflow an int; a limit of
                // 10 seconds is passed after 10000 ms.
                if (now - c.acceptedAt > int64_t{m_limits.requestSeconds} * 1000) {
                    if (c.in.empty())
                        Drop(c);  // a connection that never asked anything gets no answer
                    else
                        Refuse(c, Refusal::RequestTooSlow, 408, "Request Timeout");
                    it = reading.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    // Only connections still being read are left here; those in the queue are dropped by Halt.
    for (auto& [fd, c] : reading) Drop(*c);
}

// Reads until nothing is waiting, the client has ended, an error comes or the size limit is
// passed. Epoll is level-triggered here, so bytes left behind are reported again.
void HttpServer::OnReadable(Conn& c) {
    char buf[16384];
    for (;;) {
        const ssize_t got = recv(c.fd, buf, sizeof buf, 0);
        // Only the client's sending side is known to be closed, so the socket stays open for a
        // reply.
        if (got == 0) {
            c.ended = true;
            epoll_ctl(m_ep, EPOLL_CTL_DEL, c.fd, nullptr);
            return;
        }
        if (got < 0) {
            if (errno == EINTR) continue;
            // EAGAIN only means that everything received so far has been read; other errors close
            // the connection.
            if (errno != EAGAIN && errno != EWOULDBLOCK) Drop(c);
            return;
        }
        c.in.append(buf, static_cast<size_t>(got));
        // Never more than a whole allowed request (and one read) is held per connection.
        if (c.in.size() > m_limits.maxHeadBytes + m_limits.maxBodyBytes) return;
    }
}

// True once the head and the whole declared body are there. False means either that more is needed
// or that the request was refused, which the caller tells by the fd.
bool HttpServer::Complete(Conn& c) {
    const size_t end = c.in.find("\r\n\r\n", c.scanned);
    if (end == std::string::npos) {
        // The end mark has four bytes and may be split between reads, so the last three are looked
        // at again: after 100 bytes the next search starts at 97.
        c.scanned = c.in.size() < 3 ? 0 : c.in.size() - 3;
        // An unfinished head is judged as it grows, so one that never ends is not read on and on.
        if (c.in.size() > m_limits.maxHeadBytes) {
            // The extra one is for the request line: with 100 headers allowed, 101 line ends pass
            // and 102 are refused.
            Refuse(c, Refusal::HeadTooLarge, 431, "Request Header Fields Too Large");
        } else if (std::count(c.in.begin(), c.in.end(), '\n') > m_limits.maxHeaders + 1) {
            Refuse(c, Refusal::TooManyHeaders, 431, "Request Header Fields Too Large");
        }
        return false;
    }
    const size_t headLen = end + 4;
    // Tested again because a head that is too long can arrive complete in a single read.
    if (headLen > m_limits.maxHeadBytes) {
        Refuse(c, Refusal::HeadTooLarge, 431, "Request Header Fields Too Large");
        return false;
    }
    // Lines after the request line, up to the empty one.
    const auto fields = std::count(c.in.begin(), c.in.begin() + static_cast<long>(end), '\n');
    // The last field's own line end is not counted, as the search stopped there, but the request
    // line's is: a request line and two headers give 2.
    if (fields > m_limits.maxHeaders) {
        Refuse(c, Refusal::TooManyHeaders, 431, "Request Header Fields Too Large");
        return false;
    }
    size_t body = 0;
    std::string_view head(c.in.data(), end);
    // Each pos is the line end in front of a field, so the first one skips the request line. The
    // last field has no line end after it in head and takes the rest.
    for (size_t pos = head.find("\r\n"); pos != std::string_view::npos;) {
        const size_t next = head.find("\r\n", pos + 2);
        std::string_view line = head.substr(
            pos + 2, next == std::string_view::npos ? std::string_view::npos : next - pos - 2);
        pos = next;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = line.substr(0, colon), value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        if (IEquals(name, "Transfer-Encoding")) {
            // Bodies are only taken with a length given up front, so the limit holds.
            Refuse(c, Refusal::BodyTooLarge, 411, "Length Required");
            return false;
        }
        if (IEquals(name, "Content-Length")) {
            // Digits only, so a sign or a trailing space is refused. Eighteen digits always fit in
            // 64 bits, so stoull cannot throw.
            if (value.empty() || value.size() > 18 ||
                !std::all_of(value.begin(), value.end(),
                             [](char ch) { return ch >= '0' && ch <= '9'; })) {
                Refuse(c, Refusal::BodyTooLarge, 400, "Bad Request");
                return false;
            }
            body = std::stoull(std::string(value));
        }
    }
    // Judged by the length the client declares, so a large body is refused without waiting for it.
    if (body > m_limits.maxBodyBytes) {
        Refuse(c, Refusal::BodyTooLarge, 413, "Payload Too Large");
        return false;
    }
    // With a head of 120 bytes and a length of 30, the request is whole from 150 bytes on.
    return c.in.size() >= headLen + body;
}

// Runs on the loop's thread, so nothing in it may wait for the client. The connection is closed
// when it returns.
void HttpServer::Refuse(Conn& c, Refusal why, int status, const char* text) {
    CountRefusal(why, c.peer, m_what);
    const std::string body = std::string(text) + "\n";
    const std::string reply =
        "HTTP/1.1 " + std::to_string(status) + " " + text +
        "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    // Best effort: the socket is non-blocking and the client may not be reading.
    (void)send(c.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(c.fd, SHUT_WR);
    char sink[4096];
    // Closing a socket with unread input can make TCP send a reset, and the client may then lose
    // the reply. What has already arrived is therefore read and thrown away.
    while (recv(c.fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    Drop(c);
}

// The test on fd makes a second call do nothing, so the address slot and the open count are given
// back once per connection.
void HttpServer::Drop(Conn& c) {
    if (c.fd < 0) return;
    if (m_ep >= 0) epoll_ctl(m_ep, EPOLL_CTL_DEL, c.fd, nullptr);
    close(c.fd);
    c.fd = -1;
    m_slots.Give(c.address);
    --m_open;
}

// ---- answering ----------------------------------------------------------------------------------

void HttpServer::Work() {
    for (;;) {
        std::unique_ptr<Conn> c;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            // On a stop the worker leaves even if requests are queued; Halt then closes those
            // unanswered.
            if (m_stop) return;
            c = std::move(m_queue.front());
            m_queue.pop_front();
        }
        Answer(std::move(c));
    }
}

// Takes over the connection for its one request. Whatever the outcome, it is closed and freed at
// the end.
void HttpServer::Answer(std::unique_ptr<Conn> c) {
    // The time for the reply starts when a worker picks the request up, so waiting in the queue
    // does not use it up.
    BufferedStream stream(c->fd, c->in, c->address, c->port,
                          SteadyMs() + int64_t{m_limits.replySeconds} * 1000, m_stop);
    bool closed = false;
    try {
        // The true tells the library to close after this reply, so no second request is expected
        // on the stream.
        process_request(stream, true, closed, nullptr);
    } catch (const std::exception& e) {
        Error("{} request from {} failed: {}", m_what, c->peer, e.what());
    }
    if (stream.late()) CountRefusal(Refusal::ReplyTooSlow, c->peer, m_what);
    shutdown(c->fd, SHUT_WR);
    Drop(*c);
}

}  // namespace catsrv
