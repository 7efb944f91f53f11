// A fresh Engine on a manual clock for each test, and a behaviour that records its life cycle.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/time/Clock.h"

namespace enginetest {

struct ClockInstall {
    explicit ClockInstall(engine::Clock* c) { engine::setClock(c); }
    ~ClockInstall() { engine::setClock(nullptr); }
};

class EngineTest : public ::testing::Test {
protected:
    engine::ManualClock clock_;
    ClockInstall install_{&clock_};
    std::vector<std::string> journal_;  // outlives the engine, whose teardown still writes to it
    engine::Engine engine_;

    // Frames of `dt` with the wall clock moving along.
    void run(float seconds, float dt = 0.1f) {
        const int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) frame(dt);
    }
    void frame(float dt = 0.1f) {
        clock_.advanceSeconds(dt);
        engine_.step(dt);
    }
};

// Appends "<name>:<hook>" to a shared journal; optional actions run inside hooks.
class Recorder : public engine::Behaviour {
public:
    Recorder(std::vector<std::string>& journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}

    std::function<void()> onUpdate;
    std::function<void()> onDestroyed;

protected:
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void update() override {
        note("update");
        if (onUpdate) onUpdate();
    }
    void lateUpdate() override { note("lateUpdate"); }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override {
        note("onDestroy");
        if (onDestroyed) onDestroyed();
    }

private:
    void note(const char* hook) { journal_.push_back(name_ + ":" + hook); }
    std::vector<std::string>& journal_;
    std::string name_;
};

}  // namespace enginetest
