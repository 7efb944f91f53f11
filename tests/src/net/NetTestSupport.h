// Loopback helpers for the connection tests: a listening end on 127.0.0.1, pumping of the
// frame loop with short waits for the kernel to move bytes, and a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/net/Socket.h"
#include "engine/time/Clock.h"

namespace nettest {

// Runs `step` until `done` holds, waiting a millisecond between rounds; false after ~3 s.
inline bool Pump(const std::function<void()>& step, const std::function<bool()>& done,
                 int rounds = 3000) {
    for (int i = 0; i < rounds; ++i) {
        step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// The server end of raw byte tests.
struct RawServer {
    std::unique_ptr<engine::net::TcpListener> listener =
        engine::net::TcpListener::listen("127.0.0.1", 0);
    std::unique_ptr<engine::net::TcpSocket> peer;
    std::vector<uint8_t> received;

    int port() const { return listener->port(); }
    void step() {
        if (!peer) peer = listener->accept();
        if (!peer) return;
        uint8_t buf[65536];
        for (;;) {
            auto r = peer->receive(buf, sizeof buf);
            if (!r.ok() || r.bytes <= 0) break;
            received.insert(received.end(), buf, buf + r.bytes);
        }
    }
    void sendAll(const std::vector<uint8_t>& bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            auto r = peer->send(bytes.data() + at, bytes.size() - at);
            if (r.ok()) at += r.bytes;
        }
    }
};

// Installs a manual clock for the test's life.
struct ClockScope {
    engine::ManualClock clock;
    ClockScope() { engine::setClock(&clock); }
    ~ClockScope() { engine::setClock(nullptr); }
};

// A connected pair of real loopback sockets.
inline std::pair<std::unique_ptr<engine::net::TcpSocket>, std::unique_ptr<engine::net::TcpSocket>>
SocketPair() {
    auto listener = engine::net::TcpListener::listen("127.0.0.1", 0);
    auto ep = engine::net::resolveHost("127.0.0.1", listener->port());
    auto a = engine::net::TcpSocket::open(ep->family, 0, 0);
    a->connect(*ep);
    std::unique_ptr<engine::net::TcpSocket> b;
    Pump(
        [&] {
            if (!b) b = listener->accept();
        },
        [&] { return b && a->pollWritable(); });
    return {std::move(a), std::move(b)};
}

}  // namespace nettest
