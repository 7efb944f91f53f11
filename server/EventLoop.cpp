// Sections: sockets, session, loop and accepting, reading and frames, writing, closing and idle.

#include "server/EventLoop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "server/Errors.h"
#include "server/Log.h"

namespace catsrv {

// ---- sockets ------------------------------------------------------------------------------------

long RaiseFileLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return -1;
    // A process may raise its soft limit up to the hard one without privileges: soft 1024 and hard
    // 4096 become 4096 for both.
    if (r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
        // Read back because setrlimit may fail; the value returned is the limit really in force.
        getrlimit(RLIMIT_NOFILE, &r);
    }
    return static_cast<long>(r.rlim_cur);
}

// The caller owns the descriptor returned. Port 0 lets the kernel choose one, which BoundPort then
// tells.
int ListenTcp(const std::string& host, int port, int backlog) {
    // Non-blocking because Accept keeps accepting until the queue is empty and must not stall
    // there.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw SetupError(std::string("socket: ") + std::strerror(errno));
    int one = 1;
    // Lets a restarted server bind its port while old connections still linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    // Takes dotted numbers only; a name such as "localhost" is refused, not looked up.
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
        close(fd);
        throw SetupError("not an IPv4 address: " + host);
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0) {
        // Taken before close(), which may overwrite errno.
        std::string why = std::strerror(errno);
        close(fd);
        throw SetupError("cannot listen on " + host + ":" + std::to_string(port) + ": " + why);
    }
    return fd;
}

// Returns the port in host byte order, or -1 if the socket cannot be asked.
int BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return -1;
    return ntohs(a.sin_port);
}

// ---- session ------------------------------------------------------------------------------------

engine::Result<Tree> NetSession::DecodeFirst(uint8_t* body, int len) {
    // Works in place: the caller's bytes are changed before DecodeBody reads them.
    crypto.d_buffer(body, 0, len);
    Tree t = DecodeBody(body, len);
    if (!t) return engine::Failure{"first frame does not decode"};
    return t;
}

// m_defer is set only while HandleFrame runs OnMessage; at other times this returns an empty
// function. A non-empty one has already put the connection on hold, so it must be called in the
// end or the client's further frames stay unread.
LaterWork NetSession::DeferWork() {
    return m_defer ? m_defer() : LaterWork();
}

// Wraps DeferWork for callers that have finished replies rather than work to run on the loop. The
// result is empty when there is nothing to defer, so test it before use.
LaterReplies NetSession::Defer() {
    LaterWork later = DeferWork();
    if (!later) return {};
    return [later = std::move(later)](std::vector<Tree> replies, std::string why) {
        // Work must be copyable; the replies are not.
        auto held = std::make_shared<std::vector<Tree>>(std::move(replies));
        later([held, why = std::move(why)](std::vector<Tree>& out) -> engine::Status {
            // Moves the trees out, so this work can deliver them only once. They are handed over
            // before the failure is returned, and Send still tries to get them to the client
            // before it closes.
            for (Tree& t : *held) out.push_back(std::move(t));
            if (why.empty()) return {};
            return engine::Failure{why};
        });
    };
}

// Functions given out by DeferWork share ownership of the inbox, so a late one still writes to
// this descriptor and not to a reused number after the loop is gone.
EventLoop::Inbox::~Inbox() {
    if (fd >= 0) close(fd);
}

