// A fresh Engine on a manual clock with a portrait screen, a grid with a floor layer, and helpers
// to draw a frame offscreen and read its pixels.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Backend.h"
#include "engine/render/DrawList.h"
#include "engine/render/TextureCache.h"
#include "engine/tilemap/Camera.h"
#include "engine/tilemap/Grid.h"
#include "engine/tilemap/TileLayer.h"
#include "engine/tilemap/World.h"
#include "engine/time/Clock.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"

namespace tilemaptest {

using engine::render::Rgba;

inline constexpr Rgba kRed{255, 0, 0, 255};
inline constexpr Rgba kGreen{0, 255, 0, 255};
inline constexpr Rgba kBlue{0, 0, 255, 255};

struct ClockInstall {
    explicit ClockInstall(engine::Clock* c) { engine::setClock(c); }
    ~ClockInstall() { engine::setClock(nullptr); }
};

// A picture whose top half is red and bottom half blue: shows which way a tile is turned.
inline engine::render::ImageId halvesPicture() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = y < 8 ? 255 : 0, p[1] = 0, p[2] = y < 8 ? 0 : 255, p[3] = 255;
        }
    return engine::render::TextureCache::instance().add("tilemaptest/halves", s)->id;
}

class TilemapTest : public ::testing::Test {
protected:
    TilemapTest() {
        engine::ui::Screen::setResolution(1080, 1920);
        map_ = engine::GameObject::create("Map");
        grid_ = map_->addComponent<engine::tilemap::Grid>();
        auto* floorObj = engine::GameObject::create("Floor", &map_->transform());
        floor_ = floorObj->addComponent<engine::tilemap::TileLayer>();
    }

    engine::tilemap::Camera* makeCamera(std::string name = "Camera") {
        return engine::GameObject::create(std::move(name))->addComponent<engine::tilemap::Camera>();
    }
    void frame(float dt = 1.0f / 60.0f) {
        clock_.advanceSeconds(dt);
        engine_.step(dt);
    }
    // Builds the frame's draw list as the app does and draws it offscreen.
    bool draw() {
        engine::ui::UiSystem::of(engine_).buildDrawList(list_);
        if (!backend_.ok()) return false;
        backend_.setClearColor(engine::render::kBlack);
        backend_.beginFrame();
        backend_.submit(list_);
        backend_.endFrame();
        return true;
    }
    Rgba at(int x, int y) const { return backend_.pixel(x, y); }

    engine::ManualClock clock_;
    ClockInstall install_{&clock_};
    engine::Engine engine_;
    engine::GameObject* map_ = nullptr;
    engine::tilemap::Grid* grid_ = nullptr;
    engine::tilemap::TileLayer* floor_ = nullptr;
    engine::render::DrawList list_;
    engine::render::SoftwareBackend backend_{engine::render::Size{1080, 1920}};
};

}  // namespace tilemaptest
