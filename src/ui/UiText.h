// Player-visible texts of the interface come from the language table by id; an id without a row
// shows its number.
#pragma once

#include <cstdint>
#include <string>

#include "src/base/GameText.h"

inline std::string uiText(int32_t id) {
    return cats::text::GetString(id);
}
