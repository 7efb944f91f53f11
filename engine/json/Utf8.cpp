#include "engine/json/Utf8.h"

#include <cstdint>
#include <cstring>

namespace engine::json {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How far the sequence at s[i] goes while it could still be well formed: its full length when
// it is, else the length of the ill-formed part to replace (at least 1).
size_t scan(std::string_view s, size_t i, bool& valid) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
    valid = false;
    if (n == 0) return 1;
    // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
    unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    size_t k = 1;
    for (; k < n && i + k < s.size(); ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (b < lo || b > hi) break;
        lo = 0x80;
        hi = 0xBF;
    }
    valid = k == n;
    return k;
}

bool asciiBlock(std::string_view s, size_t i) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

}  // namespace

size_t utf8SequenceLength(std::string_view s, size_t i) {
    bool valid = false;
    const size_t n = scan(s, i, valid);
    return valid ? n : 0;
}

char32_t nextCodePoint(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    bool valid = false;
    const size_t n = scan(s, i, valid);
    if (!valid) {
        i += n;
        return 0xFFFD;
    }
    // The lead byte keeps 5, 4 or 3 bits for sequences of 2, 3 or 4 bytes.
    char32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    return cp;
}

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        if (i + 8 <= s.size() && asciiBlock(s, i)) {
            i += 8;
        } else if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
        } else {
            bool valid = false;
            i += scan(s, i, valid);
            if (!valid) return false;
        }
    }
    return true;
}

void appendRepairedUtf8(std::string& out, std::string_view s) {
    size_t i = 0;
    size_t clean = 0;  // start of the valid run not yet copied
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        bool valid = false;
        const size_t n = scan(s, i, valid);
        if (!valid) {
            out.append(s.substr(clean, i - clean));
            out.append(kReplacement);
            clean = i + n;
        }
        i += n;
    }
    out.append(s.substr(clean));
}

std::string repairUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    appendRepairedUtf8(out, s);
    return out;
}

size_t utf8Length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) {
        const size_t len = utf8SequenceLength(s, i);
        i += len ? len : 1;
    }
    return n;
}

}  // namespace engine::json
