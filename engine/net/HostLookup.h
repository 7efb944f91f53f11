// Host name lookup that never holds up the frame. A lookup goes to one resolver thread of the
// facility and its answer is fetched by polling; address texts ("127.0.0.1", "::1") are answered
// at once without the thread.
//
//   auto lookup = engine::net::HostLookup::start("game.example", 7001);
//   ... each frame: if (lookup->done()) use lookup->result();
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/net/Socket.h"

namespace engine::net {

class HostLookup {
public:
    // Nothing is looked up for an empty name or a port outside 1..65535: such a lookup is done
    // at once with no result.
    static std::shared_ptr<HostLookup> start(const std::string& host, int port);

    bool done() const;
    // The first address found; nothing while not done or when the host is unknown.
    std::optional<Endpoint> result() const;
    // Forgets the answer; the resolver still finishes the call but drops what it finds.
    void cancel();

    // The function the resolver thread calls (resolveHost unless a test installs another);
    // nullptr restores it.
    using Resolver = std::function<std::optional<Endpoint>(const std::string& host, int port)>;
    static void setResolver(Resolver resolver);

    struct State;
    explicit HostLookup(std::shared_ptr<State> state) : state_(std::move(state)) {}
    ~HostLookup();

private:
    std::shared_ptr<State> state_;
};

}  // namespace engine::net
