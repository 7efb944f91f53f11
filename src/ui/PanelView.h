// The small view steps every panel repeats when it fills its template: a text, a shown or hidden
// part, a picture, a button's look, a language text with its values. Each takes a missing part
// (a template without that child) quietly, and touches nothing that already shows the value, so
// a panel can refresh every frame without re-laying its texts.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/Forward.h"

namespace cats::panelview {

void setText(engine::ui::Text* text, const std::string& value);
void show(engine::GameObject* go, bool on);
void showButton(engine::ui::Button* button, bool on);
void setSprite(engine::ui::Image* image, const std::string& path);
// The coloured or the grey look of a button that can or cannot be pressed.
void setGrayButton(engine::ui::Button* button, bool enabled);
// Texts that read as one set (the captions around a wheel): the largest size within their common
// best-fit range at which each fits its rect on one line, or wrapped when one line cannot fit
// even at the smallest size; all then show at that one size.
void fitOneSize(const std::vector<engine::ui::Text*>& texts);
// "{0}", "{1}" of a language text replaced by the values, each wherever it stands.
std::string format(std::string text, const std::vector<std::string>& values);

}  // namespace cats::panelview
