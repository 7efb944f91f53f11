// A blocking client on the shared codec, for tests, the hostile-client program and the load
// bench: it speaks to catserver exactly as the game does (client side of the scrambler).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/Wire.h"
#include "src/net/NetSpecial.h"

namespace catsrv {

struct VersionKeys {
    std::array<uint8_t, 16> sa1{}, sa2{};
    std::string ip;
    int port = 0;
};

class WireClient {
public:
    WireClient() = default;
    ~WireClient();
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool Connect(const std::string& host, int port, int timeoutMs = 2000);
    void Close();
    bool connected() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    void UseKeys(const VersionKeys& k) {
        m_crypto.change_earr(k.sa1);
        m_crypto.change_darr(k.sa2);
    }
    bool Send(const JsonData& msg);
    bool SendRaw(const std::vector<uint8_t>& bytes);
    // The next message, or null on timeout or when the server closed the connection.
    Tree Receive(int timeoutMs = 2000);
    // Sends and waits for the message with `replyId`; pushes before it go to `pushes`.
    Tree Call(const JsonData& msg, int replyId, std::vector<Tree>* pushes = nullptr,
              int timeoutMs = 3000);
    // True when the server closes the connection within the time.
    bool WaitClosed(int timeoutMs = 2000);

    // Version request on the launch server; the keys and game address of the reply.
    static std::optional<VersionKeys> Version(const std::string& host, int launchPort,
                                              const std::string& ver = "9.9.9");

private:
    int m_fd = -1;
    NetSpecial m_crypto{NetSide::Client};
    std::vector<uint8_t> m_in;
};

// An enter request as the game builds it.
Tree EnterRequest(const std::string& acc, bool baseinfo = false, bool taskinfo = false,
                  bool playinfo = false);
// A valid player record with `gold` and the given cats (cat ids, placed in cells 0, 1, ...).
Tree SampleAllInfo(const std::string& gold, const std::vector<int>& cats, int64_t diamond = 5);

}  // namespace catsrv
