// JSON documents for the object serializer: parsing, compact writing and integers of any length.
//
// The document type is nlohmann::ordered_json so objects keep the order their fields were
// written in. Parsing goes through our own SAX handler for one reason: an integer literal too
// long for int64/uint64 would otherwise turn into a double and lose digits. Such a number is
// kept as a "raw integer" node (a binary node with kRawIntegerSubtype holding the decimal
// text); integerText() reads it back, rawInteger() makes one, and dump() writes it as the bare
// number it was. Gold amounts rely on this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/json/JsonError.h"

namespace engine {
namespace json {

using Document = nlohmann::ordered_json;

// Subtype of the binary node that carries the decimal text of a big integer.
inline constexpr std::uint8_t kRawIntegerSubtype = 0xB1;
// Deeper documents are refused when parsing; nothing the game stores comes close.
inline constexpr int kMaxDepth = 256;

// Parses JSON text (the whole text, nothing after it; a NUL byte anywhere is refused). Throws
// JsonError with the position.
Document parse(std::string_view text);
// The same reader into nlohmann's plain document, for files read as settings or templates
// (numbers too long for 64 bits stay doubles there).
nlohmann::json parsePlain(std::string_view text);

// Compact text without white space. Throws JsonError for NaN/infinity or invalid UTF-8,
// which would otherwise be written as null or garbage.
std::string dump(const Document& doc);
// The same text for a document dump() accepts; for one it refuses, ill-formed text is repaired
// with U+FFFD and a number that is not finite (or a foreign binary node) is written as null,
// each kind of change noted once in `problems`. Never throws for the document's content.
std::string dumpSalvaging(const Document& doc, std::vector<std::string>& problems);

// Appends `text` in double quotes with the escapes JSON requires (quotation mark, reverse
// solidus, control characters) and nothing else: every other byte goes as it is, so whether it
// is UTF-8 is for the caller to decide. The one string writer of the engine's and the
// messages' JSON text.
void appendQuoted(std::string& out, std::string_view text);

// An integer node from decimal text ("-?[0-9]+"): a plain number when it fits 64 bits, a raw
// integer node otherwise. Leading zeros are dropped. Throws JsonError for any other text.
Document rawInteger(std::string_view decimalText);

bool isRawInteger(const Document& doc);
// True for every integer node, raw or not.
bool isInteger(const Document& doc);
// Decimal text of an integer node (raw or not); nothing for any other node.
std::optional<std::string> integerText(const Document& doc);

// The name of a node's kind as errors show it: "null", "object", "array", "string",
// "boolean", "number".
std::string kindName(const Document& doc);

}  // namespace json
}  // namespace engine
