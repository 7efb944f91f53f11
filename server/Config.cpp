/*
 * Fills a ServerConfig from JSON files and works out where the files and the data folder lie when
 * nobody names them. Both readers go through ReadJson, which hands back a JSON object or throws a
 * SetupError naming the path. Values go straight into the caller's struct, so a field whose key is
 * absent keeps what it held, and when two files set the same field the one read last wins. A throw
 * part way through ReadConfigFile leaves the settings already taken in place.
 */
#include "server/Config.h"
#include "server/Errors.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/json/Json.h"

#ifndef CATS_CONFIG_DIR
// The fallback when the build names no folder; being relative, it is looked up from the working
// directory.
#define CATS_CONFIG_DIR "config"
#endif

namespace catsrv {

namespace {

// Callers may use contains(), [] and items() on the result without checking its kind first.
nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SetupError("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json doc;
    try {
        // The parser sees only the text, so its errors are caught and thrown again with the path
        // in front.
        doc = engine::json::parsePlain(text.str());
    } catch (const std::exception& e) {
        throw SetupError(path + ": " + e.what());
    }
    // An array or a bare number is valid JSON too, but it has no named settings to look up.
    if (!doc.is_object()) throw SetupError(path + " is not a JSON object");
    return doc;
}

// Converts by nlohmann's rules: 1.5 for an int field is taken as 1, while text for a number throws
// and leaves `out` as it was. Ranges are not checked here.
template <typename T>
void Take(const nlohmann::json& v, const std::string& key, const std::string& path, T& out) {
    try {
        out = v.get<T>();
    } catch (const std::exception&) {
        throw SetupError(path + ": \"" + key + "\" has the wrong type");
    }
}

}  // namespace

// The environment variable wins over the built-in folder, and an empty one counts as unset. With
// CATS_CONFIG_DIR=/etc/cats the result is /etc/cats/GameConfig.json.
std::string DefaultGameConfigPath() {
    const char* env = std::getenv("CATS_CONFIG_DIR");
    std::string dir = env && *env ? env : CATS_CONFIG_DIR;
    return dir + "/GameConfig.json";
}

// Follows the same folder rule as DefaultGameConfigPath, so one variable moves both files; a
// change to the rule belongs in both.
std::string DefaultContentKeysPath() {
    const char* env = std::getenv("CATS_CONFIG_DIR");
    std::string dir = env && *env ? env : CATS_CONFIG_DIR;
    return dir + "/contentkeys.json";
}

// XDG_DATA_HOME comes first, then HOME: with only HOME=/home/op set, the result is
// /home/op/.local/share/catserver. An empty variable is passed over like a missing one.
std::string DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/catserver";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::string(h) + "/.local/share/catserver";
    // With neither variable set, the folder is relative to the working directory.
    return "catserver-data";
}

// Stores the port only; "ip" must be present as text, but `config.host` is not touched.
void ReadGameConfig(const std::string& path, ServerConfig& config) {
    nlohmann::json doc = ReadJson(path);
    // Each contains() comes before its [], because [] on a non-const object would add a missing
    // key as null.
    if (!doc.contains("ip") || !doc["ip"].is_string() || !doc.contains("port") ||
        !doc["port"].is_number_integer())
        throw SetupError(path + ": needs \"ip\" (text) and \"port\" (integer)");
    config.launchPort = doc["port"].get<int>();
}

