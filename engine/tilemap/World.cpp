#include "engine/tilemap/World.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/TextureCache.h"
#include "engine/tilemap/TileLayer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

namespace engine::tilemap {

namespace {

render::Rgba multiply(render::Rgba a, render::Rgba b) {
    const auto m = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x * y + 127) / 255); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

}  // namespace

World::World(Engine& engine) : engine_(engine), ui_(ui::UiSystem::of(engine)) {
    cameras_.reserve(4);
    sorted_.reserve(4);
    layers_.reserve(8);
    items_.reserve(16);
    ui_.setWorldPass([this](render::DrawList& list, render::Point size) { draw(list, size); });
}

World::~World() {
    // The interface outlives this service (it was made first), so it must forget the pass.
    ui_.setWorldPass(nullptr);
}

World& World::of(Engine& engine) {
    return engine.service<World>();
}

void World::addCamera(Camera* c) {
    if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
}
void World::removeCamera(Camera* c) {
    std::erase(cameras_, c);
}
void World::addLayer(TileLayer* l) {
    if (std::find(layers_.begin(), layers_.end(), l) == layers_.end()) layers_.push_back(l);
}
void World::removeLayer(TileLayer* l) {
    std::erase(layers_, l);
}

const std::vector<Camera*>& World::sortedCameras() {
    sorted_.assign(cameras_.begin(), cameras_.end());
    std::sort(sorted_.begin(), sorted_.end(), [](const Camera* a, const Camera* b) {
        if (a->depth() != b->depth()) return a->depth() < b->depth();
        return a->enableSequence() < b->enableSequence();
    });
    return sorted_;
}

Camera* World::topCamera() {
    const auto& s = sortedCameras();
    return s.empty() ? nullptr : s.back();
}

void World::draw(render::DrawList& list, render::Point layoutSize) {
    tilesDrawn_ = 0;
    if (layoutSize.x <= 0 || layoutSize.y <= 0) return;
    for (const Camera* c : sortedCameras()) drawCamera(*c, list, layoutSize);
}

void World::drawCamera(const Camera& camera, render::DrawList& list, render::Point layoutSize) {
    if (const auto& clear = camera.clearColor(); clear && clear->a > 0)
        list.addRect({0, 0, layoutSize.x, layoutSize.y}, *clear);
    items_.clear();
    for (TileLayer* l : layers_)
        if (camera.sees(l->layer()))
            items_.push_back({l->sortingOrder(), 0, l->enableSequence(), l});
    for (ui::Canvas* c : ui_.canvases())
        if (c->worldSpace() && c->isRootCanvas() && camera.sees(c->worldLayer()))
            items_.push_back({c->sortingOrder(), 1, c->enableSequence(), c});
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.sequence < b.sequence;
    });
    const CameraView view = camera.view(layoutSize);
    for (const Item& it : items_) {
        if (it.kind == 0)
            drawLayer(*static_cast<TileLayer*>(it.ptr), view, layoutSize, list);
        else
            drawCanvas(*static_cast<ui::Canvas*>(it.ptr), view, list);
    }
}

void World::drawLayer(const TileLayer& layer, const CameraView& view, render::Point layoutSize,
                      render::DrawList& list) {
    const Grid* grid = layer.grid();
    if (!grid || layer.tiles().empty() || layer.color().a == 0) return;
    // The grid's own space to the screen is one affine map: work it out once per layer.
    const render::Point o = view.toScreen(grid->localToWorld({0, 0}).xy());
    const render::Point px = view.toScreen(grid->localToWorld({1, 0}).xy());
    const render::Point py = view.toScreen(grid->localToWorld({0, 1}).xy());
    const Vec2 ax{px.x - o.x, px.y - o.y}, ay{py.x - o.x, py.y - o.y};
    const auto screen = [&](Vec2 l) -> render::Point {
        return {o.x + ax.x * l.x + ay.x * l.y, o.y + ax.y * l.x + ay.y * l.y};
    };

    // Only the cells under the view, one cell wider for pictures turned past their cell.
    const auto corner = [&](float x, float y) { return Vec3(view.toWorld({x, y})); };
    CellBounds b = grid->cellsCovering(corner(0, 0), corner(layoutSize.x, 0),
                                       corner(layoutSize.x, layoutSize.y), corner(0, layoutSize.y));
    b.min = {b.min.x - 1, b.min.y - 1};
    b.max = {b.max.x + 1, b.max.y + 1};

    const Vec2 cs = grid->cellSize();
    const Vec2 half = cs * 0.5f;
    // Output pixels a cell covers, in steps of 8 so that a zoom does not make a picture a frame.
    const float outScale = render::TextureCache::instance().pixelScale();
    const auto step = [](float v) {
        return std::max(8, (static_cast<int>(std::ceil(v)) + 7) / 8 * 8);
    };
    const int picW = step(ax.length() * cs.x * outScale),
              picH = step(ay.length() * cs.y * outScale);
    const auto& tiles = layer.tiles();
    for (auto it = tiles.lower_bound(Cell{INT_MIN, b.min.y}); it != tiles.end(); ++it) {
        const Cell c = it->first;
        if (c.y > b.max.y) break;
        if (c.x < b.min.x || c.x > b.max.x) continue;
        const Tile& t = it->second;
        const Vec2 center{(float(c.x) + 0.5f) * cs.x, (float(c.y) + 0.5f) * cs.y};
        // Picture corners: top-left, top-right, bottom-right, bottom-left (y up).
        const Vec2 local[4] = {
            {-half.x, half.y}, {half.x, half.y}, {half.x, -half.y}, {-half.x, -half.y}};
        render::Quad q;
        for (int i = 0; i < 4; ++i)
            q.p[i] = screen(center + (t.rotation != 0 ? rotate(local[i], t.rotation) : local[i]));
        q.image = layer.pictureAt(t.image, picW, picH);
        q.tint = multiply(t.tint, layer.color());
        list.addQuad(q);
        ++tilesDrawn_;
    }
}

void World::drawCanvas(ui::Canvas& canvas, const CameraView& view, render::DrawList& list) {
    const size_t firstCommand = list.commands().size();
    const size_t firstQuad = list.quads().size();
    // Vector pictures are made at the size they cover: a world unit is many layout units.
    render::TextureCache& cache = render::TextureCache::instance();
    const float pixelScale = cache.pixelScale();
    cache.setPixelScale(pixelScale * view.pixelsPerUnit);
    ui_.drawWorldCanvas(canvas, list);
    cache.setPixelScale(pixelScale);
    // Texts and clip rects are placed in screen space by the backends; a world canvas draws
    // pictures only.
    list.keepOnlyQuadsFrom(firstCommand);
    for (size_t i = firstQuad; i < list.quads().size(); ++i) {
        render::Quad& q = list.quad(i);
        // The canvas's y runs up, so a picture's top edge is its rect's upper side: reverse the
        // corners so the picture stays upright on screen.
        const render::Point p[4] = {q.p[3], q.p[2], q.p[1], q.p[0]};
        const render::Rgba col[4] = {q.corner[3], q.corner[2], q.corner[1], q.corner[0]};
        for (int k = 0; k < 4; ++k) {
            q.p[k] = view.toScreen({p[k].x, p[k].y});
            q.corner[k] = col[k];
        }
    }
}

}  // namespace engine::tilemap
