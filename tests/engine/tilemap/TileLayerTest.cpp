// Tests engine/tilemap/Grid.h, TileLayer.h, Camera.h and World.h: cells and world positions,
// the layer's cells, and what the cameras draw (offscreen pixels) under the screen canvases.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/tilemap/TilemapFixture.h"

namespace tilemaptest {
namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using engine::tilemap::Camera;
using engine::tilemap::Cell;
using engine::tilemap::Tile;
using engine::tilemap::TileLayer;
using engine::tilemap::World;

bool near(Rgba a, Rgba b, int tol = 8) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

TEST_F(TilemapTest, GridMapsCellsAndWorldBothWaysThroughItsObjectsPlaceAndScale) {
    // Cells of 2 grid units on an object at (10, 20) scaled by 0.5: one world unit per cell.
    map_->transform().setPosition({10, 20, 0});
    map_->transform().setLocalScale({0.5f, 0.5f, 1});
    grid_->setCellSize({2, 2});
    EXPECT_FLOAT_EQ(grid_->scale(), 0.5f);
    EXPECT_EQ(grid_->cellToWorld({3, -2}), (Vec3{13, 18, 0}));
    EXPECT_EQ(grid_->cellCenterToWorld({3, -2}), (Vec3{13.5f, 18.5f, 0}));
    struct Case {
        Vec3 world;
        Cell cell;
    };
    const Case cases[] = {
        {{13, 18, 0}, {3, -2}},          // the origin corner belongs to the cell
        {{12.999f, 18, 0}, {2, -2}},     // just left of it: the cell before
        {{13.5f, 18.999f, 5}, {3, -2}},  // z does not matter
        {{9.5f, 19.5f, 0}, {-1, -1}},    // negative cells floor, not truncate
        {{10, 20, 0}, {0, 0}},
        {{-1e20f, 1e20f, 0}, {-1000000000, 1000000000}},  // far away: clamped, not wild
        {{NAN, NAN, 0}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid_->worldToCell(c.world), c.cell) << c.world.x << "," << c.world.y;
    for (Cell c : {Cell{0, 0}, Cell{-7, 3}, Cell{120, -45}})
        EXPECT_EQ(grid_->worldToCell(grid_->cellCenterToWorld(c)), c);

    grid_->setCellSize({0, 1});  // refused: every position would fall in one cell
    EXPECT_EQ(grid_->cellSize(), (Vec2{2, 2}));
}

TEST_F(TilemapTest, LayerKeepsOneTilePerCellInCellOrderWithBounds) {
    EXPECT_TRUE(floor_->bounds().empty());
    floor_->set({2, 1}, Tile{7, 90, kRed, 1});
    floor_->set({-1, 0}, Tile{8, 0, kBlue, 0});
    floor_->set({0, 3}, Tile{9, 0, kBlue, 0});
    floor_->set({2, 1}, Tile{10, 180, kGreen, 2});  // replaces
    EXPECT_EQ(floor_->count(), 3u);
    const Tile* t = floor_->get({2, 1});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->image, 10u);
    EXPECT_EQ(t->rotation, 180);
    EXPECT_EQ(t->kind, 2);
    EXPECT_EQ(floor_->get({5, 5}), nullptr);

    std::vector<Cell> order;
    for (const auto& [c, tile] : floor_->tiles()) order.push_back(c);
    EXPECT_EQ(order, (std::vector<Cell>{{-1, 0}, {2, 1}, {0, 3}}));  // rows from the bottom

    auto b = floor_->bounds();
    EXPECT_EQ(b.min, (Cell{-1, 0}));
    EXPECT_EQ(b.max, (Cell{2, 3}));
    EXPECT_TRUE(floor_->setRotation({0, 3}, 270));
    EXPECT_EQ(floor_->get({0, 3})->rotation, 270);
    EXPECT_FALSE(floor_->setRotation({4, 4}, 90));

    EXPECT_TRUE(floor_->clear({2, 1}));
    EXPECT_FALSE(floor_->clear({2, 1}));
    b = floor_->bounds();
    EXPECT_EQ(b.min, (Cell{-1, 0}));
    EXPECT_EQ(b.max, (Cell{0, 3}));  // shrank with the cleared corner cell

    floor_->clearAll();
    EXPECT_EQ(floor_->count(), 0u);
    EXPECT_TRUE(floor_->bounds().empty());
}

// A camera over cell (0, 0): orthographic size 5 on 1920 layout rows is 192 layout units per
// world unit, so cell (cx, cy) spans x 444 + 192 cx .. and y 864 - 192 cy .. on screen.
class CameraDrawTest : public TilemapTest {
protected:
    CameraDrawTest() {
        camera_ = makeCamera();
        camera_->transform().setPosition({0.5f, 0.5f, 0});
        halves_ = halvesPicture();
    }
    static int cx(int cell) { return 540 + 192 * cell; }
    static int cy(int cell) { return 960 - 192 * cell; }
    Camera* camera_;
    engine::render::ImageId halves_;
};

TEST_F(CameraDrawTest, TilesShowTheirPictureTurnedAboutTheCellCentre) {
    floor_->set({0, 0}, Tile{halves_, 0});
    floor_->set({0, 1}, Tile{halves_, 180});
    floor_->set({1, 0}, Tile{halves_, 90});  // counter-clockwise: the red top goes left
    floor_->set({-1, 0}, Tile{0, 0, kGreen});
    if (!draw()) GTEST_SKIP() << "no software renderer";
    struct Case {
        int x, y;
        Rgba want;
    };
    const Case cases[] = {
        {cx(0), cy(0) - 50, kRed},  {cx(0), cy(0) + 50, kBlue},
        {cx(0), cy(1) - 50, kBlue}, {cx(0), cy(1) + 50, kRed},
        {cx(1) - 50, cy(0), kRed},  {cx(1) + 50, cy(0), kBlue},
        {cx(-1), cy(0), kGreen},    {cx(2), cy(0), engine::render::kBlack},
    };
    for (const Case& c : cases) EXPECT_TRUE(near(at(c.x, c.y), c.want)) << c.x << "," << c.y;
}

TEST_F(CameraDrawTest, VectorTilesAreMadeAtTheSizeACellCoversOnScreen) {
    floor_->set({0, 0}, "cats/cat_05.svg");
    floor_->set({1, 0}, "tilemaptest/halves");  // a raster picture is drawn as it is
    const auto shownWidth = [&](size_t quad) {
        engine::ui::UiSystem::of(engine_).buildDrawList(list_);
        const auto* img = engine::render::TextureCache::instance().find(list_.quads()[quad].image);
        return img ? img->width : -1;
    };
    EXPECT_EQ(shownWidth(0), 192);
    EXPECT_EQ(shownWidth(1), 16);
    camera_->setOrthographicSize(10);  // zoomed out: half the size
    EXPECT_EQ(shownWidth(0), 96);
}

TEST_F(CameraDrawTest, TheWindowShowsTheSameTilesAsTheOffscreenFrame) {
    // SDL's offscreen driver and its own renderer: no display needed.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    engine::render::WindowBackend::Options o;
    o.softwareRenderer = true;
    engine::render::WindowBackend window(o);
    if (!window.ok()) GTEST_SKIP() << "SDL has no offscreen video driver here";
    floor_->set({0, 0}, Tile{halves_, 180});
    floor_->set({1, 0}, Tile{0, 0, kGreen});
    engine::ui::UiSystem::of(engine_).buildDrawList(list_);
    window.setClearColor(engine::render::kBlack);
    window.beginFrame();
    window.submit(list_);
    const std::string path =
        (std::filesystem::temp_directory_path() / "cats_tilemap_window.png").string();
    ASSERT_TRUE(window.screenshot(path));
    window.endFrame();
    SDL_Surface* raw = IMG_Load(path.c_str());
    std::filesystem::remove(path);
    ASSERT_NE(raw, nullptr);
    SDL_Surface* png = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    // The window is half the layout's size.
    const auto pixel = [&](int x, int y) {
        const uint8_t* p = static_cast<uint8_t*>(png->pixels) + y / 2 * png->pitch + x / 2 * 4;
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(near(pixel(cx(0), cy(0) - 50), kBlue));  // turned over: blue on top
    EXPECT_TRUE(near(pixel(cx(0), cy(0) + 50), kRed));
    EXPECT_TRUE(near(pixel(cx(1), cy(0)), kGreen));
    SDL_FreeSurface(png);
}

TEST_F(CameraDrawTest, TurnedAndMovedCameraCarriesTheWholeMap) {
    floor_->set({0, 1}, Tile{0, 0, kGreen});
    floor_->set({3, 0}, Tile{0, 0, kRed});
    // A camera turned a quarter left sees the world turned a quarter right: up goes right.
    camera_->transform().setRotationZ(90);
    if (!draw()) GTEST_SKIP() << "no software renderer";
    EXPECT_TRUE(near(at(cx(1), cy(0)), kGreen));
    EXPECT_TRUE(near(at(cx(0), cy(-3)), kRed));  // right went down
    const Vec3 w = camera_->screenToWorld({float(cx(1)), float(cy(0))}, {1080, 1920});
    EXPECT_EQ(grid_->worldToCell(w), (Cell{0, 1}));

    // The map object's own place and scale move the tiles too.
    camera_->transform().setRotationZ(0);
    map_->transform().setLocalScale({0.5f, 0.5f, 1});
    draw();
    // Cell (3, 0) at half size spans world x 1.5..2, y 0..0.5: screen x 732..828, y 960..1056.
    EXPECT_TRUE(near(at(780, 1008), kRed));
    EXPECT_TRUE(near(at(cx(3), cy(0)), engine::render::kBlack));
}

TEST_F(CameraDrawTest, OnlyTheCellsInViewAreVisitedOnALongPath) {
    for (int y = 0; y < 20000; ++y) floor_->set({0, y}, Tile{0, 0, kGreen});
    camera_->transform().setPosition({0.5f, 12000.5f, 0});
    draw();
    const int drawn = World::of(engine_).tilesDrawn();
    // Ten rows are in view, plus the margin rows for turned pictures.
    EXPECT_GE(drawn, 10);
    EXPECT_LE(drawn, 14);
    if (!backend_.ok()) GTEST_SKIP() << "no software renderer";
    EXPECT_TRUE(near(at(cx(0), cy(0)), kGreen));
}

TEST_F(CameraDrawTest, CamerasDrawByDepthAndTheScreenCanvasesStayOnTop) {
    floor_->set({0, 0}, Tile{0, 0, kRed});
    floor_->setLayer(0);
    auto* overlay = GameObject::create("Overlay", &map_->transform())->addComponent<TileLayer>();
    overlay->setLayer(1);
    overlay->set({1, 0}, Tile{0, 0, kBlue});
    camera_->setCullingMask(1u << 0);
    Camera* upper = makeCamera("Upper");
    upper->transform().setPosition({0.5f, 0.5f, 0});
    upper->setCullingMask(1u << 1);
    upper->setClearColor(kGreen);
    upper->setDepth(1);
    if (!draw()) GTEST_SKIP() << "no software renderer";
    // The upper camera's clear hides the floor; it shows only its own layer.
    EXPECT_TRUE(near(at(cx(0), cy(0)), kGreen));
    EXPECT_TRUE(near(at(cx(1), cy(0)), kBlue));

    upper->setDepth(-1);
    draw();
    EXPECT_TRUE(near(at(cx(0), cy(0)), kRed));
    EXPECT_TRUE(near(at(cx(1), cy(0)), kBlue)) << "the floor camera draws no overlay";
    EXPECT_EQ(World::of(engine_).topCamera(), camera_);

    // A screen canvas covers every camera.
    auto* ui = GameObject::create("Hud");
    ui->addComponent<engine::ui::Canvas>();
    auto* panel = GameObject::create("Panel", &ui->transform());
    engine::ui::ensureRect(*panel).setSize(400, 400);
    panel->addComponent<engine::ui::Image>()->setColor({1, 1, 1, 1});
    draw();
    EXPECT_TRUE(near(at(cx(0), cy(0)), engine::render::kWhite));
    EXPECT_TRUE(near(at(cx(-2), cy(0)), kGreen)) << "outside the panel the cameras show";

    upper->gameObject().setActive(false);  // a disabled camera draws nothing
    draw();
    EXPECT_TRUE(near(at(cx(-2), cy(0)), engine::render::kBlack));
}

TEST_F(CameraDrawTest, WorldCanvasPicturesStandUprightInWorldUnitsAndTakeNoTaps) {
    auto* worldUi = GameObject::create("WorldUi");
    auto* canvas = worldUi->addComponent<engine::ui::Canvas>(true);
    canvas->setSortingOrder(1);
    floor_->set({0, 0}, Tile{0, 0, kGreen});
    auto* model = GameObject::create("Model", &worldUi->transform());
    engine::ui::ensureRect(*model).setSize(1, 1);
    auto* img = model->addComponent<engine::ui::Image>();
    img->setSprite("tilemaptest/halves");
    model->transform().setPosition({1.5f, 0.5f, 0});  // over cell (1, 0)
    if (!draw()) GTEST_SKIP() << "no software renderer";
    EXPECT_TRUE(near(at(cx(1), cy(0) - 50), kRed));
    EXPECT_TRUE(near(at(cx(1), cy(0) + 50), kBlue));
    EXPECT_TRUE(near(at(cx(0), cy(0)), kGreen));
    EXPECT_EQ(engine::ui::UiSystem::of(engine_).raycast({float(cx(1)), float(cy(0))}).gameObject,
              nullptr);

    // A vector picture is made at the size it covers on screen, not at one unit's size.
    img->setSprite("cats/cat_05.svg");
    engine::ui::UiSystem::of(engine_).buildDrawList(list_);
    ASSERT_FALSE(list_.quads().empty());
    const auto* shown = engine::render::TextureCache::instance().find(list_.quads().back().image);
    ASSERT_NE(shown, nullptr);
    EXPECT_GE(shown->width, 192);
    img->setSprite("tilemaptest/halves");

    // Sorting order below the layer: the tile covers the picture it overlaps.
    floor_->set({1, 0}, Tile{0, 0, kGreen});
    canvas->setSortingOrder(-1);
    draw();
    EXPECT_TRUE(near(at(cx(1), cy(0) - 50), kGreen));
}

}  // namespace
}  // namespace tilemaptest
