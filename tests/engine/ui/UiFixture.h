// A fresh Engine on a manual clock with a portrait reference screen, and templates given inline.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/time/Clock.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Template.h"
#include "engine/ui/UiSystem.h"

namespace uitest {

struct ClockInstall {
    explicit ClockInstall(engine::Clock* c) { engine::setClock(c); }
    ~ClockInstall() { engine::setClock(nullptr); }
};

class UiTest : public ::testing::Test {
protected:
    UiTest() { engine::ui::Screen::setResolution(1080, 1920); }

    engine::ManualClock clock_;
    ClockInstall install_{&clock_};
    engine::Engine engine_;
    engine::ui::TemplateLibrary templates_;

    engine::ui::UiSystem& ui() { return engine::ui::UiSystem::of(engine_); }
    engine::ui::EventSystem& events() { return ui().events(); }

    engine::GameObject* make(std::string_view json, engine::Transform* parent = nullptr) {
        auto tpl = templates_.add("Test/Inline", json);
        EXPECT_TRUE(tpl) << json;
        return tpl ? tpl->instantiate(parent) : nullptr;
    }
    void frame(float dt = 1.0f / 60.0f) {
        clock_.advanceSeconds(dt);
        engine_.step(dt);
    }
    void run(float seconds, float dt = 1.0f / 60.0f) {
        const int n = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < n; ++i) frame(dt);
    }
    void click(engine::ui::Point p) {
        events().pointerDown(p);
        events().pointerUp(p);
    }
    // A finger put down at `from` and moved `steps` times by `step`, a frame after each move;
    // `each` runs after every frame. Returns where the finger is; it stays down.
    template <class Each = void (*)()>
    engine::ui::Point dragFrom(
        engine::ui::Point from, engine::ui::Point step, int steps, Each each = [] {}) {
        events().pointerDown(from);
        for (int i = 0; i < steps; ++i) {
            from.x += step.x;
            from.y += step.y;
            events().pointerMove(from);
            frame();
            each();
        }
        return from;
    }
    // Centre of an object's rect in layout space.
    static engine::ui::Point centre(engine::GameObject* go) {
        const engine::ui::Rect b = engine::ui::ensureRect(*go).worldBounds();
        return {b.x + b.w / 2, b.y + b.h / 2};
    }
    static engine::GameObject* find(engine::GameObject* root, std::string_view path) {
        engine::Transform* t = root->transform().find(path);
        return t ? &t->gameObject() : nullptr;
    }
};

}  // namespace uitest
