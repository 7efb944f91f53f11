// The stand-in main screen built with the interface framework: a template made in code (only the
// engine's own components: canvas, scaler, images, texts, buttons) instantiated into the running
// Engine, with two tweens (a cat's wobble, the top tip sliding in) and a dialog whose confirm
// button closes it. main() shows it until the game's boot sequence takes over; the render
// benchmark measures a frame of it.
#pragma once

#include <string>

#include "engine/render/Types.h"

namespace engine {
class GameObject;
}

namespace cats::app {

class UiDemo {
public:
    // Instantiates the screen under a new root in the current Engine.
    explicit UiDemo(int cats = 30);
    ~UiDemo();
    UiDemo(const UiDemo&) = delete;
    UiDemo& operator=(const UiDemo&) = delete;

    engine::GameObject* root() const { return root_; }
    bool dialogOpen() const;
    // Centre of the dialog's confirm button in layout space.
    engine::render::Point okButtonCentre() const;

    // The template text, for the curious and for tests.
    static std::string templateJson(int cats);

private:
    engine::GameObject* root_ = nullptr;
    engine::GameObject* dialog_ = nullptr;
};

}  // namespace cats::app
