// Player records in the key-value store, one JSON text per record under a fixed key.
//
// The derived record is rebuilt every run and must never come back from the store, so its key is
// refused both ways. A field that cannot be written is repaired (U+FFFD for text that is not
// UTF-8) or left out, and the rest of the record is stored. A stored text that cannot be read
// gives nothing (the text is kept under "<key>.unreadable"), and the accessor starts a fresh
// record.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/Serializer.h"
#include "engine/log/Log.h"

namespace CacheKey {
inline constexpr std::string_view PlayerData = "PlayerData";
inline constexpr std::string_view PlayerInfoData = "PlayerInfoData";
inline constexpr std::string_view SignInListData = "SignInListData";
inline constexpr std::string_view MissionAndAchievement = "MissionAndAchievement";
inline constexpr std::string_view Shop = "Shop";
inline constexpr std::string_view PlayerMapInfo = "PlayerMapInfo";
inline constexpr std::string_view OfflineProfitInfo = "OfflineProfitInfo";
}  // namespace CacheKey

class JsonHelper {
public:
    template <class T>
    static void Save(std::string_view key, const T& record) {
        if (key == CacheKey::PlayerInfoData) return;
        // One bad field (text from outside that is not UTF-8, a number that overflowed) must not
        // stop the whole record from being stored from then on: it is repaired or left out.
        std::string text;
        std::vector<std::string> problems;
        try {
            text = engine::json::serializeSalvaging(record, problems);
        } catch (const std::exception& e) {
            engine::Log::errorf("JsonHelper.Save {}: {}", key, e.what());
            return;
        }
        for (const std::string& p : problems) reportSalvaged(key, p);
        storeText(key, text);
    }

    template <class T>
    static std::optional<T> Read(std::string_view key) {
        if (key == CacheKey::PlayerInfoData) return std::nullopt;
        const std::string text = loadText(key);
        if (text.empty()) return std::nullopt;
        try {
            return engine::json::deserialize<T>(text);
        } catch (const std::exception& e) {
            // The caller starts a fresh record and its next store replaces this text; keep it
            // aside so that a damaged record can still be looked at and mended.
            const std::string aside = unreadableKey(key);
            storeText(aside, text);
            engine::Log::errorf("JsonHelper.Read {}: {} (the text is kept under \"{}\")", key,
                                e.what(), aside);
            return std::nullopt;
        }
    }

    static void Delete(std::string_view key);
    // Where Read keeps a stored text it could not read.
    static std::string unreadableKey(std::string_view key) {
        return std::string(key) + ".unreadable";
    }

private:
    // Logs what a save had to change, once per record and kind of change: the same record is
    // saved again and again while the bad field stays in memory.
    static void reportSalvaged(std::string_view key, const std::string& problem);
    static void storeText(std::string_view key, const std::string& text);
    static std::string loadText(std::string_view key);
};
