// What the message families of the game server's rules share: the whole-number fields and the
// reply that carries only a code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "server/Wire.h"

namespace catsrv {

// A field that must be a whole number when present: `out` takes it, or is left as it was when
// the field is not there; anything else is a reason to drop the connection.
inline engine::Status OptInt(JsonData& msg, std::string_view key, int64_t& out) {
    JsonData* v = nullptr;
    if (!msg.TryGetValue(key, v) || !v || v->Type() == JsonType::None) return {};
    if (v->Type() == JsonType::Int)
        out = v->intValue();
    else if (v->Type() == JsonType::Long)
        out = v->longValue();
    else
        return engine::Failure{"\"" + std::string(key) + "\" is not a whole number"};
    return {};
}

// The same for a field the message cannot go without.
inline engine::Result<int64_t> NeedInt(JsonData& msg, std::string_view key) {
    JsonData* v = nullptr;
    if (!msg.TryGetValue(key, v) || !v || v->Type() == JsonType::None)
        return engine::Failure{"\"" + std::string(key) + "\" missing"};
    int64_t out = 0;
    ENGINE_TRY(OptInt(msg, key, out));
    return out;
}

inline Tree Reply(int id, int32_t code) {
    Tree t = NewMessage(id);
    t->Set("code", code);
    return t;
}

}  // namespace catsrv
