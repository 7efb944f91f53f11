// JSON text: parsing never crashes, and a parsed tree written with toJson parses to an equal tree.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/net/JsonExt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    JsonPtr tree;
    try {
        tree = JsonExt::Parse(text);
    } catch (const JsonException&) {
        return 0;
    } catch (const JsonInvalidCast&) {
        return 0;
    }
    if (!tree) return 0;
    std::string written = tree->toJson();
    JsonPtr back = JsonExt::Parse(written);
    if (!JsonData::DeepEquals(tree.get(), back.get())) std::abort();
    // After one round the text is a fixed point.
    std::string again = back->toJson();
    JsonPtr third = JsonExt::Parse(again);
    if (third->toJson() != again) std::abort();
    return 0;
}