// May be called from any thread. The item is queued before the counter is raised, so the loop
// finds it when it wakes.
void EventLoop::Inbox::Post(Item item) {
    {
        std::lock_guard lock(mutex);
        items.push_back(std::move(item));
    }
    // An eventfd takes exactly eight bytes and adds them to its counter.
    const uint64_t one = 1;
    // Only a full counter fails, and then the loop is woken already.
    [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
}

EventLoop::EventLoop(std::vector<Listener> listeners, NetLimits limits, std::atomic<int>* open,
                     int maxConnections, AddressSlots* slots)
    : m_limits(limits),
      m_open(open),
      m_maxConnections(maxConnections),
      m_slots(slots),
      m_scratch(64 * 1024) {
    m_lastTurn = SteadyMs();
    m_ep = epoll_create1(EPOLL_CLOEXEC);
    if (m_ep < 0) throw SetupError(std::string("epoll: ") + std::strerror(errno));
    m_inbox = std::make_shared<Inbox>();
    m_inbox->inbox = true;
    // Non-blocking so that neither the read in TakeLater nor the write in Post can stall its
    // thread.
    m_inbox->fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event iev{};
    iev.events = EPOLLIN;
    // Each registration carries a pointer to its entry, and the `inbox` and `listener` flags tell
    // Turn what it points at; with neither set it is a connection.
    iev.data.ptr = m_inbox.get();
    if (m_inbox->fd < 0 || epoll_ctl(m_ep, EPOLL_CTL_ADD, m_inbox->fd, &iev) != 0)
        throw SetupError(std::string("eventfd: ") + std::strerror(errno));
    for (const Listener& l : listeners) {
        // Held by pointer so that its address, which epoll keeps, survives the growth of
        // m_listeners.
        auto e = std::make_unique<ListenEntry>();
        e->listener = true;
        e->l = l;
        e->port = l.port;
        epoll_event ev{};
        // When several loops watch the same listening socket, EPOLLEXCLUSIVE keeps one new
        // connection from waking them all.
        ev.events = EPOLLIN | EPOLLEXCLUSIVE;
        ev.data.ptr = e.get();
        if (epoll_ctl(m_ep, EPOLL_CTL_ADD, l.fd, &ev) != 0)
            throw SetupError(std::string("epoll_ctl: ") + std::strerror(errno));
        m_listeners.push_back(std::move(e));
    }
}

// ---- loop and accepting -------------------------------------------------------------------------

EventLoop::~EventLoop() {
    // Gathered first because Close erases from m_conns, which would break a loop over the map.
    std::vector<Conn*> all;
    for (auto& [fd, c] : m_conns) all.push_back(c.get());
    for (Conn* c : all) Close(*c, "server stopping", true);
    Reap();
    close(m_ep);
}

// Serves until `stop` is set or epoll fails; either way Drain then gives open connections up to
// `drainMs` to finish.
void EventLoop::Run(const std::atomic<bool>& stop, int64_t drainMs) {
    epoll_event events[256];
    while (!stop.load(std::memory_order_relaxed)) {
        m_lastTurn = SteadyMs();
        // Wakes at least every 200 ms, so the stop flag and the idle sweep get their turn without
        // traffic.
        int n = epoll_wait(m_ep, events, 256, 200);
        // After EINTR n is -1; Turn then handles no events and only reaps.
        if (n < 0 && errno != EINTR) {
            Error("epoll_wait: {}", std::strerror(errno));
            break;
        }
        Turn(events, n);
        SweepIdle();
    }
    Drain(drainMs);
}

void EventLoop::Turn(epoll_event* events, int n) {
    for (int i = 0; i < n; ++i) {
        auto* e = static_cast<Entry*>(events[i].data.ptr);
        if (e->inbox) {
            TakeLater();
            continue;
        }
        if (e->listener) {
            Accept(*static_cast<ListenEntry*>(e));
            continue;
        }
        auto* c = static_cast<Conn*>(e);
        // An earlier event of this batch, such as deferred work, may have closed it. The object is
        // still valid, as Reap runs only after the batch.
        if (c->closed) continue;
        // Hang-ups and errors go to the reader too, since read() returns the end or the error that
        // gives the reason.
        if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) OnReadable(*c);
        if (!c->closed && (events[i].events & EPOLLOUT)) OnWritable(*c);
    }
    Reap();
}

// Stops accepting, reads what has already arrived, then closes each connection as it falls quiet
// until none is left or the deadline passes.
void EventLoop::Drain(int64_t drainMs) {
    for (auto& l : m_listeners) epoll_ctl(m_ep, EPOLL_CTL_DEL, l->l.fd, nullptr);
    // What clients sent before the stop is served: an acknowledged save is a stored one.
    std::vector<Conn*> all;
    for (auto& [fd, c] : m_conns) all.push_back(c.get());
    for (Conn* c : all) OnReadable(*c);
    Reap();
    const int64_t deadline = SteadyMs() + drainMs;
    epoll_event events[256];
    for (;;) {
        all.clear();
        // Quiet means no partial frame, nothing unsent and no deferred request. A client that has
        // sent half a frame is kept until the rest arrives or time runs out.
        for (auto& [fd, c] : m_conns)
            if (c->in.empty() && c->outOff == c->out.size() && !c->waiting) all.push_back(c.get());
        for (Conn* c : all) Close(*c, "server stopping", true);
        Reap();
        // Checked after the closing pass, so quiet connections are closed even when drainMs is 0.
        if (m_conns.empty() || SteadyMs() >= deadline) break;
        m_lastTurn = SteadyMs();
        int n = epoll_wait(m_ep, events, 256, 50);
        if (n < 0 && errno != EINTR) break;
        Turn(events, n);
    }
    // The destructor closes the ones that remain.
    if (!m_conns.empty()) Warn("{} connections still busy at the stop deadline", m_conns.size());
}

