// The HTTP side of catserver (statistics and content): cpp-httplib's routing and replies, on
// connections read by our own loop. A request is read whole (head and body, within size limits
// and one deadline) before a worker thread sees it, so clients that send slowly or send too
// much hold no worker and cannot starve the others; each connection serves one request.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/Limits.h"

namespace catsrv {

class HttpServer : public httplib::Server {
public:
    HttpServer(std::string what, HttpLimits limits);
    ~HttpServer() override;

    // Binds host:port (0: a free port) with a full listen backlog; returns the port. Throws.
    int Bind(const std::string& host, int port);
    // Starts the reading loop and the workers.
    void Run();
    void Halt();

private:
    struct Conn;
    void Loop();
    void Work();
    void OnReadable(Conn& c);
    // Whether the buffered bytes hold a whole request; answers and closes a refused one.
    bool Complete(Conn& c);
    void Refuse(Conn& c, Refusal why, int status, const char* text);
    void Drop(Conn& c);
    void Answer(std::unique_ptr<Conn> c);

    std::string m_what;
    HttpLimits m_limits;
    int m_listen = -1;
    int m_ep = -1;
    int m_wake = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_open{0};
    AddressSlots m_slots;
    std::thread m_loop;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::unique_ptr<Conn>> m_queue;
};

}  // namespace catsrv
