// What the launch server told us (addresses, keys, download and review links) and the built-in
// launch server address. One instance, owned by the game manager.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/Serializer.h"

// The launch server address from the built-in "GameConfig" resource.
struct gameconfig {
    std::string ip;
    int32_t port = 0;
};
ENGINE_JSON_FIELDS(gameconfig, ip, port)

class GameData {
public:
    std::vector<uint8_t> m_game_earr;
    std::vector<uint8_t> m_game_darr;
    std::string m_gameip;
    int32_t m_gameport = 0;
    std::string m_downloadurl;
    int32_t m_downloadversion = 0;
    bool m_bupdate = false;
    std::string m_updateurl;
    std::string m_reviewurl;
    int32_t m_reviewlv = 0;
    engine::json::Document m_conf;
    std::string m_account;
    std::optional<gameconfig> m_gconfig;
    std::optional<engine::json::Document> m_ver_info;
    bool m_skip_update = false;

    // A stored setting by key ("" when absent); the game passes its settings store.
    using SettingReader = std::function<std::string(std::string_view key)>;
    // A built-in text resource by name; nothing when it is missing.
    using ResourceReader = std::function<std::optional<std::string>(std::string_view name)>;

    // Fills m_gconfig from "GameConfig" and m_ver_info from the stored "verInfo", each only
    // when not set yet. A stored reply that does not parse is ignored.
    void loadconfig(const SettingReader& setting,
                    const ResourceReader& resource = readBuiltinResource);

    // <config folder>/<name>.json, the deployment settings shipped with the application; the
    // folder is CATS_CONFIG_DIR from the environment when set, else the one of the build.
    static std::optional<std::string> readBuiltinResource(std::string_view name);
};
