// One epoll loop per thread: non-blocking sockets, many connections each. A connection holds
// no buffer while idle; bytes of an unfinished frame and unsent replies get buffers that grow
// with the traffic up to a cap. Frames are cut, unscrambled and decoded here; what a message
// means is the session's business.
#pragma once

#include <sys/epoll.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Result.h"
#include "server/Limits.h"
#include "server/Metrics.h"
#include "server/Wire.h"
#include "src/net/NetSpecial.h"

namespace catsrv {

class NetSession {
public:
    virtual ~NetSession() = default;
    // Unscrambles and decodes the first frame's body; the default uses `crypto` as it is.
    // Fails with why the connection must go.
    virtual engine::Result<Tree> DecodeFirst(uint8_t* body, int len);
    // Replies are appended to `out`; fails with why the connection must go.
    virtual engine::Status OnMessage(JsonData& msg, std::vector<Tree>& out) = 0;
    virtual void OnClose() {}
    // A short name for logs (peer, account tag).
    virtual std::string Describe() const = 0;

    NetSpecial crypto{NetSide::Server};

protected:
    // Within OnMessage: the message is answered through the returned function instead of `out`,
    // and the connection's next message is read only once it has been.
    LaterReplies Defer();
    // The same, answered by work that runs on the connection's loop (and only while the
    // connection lasts), e.g. to read what another thread has just stored.
    LaterWork DeferWork();

private:
    friend class EventLoop;
    std::function<LaterWork()> m_defer;  // set by the loop while OnMessage runs
};

class SessionFactory {
public:
    virtual ~SessionFactory() = default;
    virtual std::unique_ptr<NetSession> Make(const std::string& peer) = 0;
};

struct NetLimits {
    int idleTimeoutSeconds = 600;
    double messagesPerSecond = 50;
    double messagesBurst = 200;
    size_t maxPending = 1 << 20;  // unfinished frame bytes kept per connection
    size_t maxUnsent = 8 << 20;   // reply bytes a client may leave unread
    int maxNodesPerMessage = 20000;
    int firstFrameSeconds = 10;  // from connecting to the first whole frame
    int frameSeconds = 30;       // from a frame's first byte to its last
};

class EventLoop {
public:
    struct Listener {
        int fd;
        SessionFactory* factory;
        PortKind port = PortKind::Game;
    };
    // `slots` (shared by the loops of one server, may be null) caps connections per address.
    EventLoop(std::vector<Listener> listeners, NetLimits limits, std::atomic<int>* openConnections,
              int maxConnections, AddressSlots* slots = nullptr);
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Runs until `stop` is set (checked at least every 200 ms). Then accepts no more, serves
    // the frames already sent and sends the replies still waiting, closing each connection
    // once it has nothing left in either direction, for at most `drainMs`.
    void Run(const std::atomic<bool>& stop, int64_t drainMs = 0);
    // Steady ms of the loop's last turn, for the health check.
    int64_t lastTurn() const { return m_lastTurn.load(std::memory_order_relaxed); }

private:
    struct Entry {
        bool listener = false;
        bool inbox = false;
        PortKind port = PortKind::Game;
    };
    // Replies made on other threads, handed to the loop through an eventfd. Shared with the
    // functions that post them, so a reply posted after the loop ended goes nowhere harmlessly.
    struct Inbox : Entry {
        struct Item {
            int fd;
            uint64_t serial;
            LoopWork work;
        };
        ~Inbox();
        void Post(Item item);
        int fd = -1;
        std::mutex mutex;
        std::vector<Item> items;
    };
    struct ListenEntry : Entry {
        Listener l;
    };
    struct Conn : Entry {
        int fd = -1;
        std::unique_ptr<NetSession> session;
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
        size_t outOff = 0;
        bool keyed = false;
        bool writing = false;
        bool closed = false;
        bool waiting = false;  // for replies made later; the next message waits too
        // The client closed its side with whole messages still waiting their turn: they are
        // handled (and the connection closed) once the replies they wait for have come.
        bool peerDone = false;
        uint64_t serial = 0;
        double tokens = 0;
        int64_t tokensAt = 0;  // steady ms
        int64_t lastActive = 0;
        int64_t acceptedAt = 0;
        int64_t frameStartedAt = 0;  // 0: no unfinished frame
        std::string address;
    };

    void Accept(ListenEntry& l);
    void OnReadable(Conn& c);
    void OnWritable(Conn& c);
    // Frames in p[0, n); returns bytes consumed, or -1 when the connection was closed.
    long Consume(Conn& c, uint8_t* p, size_t n);
    bool HandleFrame(Conn& c, uint8_t* body, int len);
    void Flush(Conn& c);
    void Close(Conn& c, const std::string& reason, bool quiet = false);
    void SweepIdle();
    void Reap();
    void Drain(int64_t drainMs);
    void Turn(epoll_event* events, int n);
    void TakeLater();
    // Encodes replies and checks what they leave unsent; false when the connection was closed.
    bool Send(Conn& c, std::vector<Tree>& replies, std::string why);
    // After the input changed: idle connections keep no buffer, and an unfinished frame's clock.
    bool KeepInput(Conn& c);

    int m_ep = -1;
    std::vector<std::unique_ptr<ListenEntry>> m_listeners;
    std::unordered_map<int, std::unique_ptr<Conn>> m_conns;
    std::vector<std::unique_ptr<Conn>> m_dead;
    NetLimits m_limits;
    std::atomic<int>* m_open;
    int m_maxConnections;
    AddressSlots* m_slots;
    int64_t m_lastSweep = 0;
    std::atomic<int64_t> m_lastTurn{0};
    std::vector<Tree> m_replies;
    std::shared_ptr<Inbox> m_inbox;
    uint64_t m_nextSerial = 0;
    std::vector<uint8_t> m_scratch;
};

// A listening TCP socket on host:port (0: any free port), non-blocking. Throws with the reason.
int ListenTcp(const std::string& host, int port, int backlog = 4096);
int BoundPort(int fd);
// Raises the open-file limit to the hard limit; returns the new soft limit.
long RaiseFileLimit();

}  // namespace catsrv
