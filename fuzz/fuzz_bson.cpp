// Bodies from the network: decoding never crashes or reads outside the body, and whatever
// decodes encodes again to a body that decodes to an equal tree.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include "src/net/BsonMsg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static BsonMsg bson;
    if (size > 600000) return 0;
    // An exact-size copy so that ASan sees any read past the body.
    std::vector<uint8_t> body(data, data + size);
    JsonPtr tree;
    try {
        tree = bson.Deserialize(body.data(), 0, static_cast<int>(body.size()));
    } catch (const BsonException&) {
        return 0;
    }
    std::vector<uint8_t> again(size * 4 + 64);
    int end = 0;
    try {
        end = bson.Serialize(tree.get(), again.data(), static_cast<int>(again.size()), 0);
    } catch (const BsonException& e) {
        // A wide integer beyond the safe range decodes but may not be sent on.
        if (std::string_view(e.what()) != "bson object number is exceed double safe value")
            std::abort();
        return 0;
    }
    again.resize(end);
    JsonPtr back = bson.Deserialize(again.data(), 0, end);
    if (!JsonData::DeepEquals(tree.get(), back.get())) std::abort();
    return 0;
}
