// A fresh Engine on a manual clock for each test: the clock is installed before the engine is
// made and taken away after it is gone. Fixtures that add their own SetUp call this one first.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/time/Clock.h"

namespace testsupport {

class EngineOnClock : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setClock(&clock_);
        engine_ = std::make_unique<engine::Engine>();
    }
    void TearDown() override {
        engine_.reset();
        engine::setClock(nullptr);
    }

    engine::ManualClock clock_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testsupport
