// UTF-8 checks, decoding and repair for text that comes from outside (the network, stored files,
// typed input): a record must never hold bytes that its JSON writer refuses, and a text draws
// the characters its repair would keep. The one reader of UTF-8 for the engine, the game and
// the server.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::json {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when there is none (overlong forms,
// surrogates and code points past U+10FFFF included). i < s.size().
size_t utf8SequenceLength(std::string_view s, size_t i);

// The code point at s[i], moving `i` past it. An ill-formed part gives one U+FFFD and is passed
// whole, as repairUtf8 replaces it. i < s.size().
char32_t nextCodePoint(std::string_view s, size_t& i);

bool isValidUtf8(std::string_view s);
// Characters (code points) of the text; a byte of an ill-formed part counts as one.
size_t utf8Length(std::string_view s);

// The text with every ill-formed part replaced by U+FFFD, one per maximal ill-formed
// subsequence (the Unicode recommendation); valid text comes back unchanged.
std::string repairUtf8(std::string_view s);
void appendRepairedUtf8(std::string& out, std::string_view s);

}  // namespace engine::json
