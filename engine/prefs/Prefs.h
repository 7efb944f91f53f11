// The game's key-value store as one static facade over the default PrefsStore, which lives in
// the data folder as "prefs.db" and opens on first use. Changes stay in memory until save().
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/prefs/PrefsStore.h"

namespace engine {

class Prefs {
public:
    static std::string getString(std::string_view key, std::string_view defaultValue = {});
    static int32_t getInt(std::string_view key, int32_t defaultValue = 0);
    static float getFloat(std::string_view key, float defaultValue = 0.0f);
    static void setString(std::string_view key, std::string_view value);
    static void setInt(std::string_view key, int32_t value);
    static void setFloat(std::string_view key, float value);
    static bool hasKey(std::string_view key);
    static void deleteKey(std::string_view key);
    static void deleteAll();
    static bool save();

    // The default store, opened on first use.
    static PrefsStore& store();
    // Saves and closes the current store and serves from `file` instead.
    static void open(const std::filesystem::path& file);
    // Saves and closes; the next use opens the default file again.
    static void close();
    static std::filesystem::path defaultFile();
};

}  // namespace engine
