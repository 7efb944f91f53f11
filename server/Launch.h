// The launch server: the version check hands out the game server's address and a fresh pair
// of scramble keys, and error reports are stored, a few per connection.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "server/Clock.h"
#include "server/Config.h"
#include "server/Limits.h"
#include "server/Store.h"
#include "server/Wire.h"

namespace catsrv {

class SaveWriter;

enum LaunchMsg : int { VERSION = 1, LOG = 2 };

struct KeyBytes {
    std::array<uint8_t, 16> sa1{};  // client to server
    std::array<uint8_t, 16> sa2{};  // server to client
};

// Key pairs handed out by the version check, shared by every thread of the process. A miss
// falls back to the database, where other processes and earlier runs put theirs.
class KeyRegistry {
public:
    void Add(const KeyBytes& k);
    // Most recent first, those whose first client-to-server byte is `first`.
    std::vector<KeyBytes> Candidates(uint8_t first);

private:
    std::mutex m_mutex;
    std::array<std::deque<KeyBytes>, 256> m_byFirst;
};

KeyPair ToHexPair(const KeyBytes& k);
std::optional<KeyBytes> FromHexPair(const KeyPair& p);

struct LaunchSession {
    std::string peer;
    int versions = 0;
    double logTokens = 3;
    int64_t lastLogAt = 0;
    int dropped = 0;
    // As GameSession::defer: set by the network side while a message is handled.
    std::function<LaterReplies()> defer;
};

class LaunchRules {
public:
    // `versionRate` (shared by the server's threads; null: none) limits version replies per
    // client address. With `saves`, key pairs and reports are stored by that writer and a
    // version reply goes once its pair is on disk (where other processes look for it).
    LaunchRules(Store& store, KeyRegistry& keys, const ServerConfig& config, ServerClock& clock,
                AddressRate* versionRate = nullptr, SaveWriter* saves = nullptr);
    // Fails with why the connection must go.
    engine::Status Handle(LaunchSession& s, JsonData& msg, std::vector<Tree>& out);

    // -1 when a is older than b, 0 when equal, 1 when newer; dotted whole numbers.
    static int CompareVersions(std::string_view a, std::string_view b);

private:
    Store& m_store;
    KeyRegistry& m_keys;
    const ServerConfig& m_config;
    ServerClock& m_clock;
    AddressRate* m_versionRate;
    SaveWriter* m_saves;
};

}  // namespace catsrv
