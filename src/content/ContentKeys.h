// The content scramble keys: two 2-byte keys for the manifest and version files and the 8-byte
// key of the design tables. They are deployment settings shared by the client, catpack and the
// content server, read from <config dir>/contentkeys.json (CATS_CONFIG_DIR overrides the
// build's folder).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

struct ContentKeysError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ContentKeys {
    std::array<uint8_t, 2> magic{};       // non-base key
    std::array<uint8_t, 2> magic_base{};  // base key
    std::array<uint8_t, 8> table{};

    // Throws ContentKeysError naming the file and the field.
    static ContentKeys Load(const std::filesystem::path& file);
    static std::filesystem::path ConfigPath();
    // Read from ConfigPath() on first use unless Use() gave others.
    static const ContentKeys& Active();
    static void Use(const ContentKeys& keys);
};

// Byte i combined by XOR with key byte (i mod key length): the same call scrambles and restores.
void xorWithKey(std::span<uint8_t> data, std::span<const uint8_t> key);
std::vector<uint8_t> xorWithKey(std::vector<uint8_t> data, std::span<const uint8_t> key);
