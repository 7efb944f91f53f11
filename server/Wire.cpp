/*
 * Turns message trees into scrambled frames and back, and checks trees for size, depth and text
 * encoding. On the way in, ReadFrameHead finds where a body starts and ends, the caller
 * unscrambles it, and DecodeBody builds the tree; CheckTree and MessageId then work on that tree.
 * On the way out, EncodeFrame does all the steps itself and appends to the caller's buffer. Codec
 * and scratch buffer belong to the thread, while the scrambler is passed in by the caller.
 */
#include "server/Wire.h"

#include <stdexcept>

#include "src/net/NetJsonMsg.h"

namespace catsrv {

namespace {

// One encoder and decoder per thread: their key tables live for one message only, and
// keeping them out of the connections keeps an idle connection small.
BsonMsg& ThreadBson() {
    thread_local BsonMsg bson;
    return bson;
}

// Scratch space that the next EncodeFrame on this thread overwrites, so the bytes must be copied
// out before then.
std::vector<uint8_t>& ThreadBody() {
    thread_local std::vector<uint8_t> body(NetJsonMsg::max_body_size + 16);
    return body;
}

}  // namespace

Tree NewObject() {
    Tree t = JsonData::Create();
    t->SetType(JsonType::Object);
    return t;
}

Tree NewArray() {
    Tree t = JsonData::Create();
    t->SetType(JsonType::Array);
    return t;
}

Tree NewMessage(int id) {
    Tree t = NewObject();
    t->Set("_id", static_cast<int32_t>(id));
    return t;
}

// The length comes in groups of 7 bits, highest first, and a set top bit means another byte
// follows: 0x82 0x2C is 2 * 128 + 44 = 300. When the bytes run out before a final one, the result
// has headLen 0 and the caller tries again with more data.
FrameHead ReadFrameHead(const uint8_t* p, size_t n) {
    int64_t len = 0;
    for (size_t i = 0; i < n; ++i) {
        // Nine bytes carry 63 bits, the most that a non-negative int64_t can hold, so len cannot
        // overflow.
        if (i > 8) throw NetFrameException("msg head size more than max when decode");
        len = len * 128 + (p[i] & 0x7F);
        if (!(p[i] & 0x80)) {
            // Tested while still 64 bits wide, because the cast to int below would cut a larger
            // number.
            if (len > NetJsonMsg::max_body_size)
                throw NetFrameException("msg body size more than max when decode");
            return {static_cast<int>(i + 1), static_cast<int>(len)};
        }
    }
    if (n > 9) throw NetFrameException("msg head size more than max when decode");
    return {};
}

void EncodeFrame(const JsonData& msg, NetSpecial& crypto, std::vector<uint8_t>& out) {
    std::vector<uint8_t>& body = ThreadBody();
    int size = ThreadBson().Serialize(&msg, body.data(), static_cast<int>(body.size()), 0);
    crypto.e_buffer(body.data(), 0, size);
    uint8_t head[10];
    int n = 0;
    // The groups are produced lowest first and then pushed in reverse. For 300, head becomes 0x2C,
    // 0x82 and the frame starts 0x82 0x2C.
    uint32_t v = static_cast<uint32_t>(size);
    head[n++] = static_cast<uint8_t>(v & 0x7F);
    while ((v >>= 7) != 0) head[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
    for (int i = n - 1; i >= 0; --i) out.push_back(head[i]);
    out.insert(out.end(), body.begin(), body.begin() + size);
}

Tree DecodeBody(const uint8_t* body, int len) {
    return ThreadBson().Deserialize(body, 0, len);
}

bool ValidUtf8(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        uint8_t c = static_cast<uint8_t>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Must come before the loop, which reads len - 1 further bytes of a sequence that may be
        // cut off at the end.
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            uint8_t d = static_cast<uint8_t>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3F);
        }
        // Refuses code points written in more bytes than they need (0xC0 0x80 decodes to 0), those
        // above the Unicode range, and the surrogate halves.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

namespace {
// The budget is passed by reference, so siblings and children all draw on one count, while depth
// grows only along one branch. The depth limit also bounds this function's own recursion. Null
// children are skipped and cost nothing.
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
            if (!ValidUtf8(t.StringValue())) {
                why = "invalid UTF-8 in a text";
                return false;
            }
            return true;
        case JsonType::Object:
            for (const auto& [k, v] : t.Members()) {
                if (!ValidUtf8(k)) {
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

std::string CheckTree(const JsonData& tree, int maxNodes) {
    std::string why;
    int budget = maxNodes;
    Walk(tree, budget, why, 0);
    return why;
}

// Int and Long are both accepted, and the range is tested in 64 bits so that a large Long is not
// cut down to a valid id.
int MessageId(const JsonData& msg) {
    if (!msg.IsObject()) return -1;
    JsonData* id = nullptr;
    if (!msg.TryGetValue("_id", id) || !id) return -1;
    int64_t v;
    if (id->Type() == JsonType::Int)
        v = id->IntValue();
    else if (id->Type() == JsonType::Long)
        v = id->LongValue();
    else
        return -1;
    return v >= 0 && v <= 65535 ? static_cast<int>(v) : -1;
}

}  // namespace catsrv
