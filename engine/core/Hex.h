// Hexadecimal digits, as keys, digests and colours are written in settings and content files.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace engine
