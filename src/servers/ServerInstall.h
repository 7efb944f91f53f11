// The one entry point of the server connections for the program. Call InstallServerLinks once,
// before the first GameManager::Create(): every game manager object made afterwards gets a
// launch and a game connection, and the economy's send hooks reach the game server.
//
// Boot order (what the start-up sequence does with it):
//   cats::servers::installServerLinks(config);   // once per process
//   GameManager::Create();                        // the update scene
//   cats::servers::StartLaunch();                 // the launch step begins
//   ... frames until cats::servers::launchFinished() (stored reply after 5 s or offline) ...
//   read GameData().m_bupdate / m_skip_update; cats::servers::reportLogin();
//   GameManager::Manager()->StartGame();          // enters the game server
#pragma once

#include <optional>
#include <string>

#include "src/platform/VemoStat.h"
#include "src/tables/GameData.h"

namespace cats::servers {

struct NetConfig {
    // The launch server; when unset, config/GameConfig.json (CATS_CONFIG_DIR honoured).
    std::optional<gameconfig> launch;
    // The statistics endpoint; when unset, config/StatConfig.json.
    std::optional<VemoStat::Endpoint> stat;
};

void installServerLinks(const NetConfig& config = {});
// Removes the factories and hooks again (a test's fresh start).
void uninstallServerLinks();

// The launch step of the live game manager object; false when it ran before or none lives.
bool StartLaunch();
bool launchFinished();
// The login event of this start.
void reportLogin();

}  // namespace cats::servers
