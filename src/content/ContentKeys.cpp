/*
 * Reads the scramble keys from a JSON file, holds one set for the whole process and applies keys
 * by repeating XOR. Active loads the set on first need and then hands out the same object; a
 * failed load throws and stores nothing, so the next call tries again. Use replaces the values in
 * place, so references from Active see the new keys.
 */
#include "src/content/ContentKeys.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Hex.h"
#include "engine/json/Json.h"

namespace {

// N is the key length in bytes, so hexKey<2> wants 4 digits. A missing field, a non-string and bad
// digits all end in the same error.
template <size_t N>
std::array<uint8_t, N> hexKey(const nlohmann::json& doc, const char* field,
                              const std::string& file) {
    auto fail = [&] {
        return ContentKeysError("content keys: " + file + ": '" + field + "' must be " +
                                std::to_string(N * 2) + " hex digits");
    };
    auto it = doc.find(field);
    if (it == doc.end() || !it->is_string()) throw fail();
    std::array<uint8_t, N> out{};
    if (!engine::decodeHex(it->get_ref<const std::string&>(), out.data(), N)) throw fail();
    return out;
}

// A function-local static exists from the first call on, so use during another file's static
// initialisation works.
std::optional<ContentKeys>& chosen() {
    static std::optional<ContentKeys> keys;
    return keys;
}

}  // namespace

ContentKeys ContentKeys::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ContentKeysError("content keys: cannot read " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json doc;
    try {
        doc = engine::json::parsePlain(text.str());
    } catch (const std::exception& e) {
        throw ContentKeysError("content keys: " + file.string() + ": " + e.what());
    }
    if (!doc.is_object())
        throw ContentKeysError("content keys: " + file.string() + " is not a JSON object");
    ContentKeys keys;
    keys.magic = hexKey<2>(doc, "magic", file.string());
    keys.magic_base = hexKey<2>(doc, "magic_base", file.string());
    keys.table = hexKey<8>(doc, "table", file.string());
    return keys;
}

std::filesystem::path ContentKeys::ConfigPath() {
    const char* env = std::getenv("CATS_CONFIG_DIR");
    // A variable that is set but empty counts as unset.
    return std::filesystem::path(env && *env ? env : CATS_CONFIG_DIR) / "contentkeys.json";
}

const ContentKeys& ContentKeys::Active() {
    if (!chosen()) chosen() = Load(ConfigPath());
    return *chosen();
}

void ContentKeys::Use(const ContentKeys& keys) {
    chosen() = keys;
}

void xorWithKey(std::span<uint8_t> data, std::span<const uint8_t> key) {
    // Also keeps the modulo below from dividing by zero.
    if (key.empty()) return;
    // Key 0F F0 turns 41 42 43 into 4E B2 4C, and a second pass gives 41 42 43 again.
    for (size_t i = 0; i < data.size(); ++i) data[i] ^= key[i % key.size()];
}

std::vector<uint8_t> xorWithKey(std::vector<uint8_t> data, std::span<const uint8_t> key) {
    xorWithKey(std::span<uint8_t>(data), key);
    return data;
}
