// The two server connections as GameManager drives them. The server-connection code implements
// these and installs factories; until it does, GameManager runs without connections (not in
// game: the play counter stands still and nothing is sent).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IGameConnection {
public:
    virtual ~IGameConnection() = default;
    // First-entry retries, socket polling, frame dispatch.
    virtual void tick() = 0;
    virtual bool inGame() const = 0;
    virtual void connectGame(const std::string& host, int32_t port) = 0;
    virtual void disconnect() = 0;
};

class ILaunchConnection {
public:
    virtual ~ILaunchConnection() = default;
    virtual void tick() = 0;
    virtual void disconnect() = 0;
    // An error report; dropped by the connection while the launch step is unfinished.
    virtual void sendException(const std::string& name, const std::string& stack) = 0;
};

struct ServerLinks {
    std::function<std::unique_ptr<IGameConnection>()> makeGameConnection;
    std::function<std::unique_ptr<ILaunchConnection>()> makeLaunchConnection;

    static ServerLinks& instance();
};
