#include "src/tables/GameData.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log/Log.h"

void GameData::loadconfig(const SettingReader& setting, const ResourceReader& resource) {
    if (!m_gconfig) {
        // Shipped with the application, so a failure here is a broken build: say so loudly
        // and leave the address unset rather than guess one.
        if (auto text = resource("GameConfig")) {
            try {
                m_gconfig = engine::json::deserialize<gameconfig>(*text);
            } catch (const std::exception& e) {
                engine::Log::errorf("GameConfig unreadable: {}", e.what());
            }
        } else {
            engine::Log::error("GameConfig resource missing");
        }
    }
    if (!m_ver_info) {
        const std::string stored = setting ? setting("verInfo") : std::string();
        if (!stored.empty()) {
            try {
                m_ver_info = engine::json::parse(stored);
            } catch (const std::exception& e) {
                engine::Log::warningf("stored verInfo ignored: {}", e.what());
            }
        }
    }
}

std::optional<std::string> GameData::readBuiltinResource(std::string_view name) {
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '.') return std::nullopt;
    }
    // The same folder as the network keys: CATS_CONFIG_DIR in the environment, else the build's.
    const char* env = std::getenv("CATS_CONFIG_DIR");
    const std::filesystem::path dir = env && *env ? env : CATS_CONFIG_DIR;
    std::ifstream in(dir / (std::string(name) + ".json"), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return std::move(buffer).str();
}
