/*
 * Connects the record templates in the header to the engine's key-value store and limits repeated
 * repair messages.
 */
#include "src/player/JsonHelper.h"

#include <set>
#include <utility>

#include "engine/prefs/Prefs.h"

void JsonHelper::reportSalvaged(std::string_view key, const std::string& problem) {
    static std::set<std::pair<std::string, std::string>> told;
    // The insert succeeds only for a new pair of key and problem, so repeats stay silent.
    if (told.emplace(std::string(key), problem).second) {
        engine::Log::errorf("JsonHelper.Save {}: {}", key, problem);
    }
}

void JsonHelper::storeText(std::string_view key, const std::string& text) {
    engine::Prefs::setString(key, text);
}

std::string JsonHelper::loadText(std::string_view key) {
    return engine::Prefs::getString(key, "");
}

void JsonHelper::Delete(std::string_view key) {
    engine::Prefs::deleteKey(key);
}
