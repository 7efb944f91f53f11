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
    virtual void Tick() = 0;
    virtual bool IsInGame() const = 0;
    virtual void Connect(const std::string& ip, int32_t port) = 0;
    virtual void Disconnect() = 0;
};

class ILaunchConnection {
public:
    virtual ~ILaunchConnection() = default;
    virtual void Tick() = 0;
    virtual void Disconnect() = 0;
    // An error report; dropped by the connection while the launch step is unfinished.
    virtual void SendException(const std::string& name, const std::string& stack) = 0;
};

struct ServerLinks {
    std::function<std::unique_ptr<IGameConnection>()> makeGameConnection;
    std::function<std::unique_ptr<ILaunchConnection>()> makeLaunchConnection;

    static ServerLinks& instance();
};