void EventLoop::Accept(ListenEntry& l) {
    for (;;) {
        sockaddr_in a{};
        socklen_t alen = sizeof a;
        int fd =
            accept4(l.l.fd, reinterpret_cast<sockaddr*>(&a), &alen, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Epoll is level-triggered here, so whatever is still queued is reported again on the
            // next wait.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
            // The connection stays in the kernel's queue and is tried again on a later turn.
            if (errno == EMFILE || errno == ENFILE) {
                Warn("out of file descriptors; a connection waits");
                return;
            }
            Warn("accept: {}", std::strerror(errno));
            return;
        }
        char ip[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
        std::string peer = std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
        // The address slot is taken before the place in the total, and each later refusal gives
        // back what was taken up to then.
        if (m_slots && !m_slots->Take(ip)) {
            CountRefusal(Refusal::AddressConnections, peer);
            close(fd);
            continue;
        }
        // fetch_add returns the count before this one: with a limit of 100, an old value of 99
        // passes and 100 is refused. Adding first and undoing it keeps loops that share the
        // counter from both taking the last place.
        if (m_open->fetch_add(1) >= m_maxConnections) {
            m_open->fetch_sub(1);
            Refused("max_connections");
            if (m_slots) m_slots->Give(ip);
            Warn("connection from {} refused: {} connections open", peer, m_maxConnections);
            close(fd);
            continue;
        }
        int one = 1;
        // Sends small replies at once instead of holding them back to fill a packet.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Conn>();
        c->fd = fd;
        // Descriptor numbers are reused, so deferred work is matched by this serial as well.
        c->serial = ++m_nextSerial;
        c->port = l.l.port;
        c->session = l.l.factory->Make(peer);
        // The bucket starts full, so a new client may send its whole burst at once.
        c->tokens = m_limits.messagesBurst;
        c->tokensAt = SteadyMs();
        c->lastActive = c->tokensAt;
        c->acceptedAt = c->tokensAt;
        c->address = ip;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.ptr = c.get();
        // The connection is not in m_conns yet, so everything is undone by hand here rather than
        // through Close.
        if (epoll_ctl(m_ep, EPOLL_CTL_ADD, fd, &ev) != 0) {
            Warn("epoll_ctl add: {}", std::strerror(errno));
            close(fd);
            m_open->fetch_sub(1);
            if (m_slots) m_slots->Give(ip);
            continue;
        }
        Metrics::instance().ConnectionOpened(l.l.port);
        m_conns.emplace(fd, std::move(c));
    }
}

// ---- reading and frames -------------------------------------------------------------------------

void EventLoop::OnReadable(Conn& c) {
    // Four full reads of the 64 KiB scratch buffer at most, so one busy sender cannot hold up the
    // others. What is left is reported again on the next wait.
    size_t budget = 256 * 1024;
    while (!c.closed && budget > 0) {
        ssize_t got = read(c.fd, m_scratch.data(), m_scratch.size());
        if (got == 0) {
            // The client has finished sending, but a deferred request is pending and more input is
            // buffered. TakeLater finishes that and then closes. It leaves epoll because the end
            // of the stream would be reported as readable on every wait.
            if (c.waiting && !c.in.empty()) {
                c.peerDone = true;
                epoll_ctl(m_ep, EPOLL_CTL_DEL, c.fd, nullptr);
                return;
            }
            Close(c, "closed by the client", true);
            return;
        }
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            if (errno == EINTR) continue;
            Close(c, std::string("read: ") + std::strerror(errno), true);
            return;
        }
        // The last read may be larger than what is left of the budget; std::min keeps the unsigned
        // value from wrapping.
        budget -= std::min(budget, static_cast<size_t>(got));
        c.lastActive = SteadyMs();
        // With nothing left over, frames are handled right in the scratch buffer and only the tail
        // is copied: 100 bytes holding one 60-byte frame leave 40 in c.in.
        if (c.in.empty()) {
            long used = Consume(c, m_scratch.data(), static_cast<size_t>(got));
            if (used < 0) return;
            c.in.assign(m_scratch.begin() + used, m_scratch.begin() + got);
        } else {
            // Allows one scratch buffer above the limit, because these bytes may complete frames
            // that Consume then removes. KeepInput applies the exact limit to what stays.
            if (c.in.size() + static_cast<size_t>(got) > m_limits.maxPending + m_scratch.size()) {
                Refused("unfinished_frame");
                Close(c, "unfinished frame too large");
                return;
            }
            c.in.insert(c.in.end(), m_scratch.begin(), m_scratch.begin() + got);
            long used = Consume(c, c.in.data(), c.in.size());
            if (used < 0) return;
            c.in.erase(c.in.begin(), c.in.begin() + used);
        }
        if (!KeepInput(c)) return;
    }
    // Sends the replies to all the frames read above in one go.
    if (!c.closed) Flush(c);
}

