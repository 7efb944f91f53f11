// JSON text to a tree of pooled nodes.
#pragma once

#include <string_view>

#include "src/net/JsonData.h"
#include "src/net/JsonParser.h"

class JsonExt {
public:
    // The tree of the one JSON text in `text` (null for the literal null). Raises
    // engine::JsonError for malformed text; nothing of a half-built tree is kept.
    static JsonPtr Parse(std::string_view text);

private:
    static JsonPtr readValue(JsonParser& reader);
};
