#include "src/ui/PanelView.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

namespace panelview {

void setText(engine::ui::Text* text, const std::string& value) {
    if (text && text->text() != value) text->setText(value);
}

void show(engine::GameObject* go, bool on) {
    if (go && go->activeSelf() != on) go->setActive(on);
}

void showButton(engine::ui::Button* button, bool on) {
    if (button) show(&button->gameObject(), on);
}

void setSprite(engine::ui::Image* image, const std::string& path) {
    if (image && image->sprite() != path) image->setSprite(path);
}

void setGrayButton(engine::ui::Button* button, bool enabled) {
    if (!button) return;
    button->setInteractable(enabled);
    // The caption and the icons on it too: a grey button with a green caption looks pressable.
    for (auto* g : button->gameObject().getComponentsInChildren<engine::ui::Graphic>())
        g->setGray(!enabled);
}

std::string format(std::string text, const std::vector<std::string>& values) {
    for (size_t k = 0; k < values.size(); ++k) {
        const std::string key = "{" + std::to_string(k) + "}";
        for (size_t at = text.find(key); at != std::string::npos;
             at = text.find(key, at + values[k].size()))
            text.replace(at, key.size(), values[k]);
    }
    return text;
}

}  // namespace panelview