// Runs after each Consume on what is left over; false means the connection has been closed.
bool EventLoop::KeepInput(Conn& c) {
    // An idle connection keeps no buffer. A frame's clock starts with its first byte and is
    // not reset by the ones that follow.
    if (c.in.empty()) {
        // Swapping with an empty vector gives the memory back, which clear() would not.
        std::vector<uint8_t>().swap(c.in);
        c.frameStartedAt = 0;
    } else if (c.frameStartedAt == 0) {
        c.frameStartedAt = c.lastActive;
    }
    if (c.in.size() > m_limits.maxPending) {
        Refused("unfinished_frame");
        Close(c, "unfinished frame too large");
        return false;
    }
    return true;
}

void EventLoop::TakeLater() {
    uint64_t count = 0;
    // Resets the counter, so one read may stand for several posts. It comes before the swap: an
    // item posted after the swap raises the counter again and wakes the loop once more.
    [[maybe_unused]] ssize_t n = read(m_inbox->fd, &count, sizeof count);
    std::vector<Inbox::Item> items;
    {
        std::lock_guard lock(m_inbox->mutex);
        // The work runs without the lock, so other threads can go on posting meanwhile.
        items.swap(m_inbox->items);
    }
    for (Inbox::Item& item : items) {
        auto it = m_conns.find(item.fd);
        // The connection closed meanwhile (and its descriptor may serve another one now).
        if (it == m_conns.end() || it->second->serial != item.serial) continue;
        Conn& c = *it->second;
        // Cleared before Consume below, which stops at once while it is set. A buffered frame may
        // defer again and set it anew.
        c.waiting = false;
        engine::Status handled;
        try {
            handled = item.work(m_replies);
        } catch (const std::exception& e) {
            Error("{}: request failed: {}", c.session->Describe(), e.what());
            handled = engine::Failure{std::string("request failed: ") + e.what()};
        }
        if (!Send(c, m_replies, handled.error())) continue;
        // What the client sent while it waited.
        if (!c.in.empty()) {
            long used = Consume(c, c.in.data(), c.in.size());
            if (used < 0) continue;
            c.in.erase(c.in.begin(), c.in.begin() + used);
            if (!KeepInput(c)) continue;
        }
        Flush(c);
        // Left open if a buffered frame was deferred in turn; the pass that delivers that answer
        // closes it.
        if (c.peerDone && !c.waiting && !c.closed) Close(c, "closed by the client", true);
    }
}

