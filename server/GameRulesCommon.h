// What the message families of the game server's rules share: the optional whole-number field
// and the reply that carries only a code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/Wire.h"

namespace catsrv {

// A field that must be a whole number when present; Drop reason otherwise.
inline bool OptInt(JsonData& msg, std::string_view key, int64_t& out, std::string& why) {
    JsonData* v = nullptr;
    if (!msg.TryGetValue(key, v) || !v || v->Type() == JsonType::None) return false;
    if (v->Type() == JsonType::Int)
        out = v->IntValue();
    else if (v->Type() == JsonType::Long)
        out = v->LongValue();
    else {
        why = "\"" + std::string(key) + "\" is not a whole number";
        return false;
    }
    return true;
}

inline Tree Reply(int id, int32_t code) {
    Tree t = NewMessage(id);
    t->Set("code", code);
    return t;
}

}  // namespace catsrv
