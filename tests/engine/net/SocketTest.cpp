// Tests of engine/net/Socket.h on loopback: lookup, connect in progress, zero-wait polls,
// would-block and peer close.
#include "engine/net/Socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/RefusingPort.h"

namespace {

using namespace engine::net;

// Retries about once a millisecond, up to 3000 times, and returns as soon as the condition holds.
// The condition may do work of its own on each call, such as accepting a connection.
bool Within(const std::function<bool()>& done) {
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(SocketTest, LookupAcceptsAddressesAndRefusesBadInput) {
    auto ep = resolveHost("127.0.0.1", 7001);
    ASSERT_TRUE(ep);
    EXPECT_EQ(ep->text(), "127.0.0.1:7001");
    // An empty host and ports outside 1 to 65535 give no endpoint.
    EXPECT_FALSE(resolveHost("", 7001));
    EXPECT_FALSE(resolveHost("127.0.0.1", 0));
    EXPECT_FALSE(resolveHost("127.0.0.1", 65536));
}

TEST(SocketTest, ConnectSendReceiveAndPeerClose) {
    // Port 0 lets the system choose a free port, read back through port(), so runs do not collide.
    auto listener = TcpListener::listen("127.0.0.1", 0);
    ASSERT_TRUE(listener);
    EXPECT_EQ(listener->accept(), nullptr);  // nobody waiting: no wait either
    auto ep = resolveHost("127.0.0.1", listener->port());
    auto client = TcpSocket::open(ep->family, 4096, 4096);
    ASSERT_TRUE(client);
    SocketResult r = client->connect(*ep);
    // A connect that does not wait may finish at once or still be under way; both are fine here.
    EXPECT_TRUE(r.ok() || r.error == kInProgress || r.error == kWouldBlock) << r.message;
    std::unique_ptr<TcpSocket> server;
    ASSERT_TRUE(Within([&] {
        // Accepts only until a connection arrives, so later rounds keep it while waiting for the
        // client to become writable.
        if (!server) server = listener->accept();
        return server && client->pollWritable();
    }));
    EXPECT_FALSE(client->pollError());
    EXPECT_FALSE(client->pollReadable());
    uint8_t buf[16];
    EXPECT_EQ(client->receive(buf, sizeof buf).error, kWouldBlock);

    const uint8_t hello[] = {'h', 'i'};
    ASSERT_EQ(client->send(hello, 2).bytes, 2);
    ASSERT_TRUE(Within([&] { return server->pollReadable(); }));
    SocketResult got = server->receive(buf, sizeof buf);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.bytes, 2);

    // Destroying the server's socket closes the connection. The client sees this as readable with
    // a successful receive of 0 bytes, unlike kWouldBlock, which means nothing has arrived yet.
    server.reset();
    ASSERT_TRUE(Within([&] { return client->pollReadable(); }));
    got = client->receive(buf, sizeof buf);
    EXPECT_TRUE(got.ok());
    EXPECT_EQ(got.bytes, 0);
}

TEST(SocketTest, RefusedConnectShowsAsAnError) {
    const RefusingPort refusing;
    auto ep = resolveHost("127.0.0.1", refusing.port());
    auto client = TcpSocket::open(ep->family, 0, 0);
    SocketResult r = client->connect(*ep);
    ASSERT_FALSE(r.ok());
    // The refusal may come from connect itself or only later through pollError.
    if (r.error == kInProgress) {
        EXPECT_TRUE(Within([&] { return client->pollError(); }));
    } else {
        EXPECT_FALSE(r.message.empty());
    }
}

TEST(SocketTest, FullSendBufferWouldBlock) {
    auto listener = TcpListener::listen("127.0.0.1", 0);
    auto ep = resolveHost("127.0.0.1", listener->port());
    auto client = TcpSocket::open(ep->family, 4096, 4096);
    client->connect(*ep);
    // Has to outlive the loop below, since closing it would end the connection and give a
    // different error.
    std::unique_ptr<TcpSocket> server;
    ASSERT_TRUE(Within([&] {
        if (!server) server = listener->accept();
        return server && client->pollWritable();
    }));
    std::vector<uint8_t> block(65536, 1);
    SocketResult r;
    // Nobody reads, so the kernel's buffers fill up.
    for (int i = 0; i < 1000; ++i) {
        r = client->send(block.data(), block.size());
        if (!r.ok()) break;
    }
    EXPECT_EQ(r.error, kWouldBlock);
}

}  // namespace
