// A stand-in main screen drawn straight into a DrawList: top bar (level, experience, gold and
// diamonds), the board with cats, the bottom buttons, a two-button dialog and a top tip, with
// two running animations (a cat's wobble and the tip sliding in). main() shows it until the game
// boot takes over; the render benchmark draws it as a typical frame.
#pragma once

#include <string>

#include "engine/render/DrawList.h"
#include "engine/render/TextureCache.h"

namespace cats::app {

class DemoFrame {
public:
    explicit DemoFrame(int cats = 30, engine::render::TextureCache* cache = nullptr);

    void update(float dt);
    void draw(engine::render::DrawList& list) const;

    // Where the dialog's confirm button is, so scripted input can press it.
    engine::render::Rect okButton() const;
    bool dialogOpen() const { return dialogOpen_; }
    // A press inside the confirm button closes the dialog.
    void pointerDown(engine::render::Point p);

    float time() const { return time_; }

private:
    using Id = engine::render::ImageId;
    engine::render::TextureCache& cache_;
    int cats_;
    float time_ = 0.0f;
    bool dialogOpen_ = true;
    Id background_, topbar_, bottomBar_, cell_, badge_, coin_, diamond_, ribbon_, shop_, task_,
        signin_, settings_, close_;
    // Nine-sliced pictures are drawn from their image (borders need its size).
    Id cat_[8];
    const engine::render::Image* frameImage_;
    const engine::render::Image* counterImage_;
    const engine::render::Image* barBgImage_;
    const engine::render::Image* barFillImage_;
    const engine::render::Image* greenImage_;
    const engine::render::Image* grayImage_;
    const engine::render::Image* tipImage_;
    const engine::render::Image* boardImage_;
};

}  // namespace cats::app
