// What the cat collection and the worship panel share: the look of a card in their carousels
// (a reached cat's picture, or a dark silhouette with "? ? ?" for one not reached yet), the
// enlarged middle card, and the choose button that greys out when the choice cannot be made.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/Forward.h"

struct catData;

namespace cats::board::carousel {

inline constexpr float kTargetScale = 1.2f;
inline constexpr float kOtherScale = 0.8f;
inline constexpr const char* kLockedName = "? ? ?";

// A cat is reached once the board has made its level.
bool Reached(const catData& row);
// The skill line of a cat row: its slow-down, and its larger tap zone when it has one.
std::string skillLine(const catData& row);
// "Lv" and the level.
std::string levelText(const catData& row);

// The card's picture: the cat itself when reached, else its silhouette. `model` holds the
// picture of a reached cat, `icon` shows the silhouette.
void showCat(const catData& row, engine::GameObject* model, engine::ui::Image* icon);
void SetScale(engine::GameObject* content, float scale);

// Enabled: the coloured button; disabled: grey, and it ignores presses.
void setButton(engine::ui::Button* button, bool enabled);
void SetText(engine::ui::Text* text, const std::string& value);

}  // namespace cats::board::carousel