// Returns the bytes used up, or -1 once the connection is closed. It stops after a deferred
// request, so later frames wait until that one is answered.
long EventLoop::Consume(Conn& c, uint8_t* p, size_t n) {
    size_t pos = 0;
    while (pos < n && !c.waiting) {
        NetFrameHead h;
        try {
            h = NetJsonMsg::readHead(p + pos, n - pos);
        } catch (const std::exception& e) {
            Refused("frame_size");
            Close(c, std::string("handle msg meet exception : ") + e.what());
            return -1;
        }
        // Head or body is still incomplete, so its bytes stay for the next read. With 4-byte heads
        // and 10-byte bodies, 20 bytes give one frame, a return of 14 and 6 bytes left over.
        if (h.headLen == 0 || n - pos - h.headLen < static_cast<size_t>(h.bodyLen)) break;
        if (!HandleFrame(c, p + pos + h.headLen, h.bodyLen)) return -1;
        pos += h.headLen + h.bodyLen;
    }
    return static_cast<long>(pos);
}

bool EventLoop::HandleFrame(Conn& c, uint8_t* body, int len) {
    int64_t now = SteadyMs();
    // Tokens refill with time up to the burst: at 50 messages per second, 100 ms give back 5, and
    // with a burst of 200 a long pause gives no more than 200.
    c.tokens = std::min(m_limits.messagesBurst,
                        c.tokens + (now - c.tokensAt) * m_limits.messagesPerSecond / 1000.0);
    c.tokensAt = now;
    if (c.tokens < 1) {
        Refused("message_rate");
        Close(c, "message flood");
        return false;
    }
    c.tokens -= 1;
    Tree msg;
    try {
        // Only the first frame goes through DecodeFirst. `keyed` is set once that succeeds, and it
        // also ends the first-frame limit in SweepIdle.
        if (!c.keyed) {
            engine::Result<Tree> first = c.session->DecodeFirst(body, len);
            if (!first) {
                Close(c, first.error());
                return false;
            }
            msg = std::move(first).value();
            c.keyed = true;
        } else {
            c.session->crypto.d_buffer(body, 0, len);
            msg = DecodeBody(body, len);
        }
    } catch (const std::exception& e) {
        Close(c, std::string("handle msg meet exception : ") + e.what());
        return false;
    }
    if (!msg || !msg->isObject()) {
        Close(c, "message is not an object");
        return false;
    }
    // The node count is limited before the session gets to see the message.
    if (engine::Status fits = CheckTree(*msg, m_limits.maxNodesPerMessage); !fits) {
        Refused("message_size");
        Close(c, fits.error());
        return false;
    }
    Metrics::instance().MessageIn(c.port, MessageId(*msg));
    m_replies.clear();
    // Valid only during OnMessage, as it refers to `c`. The function it returns holds just the
    // inbox, descriptor and serial, so it may outlive the connection and be called from another
    // thread.
    c.session->m_defer = [this, &c]() -> LaterWork {
        c.waiting = true;
        return [inbox = m_inbox, fd = c.fd, serial = c.serial](LoopWork work) {
            inbox->Post({fd, serial, std::move(work)});
        };
    };
    engine::Status handled;
    try {
        handled = c.session->OnMessage(*msg, m_replies);
    } catch (const std::exception& e) {
        // An exception costs this client its connection and leaves the loop running for the
        // others.
        Error("{}: request failed: {}", c.session->Describe(), e.what());
        handled = engine::Failure{std::string("request failed: ") + e.what()};
    }
    c.session->m_defer = nullptr;
    // On success the replies are only queued; OnReadable or TakeLater flushes them after the last
    // frame.
    return Send(c, m_replies, handled.error());
}

// Encodes the replies in order onto the end of c.out and empties `replies` for the next use.
// Returns false once the connection is closed.
bool EventLoop::Send(Conn& c, std::vector<Tree>& replies, std::string why) {
    Metrics& metrics = Metrics::instance();
    try {
        for (const Tree& r : replies) {
            EncodeFrame(*r, c.session->crypto, c.out);
            metrics.MessageOut(c.port, MessageId(*r));
        }
    } catch (const std::exception& e) {
        // Replies encoded before the exception stay in c.out and are still flushed below.
        why = std::string("send msg meet exception : ") + e.what();
    }
    replies.clear();
    if (!why.empty()) {
        // One attempt to get the last replies out. If this closes the connection itself, the Close
        // that follows does nothing.
        Flush(c);
        Close(c, why);
        return false;
    }
    // Counts only bytes not yet sent: 1000 in the buffer with 400 gone counts as 600.
    if (c.out.size() - c.outOff > m_limits.maxUnsent) {
        Refused("unread_replies");
        Close(c, "client does not read its replies");
        return false;
    }
    return true;
}

