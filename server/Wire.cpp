/*
 * Turns message trees into encrypted frames and bodies back into trees, and checks a tree's size,
 * depth and text. Encoding and decoding share one BSON object per thread, so connections hold no
 * buffers for it. Decoding does not check limits or UTF-8 itself; that is the separate CheckTree,
 * after which MessageId can pick out the id.
 */
#include "server/Wire.h"

#include "engine/json/Utf8.h"

namespace catsrv {

namespace {

// One encoder and decoder per thread: their key tables live for one message only, and
// keeping them out of the connections keeps an idle connection small.
BsonMsg& ThreadBson() {
    thread_local BsonMsg bson;
    return bson;
}

std::vector<uint8_t>& ThreadBody() {
    // Allocated once per thread and reused at full size; its contents last only until the thread's
    // next EncodeFrame.
    thread_local std::vector<uint8_t> body(NetJsonMsg::max_body_size + 16);
    return body;
}

}  // namespace

Tree NewObject() {
    Tree t = JsonData::Create();
    t->setType(JsonType::Object);
    return t;
}

Tree NewArray() {
    Tree t = JsonData::Create();
    t->setType(JsonType::Array);
    return t;
}

Tree NewMessage(int id) {
    Tree t = NewObject();
    t->Set("_id", static_cast<int32_t>(id));
    return t;
}

void EncodeFrame(const JsonData& msg, NetSpecial& crypto, std::vector<uint8_t>& out) {
    std::vector<uint8_t>& body = ThreadBody();
    int size = ThreadBson().Serialize(&msg, body.data(), static_cast<int>(body.size()), 0);
    // Encrypts in place, after serializing and before the copy into `out`. The head is built
    // afterwards from `size` and stays unencrypted.
    crypto.e_buffer(body.data(), 0, size);
    uint8_t head[NetJsonMsg::max_head_size];
    const int n = NetJsonMsg::writeHead(static_cast<uint32_t>(size), head, sizeof head);
    // Appends, so frames already waiting in `out` are kept.
    out.insert(out.end(), head, head + n);
    out.insert(out.end(), body.begin(), body.begin() + size);
}

Tree DecodeBody(const uint8_t* body, int len) {
    return ThreadBson().Deserialize(body, 0, len);
}

namespace {
// `budget` is shared by the whole walk and pays for each non-null value, the root included: with
// 3, an array of two numbers passes and one of three fails. The depth limit also bounds this
// recursion. Every false return sets `why` first, which CheckTree relies on.
bool Walk(const JsonData& t, int& budget, std::string& why, int depth) {
    if (--budget < 0) {
        why = "message too large (too many values)";
        return false;
    }
    if (depth > 64) {
        why = "message nested too deeply";
        return false;
    }
    switch (t.Type()) {
        case JsonType::String:
            if (!engine::json::isValidUtf8(t.stringValue())) {
                why = "invalid UTF-8 in a text";
                return false;
            }
            return true;
        case JsonType::Object:
            for (const auto& [k, v] : t.Members()) {
                if (!engine::json::isValidUtf8(k)) {
                    why = "invalid UTF-8 in a key";
                    return false;
                }
                if (v && !Walk(*v, budget, why, depth + 1)) return false;
            }
            return true;
        case JsonType::Array:
            for (const JsonData* v : t.Elements())
                if (v && !Walk(*v, budget, why, depth + 1)) return false;
            return true;
        default:
            return true;
    }
}
}  // namespace

engine::Status CheckTree(const JsonData& tree, int maxNodes) {
    std::string why;
    int budget = maxNodes;
    Walk(tree, budget, why, 0);
    if (!why.empty()) return engine::Failure{why};
    return {};
}

// Returns -1 for anything but an integer `_id` from 0 to 65535. The value is held in 64 bits until
// the range check, so a large Long such as 4294967297 is refused rather than cut down to 1.
int MessageId(const JsonData& msg) {
    if (!msg.isObject()) return -1;
    JsonData* id = nullptr;
    if (!msg.TryGetValue("_id", id) || !id) return -1;
    int64_t v;
    if (id->Type() == JsonType::Int)
        v = id->intValue();
    else if (id->Type() == JsonType::Long)
        v = id->longValue();
    else
        return -1;
    return v >= 0 && v <= 65535 ? static_cast<int>(v) : -1;
}

}  // namespace catsrv
