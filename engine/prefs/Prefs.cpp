/*
 * Forwards static calls to one shared PrefsStore held by current(). store() creates it on the
 * default file when none is open, so any read or write may open a file, and a use after close()
 * opens the default one again. References obtained from store() end with the next open() or
 * close().
 */
#include "engine/prefs/Prefs.h"

#include <memory>

#include "engine/device/Device.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

// Destroyed at exit, which saves what is still pending.
std::unique_ptr<PrefsStore>& current() {
    // Touch the log first so it is destroyed after the store: that last save may log.
    static const bool logReady = (Log::unsubscribe(0), true);
    static std::unique_ptr<PrefsStore> store;
    (void)logReady;
    return store;
}

}  // namespace

std::filesystem::path Prefs::defaultFile() {
    return Device::dataFolder() / "prefs.db";
}

PrefsStore& Prefs::store() {
    auto& s = current();
    if (!s) s = std::make_unique<PrefsStore>(defaultFile());
    return *s;
}

void Prefs::open(const std::filesystem::path& file) {
    // The old store must save and close before the new one is built: a store loads its values on
    // construction, so reopening the same file would otherwise miss the pending changes.
    current().reset();
    current() = std::make_unique<PrefsStore>(file);
}

void Prefs::close() {
    current().reset();
}

std::string Prefs::getString(std::string_view key, std::string_view defaultValue) {
    return store().getString(key, defaultValue);
}
int32_t Prefs::getInt(std::string_view key, int32_t defaultValue) {
    return store().getInt(key, defaultValue);
}
float Prefs::getFloat(std::string_view key, float defaultValue) {
    return store().getFloat(key, defaultValue);
}
void Prefs::setString(std::string_view key, std::string_view value) {
    store().setString(key, value);
}
void Prefs::setInt(std::string_view key, int32_t value) {
    store().setInt(key, value);
}
void Prefs::setFloat(std::string_view key, float value) {
    store().setFloat(key, value);
}
bool Prefs::hasKey(std::string_view key) {
    return store().hasKey(key);
}
void Prefs::deleteKey(std::string_view key) {
    store().deleteKey(key);
}
void Prefs::deleteAll() {
    store().deleteAll();
}
bool Prefs::save() {
    return store().save();
}

}  // namespace engine