// ---- writing ------------------------------------------------------------------------------------

void EventLoop::Flush(Conn& c) {
    while (c.outOff < c.out.size()) {
        // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE,
        // which ends the process by default.
        ssize_t sent = send(c.fd, c.out.data() + c.outOff, c.out.size() - c.outOff, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            Close(c, std::string("send: ") + std::strerror(errno), true);
            return;
        }
        // send() may take only part of the data; the offset marks where the next call goes on.
        c.outOff += static_cast<size_t>(sent);
    }
    if (c.outOff == c.out.size()) {
        std::vector<uint8_t>().swap(c.out);
        c.outOff = 0;
    }
    bool want = c.outOff < c.out.size();
    // EPOLLOUT is asked for only while bytes remain, since a writable socket would otherwise wake
    // the loop on every wait. EPOLL_CTL_MOD replaces the whole mask, so the read events are named
    // again.
    if (want != c.writing && !c.closed) {
        c.writing = want;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP | (want ? static_cast<uint32_t>(EPOLLOUT) : 0u);
        ev.data.ptr = &c;
        epoll_ctl(m_ep, EPOLL_CTL_MOD, c.fd, &ev);
    }
}

void EventLoop::OnWritable(Conn& c) {
    Flush(c);
}

// ---- closing and idle ---------------------------------------------------------------------------

void EventLoop::Close(Conn& c, const std::string& reason, bool quiet) {
    // Makes a second call harmless; otherwise the descriptor would be closed and the counts and
    // the address slot given back twice.
    if (c.closed) return;
    c.closed = true;
    if (!quiet) Warn("{} dropped: {}", c.session->Describe(), reason);
    try {
        c.session->OnClose();
    } catch (const std::exception& e) {
        Error("{}: closing: {}", c.session->Describe(), e.what());
    }
    epoll_ctl(m_ep, EPOLL_CTL_DEL, c.fd, nullptr);
    close(c.fd);
    m_open->fetch_sub(1);
    Metrics::instance().ConnectionClosed(c.port);
    if (m_slots) m_slots->Give(c.address);
    // Moved to m_dead rather than destroyed, because callers up the stack and later events of the
    // batch still refer to it.
    auto it = m_conns.find(c.fd);
    if (it != m_conns.end()) {
        m_dead.push_back(std::move(it->second));
        m_conns.erase(it);
    }
}

void EventLoop::Reap() {
    // Destroys the closed connections, so it may run only when nothing on the stack or in the
    // current batch still uses one.
    m_dead.clear();
}

void EventLoop::SweepIdle() {
    int64_t now = SteadyMs();
    // Runs at most once a second, however often the loop turns.
    if (now - m_lastSweep < 1000) return;
    m_lastSweep = now;
    // Widened before multiplying, so a large number of seconds does not overflow an int; 600
    // becomes 600000 ms.
    int64_t limit = static_cast<int64_t>(m_limits.idleTimeoutSeconds) * 1000;
    const int64_t firstFrame = int64_t{m_limits.firstFrameSeconds} * 1000;
    const int64_t frame = int64_t{m_limits.frameSeconds} * 1000;
    // Collected first and closed after the loop, because Close erases from m_conns.
    std::vector<std::pair<Conn*, Refusal>> late;
    std::vector<Conn*> idle;
    for (auto& [fd, c] : m_conns) {
        // Measured from the accept, so trickling bytes does not extend it. The tests form a chain,
        // so a connection is listed under one reason at most.
        if (!c->keyed && now - c->acceptedAt > firstFrame)
            late.emplace_back(c.get(), Refusal::FirstFrameLate);
        else if (c->frameStartedAt != 0 && now - c->frameStartedAt > frame)
            late.emplace_back(c.get(), Refusal::FrameTooSlow);
        else if (now - c->lastActive > limit)
            idle.push_back(c.get());
    }
    for (auto [c, why] : late) {
        CountRefusal(why, c->session->Describe());
        Close(*c, RefusalName(why), true);
    }
    for (Conn* c : idle) Close(*c, "idle", true);
    Reap();
}

}  // namespace catsrv
