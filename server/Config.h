// Everything catserver is told: deployment files, --config JSON and the command line.
#pragma once

#include <cstdint>
#include <string>

namespace catsrv {

struct ServerConfig {
    // Where everything listens; the launch address comes from the client's GameConfig.json.
    std::string host = "127.0.0.1";
    int launchPort = 27100;
    int gamePort = 27101;
    int statPort = 27102;
    int contentPort = 27103;  // reserved for the content server
    // The game server address the version reply hands out (defaults to host:gamePort).
    std::string publicHost;

    // Version check.
    std::string minClientVersion = "0.0.0";
    std::string appUrl = "http://127.0.0.1/cats/app";
    std::string contentUrl = "http://127.0.0.1:27103/";
    int contentVersion = 1;
    std::string reviewUrl = "http://127.0.0.1/cats/review";
    int reviewLevel = 5;
    int update = 0;               // 0: clients skip the content check
    std::string confJson = "{}";  // free-form "conf" object of the reply

    // Game rules; negative means "take the design table's value".
    int64_t offlineCapSeconds = -1;
    int freeSpinsPerDay = -1;
    int rankListSize = 50;
    int mailListSize = 100;

    // Storage: a postgresql:// URL, or empty for SQLite in dataDir.
    std::string db;
    std::string dataDir;

    // Networking.
    int threads = 1;
    int idleTimeoutSeconds = 600;
    int maxConnections = 20000;
    double messagesPerSecond = 50;  // per connection, with a burst of messagesBurst
    double messagesBurst = 200;
    // What one client may take: connections per address (the launch and game ports together;
    // each HTTP port the same again), seconds to the first frame and for any one frame.
    int maxConnectionsPerAddress = 256;
    int firstFrameSeconds = 10;
    int frameSeconds = 30;
    // Per address, each as a steady rate whose whole amount may come at once.
    double versionRepliesPerMinute = 30;
    double newAccountsPerHour = 20;
    double statEventsPerMinute = 120;
    // The statistics and content ports: a request (head and body) must arrive whole within
    // httpRequestSeconds and its reply be taken within httpReplySeconds.
    int httpRequestSeconds = 10;
    int httpReplySeconds = 120;
    int httpMaxHeaderBytes = 8192;
    int httpMaxHeaders = 64;
    int httpMaxBodyBytes = 65536;
    int httpWorkers = 8;

    // The operator's console: loopback unless told otherwise; a negative port turns it off.
    std::string adminHost = "127.0.0.1";
    int adminPort = 27104;
    bool adminPortSet = false;  // named in the settings: a busy port is then an error
    // SIGTERM: how long the replies and frames in flight may take before the process goes.
    int stopTimeoutSeconds = 10;

    // Test hooks: a fixed offset of the server clock, or a file holding one (re-read when it
    // changes), so tests can move the server's day.
    int64_t clockOffsetSeconds = 0;
    std::string clockFile;
    std::string portFile;
    std::string contentDir;  // design tables folder; empty: the built-in content
    // The content server's folder (packages and the manifest "ab"); empty: no content server.
    std::string cdnDir;
    // The folder is the build's default, not asked for: a busy content port only warns.
    bool cdnOptional = false;
    std::string contentKeysFile;  // empty: <config dir>/contentkeys.json

    std::string GameAddressHost() const { return publicHost.empty() ? host : publicHost; }
};

// Launch host and port from GameConfig.json ({"ip": ..., "port": ...}). Throws with the path.
void ReadGameConfig(const std::string& path, ServerConfig& config);
// Keys of a --config JSON file; unknown keys are an error so a typo is not silently ignored.
void ReadConfigFile(const std::string& path, ServerConfig& config);
std::string DefaultGameConfigPath();
std::string DefaultDataDir();
std::string DefaultContentKeysPath();

}  // namespace catsrv