// Walks the keys of the file rather than a list of known ones, which is how an unknown key comes
// to light. "admin_port" also sets adminPortSet, even when it repeats the default number.
void ReadConfigFile(const std::string& path, ServerConfig& c) {
    nlohmann::json doc = ReadJson(path);
    for (auto& [key, v] : doc.items()) {
        // Room for a note in the file: its value may be of any type and is not looked at.
        if (key == "about") continue;
        if (key == "host")
            Take(v, key, path, c.host);
        else if (key == "launch_port")
            Take(v, key, path, c.launchPort);
        else if (key == "game_port")
            Take(v, key, path, c.gamePort);
        else if (key == "stat_port")
            Take(v, key, path, c.statPort);
        else if (key == "content_port")
            Take(v, key, path, c.contentPort);
        else if (key == "public_host")
            Take(v, key, path, c.publicHost);
        else if (key == "min_client_version")
            Take(v, key, path, c.minClientVersion);
        else if (key == "app_url")
            Take(v, key, path, c.appUrl);
        else if (key == "content_url")
            Take(v, key, path, c.contentUrl);
        else if (key == "content_version")
            Take(v, key, path, c.contentVersion);
        else if (key == "cdn_dir")
            Take(v, key, path, c.cdnDir);
        else if (key == "content_keys")
            Take(v, key, path, c.contentKeysFile);
        else if (key == "review_url")
            Take(v, key, path, c.reviewUrl);
        else if (key == "review_level")
            Take(v, key, path, c.reviewLevel);
        else if (key == "update")
            Take(v, key, path, c.update);
        else if (key == "conf") {
            // Take cannot check this one, as the field is a string while the setting must be an
            // object.
            if (!v.is_object()) throw SetupError(path + ": \"conf\" must be an object");
            // Kept as compact JSON text, so {"a": 1} is stored as {"a":1}.
            c.confJson = v.dump();
        } else if (key == "offline_cap_seconds")
            Take(v, key, path, c.offlineCapSeconds);
        else if (key == "free_spins_per_day")
            Take(v, key, path, c.freeSpinsPerDay);
        else if (key == "rank_list_size")
            Take(v, key, path, c.rankListSize);
        else if (key == "mail_list_size")
            Take(v, key, path, c.mailListSize);
        else if (key == "db")
            Take(v, key, path, c.db);
        else if (key == "data_dir")
            Take(v, key, path, c.dataDir);
        else if (key == "threads")
            Take(v, key, path, c.threads);
        else if (key == "idle_timeout_seconds")
            Take(v, key, path, c.idleTimeoutSeconds);
        else if (key == "max_connections")
            Take(v, key, path, c.maxConnections);
        else if (key == "messages_per_second")
            Take(v, key, path, c.messagesPerSecond);
        else if (key == "messages_burst")
            Take(v, key, path, c.messagesBurst);
        else if (key == "admin_host")
            Take(v, key, path, c.adminHost);
        else if (key == "admin_port")
            Take(v, key, path, c.adminPort), c.adminPortSet = true;
        else if (key == "stop_timeout_seconds")
            Take(v, key, path, c.stopTimeoutSeconds);
        else if (key == "max_connections_per_address")
            Take(v, key, path, c.maxConnectionsPerAddress);
        else if (key == "first_frame_seconds")
            Take(v, key, path, c.firstFrameSeconds);
        else if (key == "frame_seconds")
            Take(v, key, path, c.frameSeconds);
        else if (key == "version_replies_per_minute")
            Take(v, key, path, c.versionRepliesPerMinute);
        else if (key == "new_accounts_per_hour")
            Take(v, key, path, c.newAccountsPerHour);
        else if (key == "stat_events_per_minute")
            Take(v, key, path, c.statEventsPerMinute);
        else if (key == "http_request_seconds")
            Take(v, key, path, c.httpRequestSeconds);
        else if (key == "http_reply_seconds")
            Take(v, key, path, c.httpReplySeconds);
        else if (key == "http_max_header_bytes")
            Take(v, key, path, c.httpMaxHeaderBytes);
        else if (key == "http_max_headers")
            Take(v, key, path, c.httpMaxHeaders);
        else if (key == "http_max_body_bytes")
            Take(v, key, path, c.httpMaxBodyBytes);
        else if (key == "http_workers")
            Take(v, key, path, c.httpWorkers);
        else
            throw SetupError(path + ": unknown setting \"" + key + "\"");
    }
}

}  // namespace catsrv
