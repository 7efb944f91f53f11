#include "src/player/JsonHelper.h"

#include "engine/prefs/Prefs.h"

void JsonHelper::StoreText(std::string_view key, const std::string& text) {
    engine::Prefs::setString(key, text);
}

std::string JsonHelper::LoadText(std::string_view key) {
    return engine::Prefs::getString(key, "");
}

void JsonHelper::Delete(std::string_view key) {
    engine::Prefs::deleteKey(key);
}
