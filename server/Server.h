// One catserver process: the launch server, the game server (one epoll loop per thread,
// each with its own storage connection) and the statistics endpoint.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Result.h"
#include "server/Clock.h"
#include "server/Config.h"
#include "server/Launch.h"
#include "server/Records.h"

namespace catsrv {

class ContentServer;
class AdminServer;
class SaveWriter;

class CatServer {
public:
    // `storeAddress`: a SQLite file path or a postgresql:// URL.
    CatServer(ServerConfig config, GameLimits limits, std::string storeAddress);
    ~CatServer();
    CatServer(const CatServer&) = delete;
    CatServer& operator=(const CatServer&) = delete;

    // Binds every port (0 picks a free one) and starts the threads; throws with the reason.
    void Start();
    void Stop();

    int launchPort() const { return m_launchPort; }
    int gamePort() const { return m_gamePort; }
    int statPort() const { return m_statPort; }
    int contentPort() const { return m_contentPort; }  // 0: no content server
    int adminPort() const { return m_adminPort; }      // 0: no console
    const std::string& adminTokenPath() const { return m_adminTokenPath; }
    // Storage answers and every event loop turned within the last 2 s; else why not.
    engine::Status Health();
    int openConnections() const { return m_open.load(); }
    ServerClock& clock() { return m_clock; }
    const ServerConfig& config() const { return m_config; }

private:
    void StartContent();
    void StartAdmin();
    void AddOperatorRoutes();
    struct Worker;
    ServerConfig m_config;
    GameLimits m_limits;
    std::string m_storeAddress;
    ServerClock m_clock;
    KeyRegistry m_keys;
    // Shared by every thread: connections per address on the launch and game ports, and the
    // per-address rates of version replies and new accounts.
    AddressSlots m_slots;
    AddressRate m_versionRate, m_accountRate;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_open{0};
    int m_launchFd = -1, m_gameFd = -1;
    int m_launchPort = 0, m_gamePort = 0, m_statPort = 0;
    std::unique_ptr<SaveWriter> m_saves;  // before the loops that hand it saves
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<std::thread> m_threads;
    struct Stat;
    std::unique_ptr<Stat> m_stat;
    std::unique_ptr<ContentServer> m_content;
    int m_contentPort = 0;
    std::unique_ptr<AdminServer> m_admin;
    int m_adminPort = 0;
    std::string m_adminTokenPath;
    bool m_started = false;
};

}  // namespace catsrv
