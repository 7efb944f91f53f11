// Hexadecimal digits, as keys, digests and colours are written in settings and content files,
// escapes in JSON text and URLs, and stray bytes in error texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// 0 to 15 for a hexadecimal digit of either case, -1 for any other character.
constexpr int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads exactly `size` bytes written as 2 * size digits; false for any other text (`out` is then
// partly written).
inline bool decodeHex(std::string_view text, uint8_t* out, size_t size) {
    if (text.size() != size * 2) return false;
    for (size_t i = 0; i < size; ++i) {
        const int hi = hexDigit(text[2 * i]), lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

// Digests and keys are written in lower case; URLs and error texts show escapes in upper case.
enum class HexCase { Lower, Upper };

// Appends the two digits of `byte`.
inline void appendHex(std::string& out, uint8_t byte, HexCase letters = HexCase::Lower) {
    const char* digits = letters == HexCase::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// The bytes as 2 * size lower-case digits.
inline std::string encodeHex(const uint8_t* bytes, size_t size) {
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) appendHex(out, bytes[i]);
    return out;
}

}  // namespace engine
