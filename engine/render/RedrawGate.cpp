/*
 * Decides whether a frame has to be drawn by comparing its list, command by command, with a copy
 * of the last list let through. Looks must match exactly, while positions may differ by a
 * tolerance converted from output pixels to layout units. A skipped frame leaves the held copy
 * alone, so small moves add up against what was drawn until they cross the tolerance. Picture
 * versions are kept beside the copy, because a list names a picture only by its id.
 */
#include "engine/render/RedrawGate.h"

#include <cmath>

#include "engine/render/TextureCache.h"

namespace engine::render {

namespace {

bool near(Point a, Point b, float tol) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

bool near(const Rect& a, const Rect& b, float tol) {
    // Both corners are compared, not origin and size: a rect moved by 0.4 and widened by 0.4 has
    // its right edge 0.8 away, which a tolerance of 0.5 must notice.
    return near(Point{a.x, a.y}, Point{b.x, b.y}, tol) &&
           near(Point{a.right(), a.bottom()}, Point{b.right(), b.bottom()}, tol);
}

// One picture, perhaps made at another size (the interface picks the size a quad is drawn at).
bool samePicture(ImageId a, ImageId b) {
    // Equal ids settle it here even if the pixels were replaced since; sameAsShown() checks the
    // version for that case.
    if (a == b) return true;
    if (a == 0 || b == 0) return false;
    const auto& cache = TextureCache::instance();
    const Image *x = cache.find(a), *y = cache.find(b);
    return x && y && !x->placeholder && !y->placeholder && x->picture == y->picture;
}

bool sameLook(const Quad& a, const Quad& b) {
    if (!samePicture(a.image, b.image) || !(a.tint == b.tint) || a.gray != b.gray ||
        a.cornerColors != b.cornerColors || a.u0 != b.u0 || a.v0 != b.v0 || a.u1 != b.u1 ||
        a.v1 != b.v1)
        return false;
    if (a.cornerColors)
        for (int i = 0; i < 4; ++i)
            if (!(a.corner[i] == b.corner[i])) return false;
    return true;
}

// The fields are listed by hand, so a new style field that changes the look has to be added here
// or its change will not cause a redraw.
bool sameStyle(const TextStyle& a, const TextStyle& b) {
    return a.size == b.size && a.color == b.color && a.hAlign == b.hAlign && a.vAlign == b.vAlign &&
           a.wrap == b.wrap && a.lineSpacing == b.lineSpacing && a.bold == b.bold &&
           a.bestFit == b.bestFit && a.minSize == b.minSize && a.maxSize == b.maxSize &&
           a.outline == b.outline && a.outlineColor == b.outlineColor && a.shadow == b.shadow &&
           a.shadowOffset.x == b.shadowOffset.x && a.shadowOffset.y == b.shadowOffset.y &&
           a.shadowColor == b.shadowColor;
}

}  // namespace

bool RedrawGate::wants(const DrawList& list, float pixelScale) {
    // At 2 output pixels per layout unit, a tolerance of 0.5 pixels becomes 0.25 units. A scale of
    // zero or less is kept out of the division.
    const float layoutTolerance = pixelScale > 0 ? tolerance_ / pixelScale : tolerance_;
    if (held_ && tolerance_ >= 0 && pixelScale == shownScale_ && sameAsShown(list, layoutTolerance))
        return false;
    shown_ = list;
    shownScale_ = pixelScale;
    held_ = true;
    // A picture whose pixels are replaced keeps its id: what it held is known by its version.
    const auto& cache = TextureCache::instance();
    versions_.clear();
    for (const Quad& q : list.quads()) {
        const Image* img = q.image ? cache.find(q.image) : nullptr;
        // Every quad gets an entry, 0 when it has no picture, so versions_ shares its index with
        // the held list's quads.
        versions_.push_back(img ? img->version : 0);
    }
    return true;
}

bool RedrawGate::sameAsShown(const DrawList& list, float tol) const {
    const auto &now = list.commands(), &then = shown_.commands();
    // Commands are paired by position, so one added or removed is a difference in itself.
    if (now.size() != then.size()) return false;
    for (size_t i = 0; i < now.size(); ++i) {
        const DrawList::Command &a = now[i], &b = then[i];
        if (a.kind != b.kind) return false;
        switch (a.kind) {
            case DrawList::Kind::Quad: {
                const Quad &x = list.quads()[a.index], &y = shown_.quads()[b.index];
                if (!sameLook(x, y)) return false;
                if (x.image == y.image && x.image != 0) {
                    const Image* img = TextureCache::instance().find(x.image);
                    if (img && img->version != versions_[b.index]) return false;
                }
                for (int k = 0; k < 4; ++k)
                    if (!near(x.p[k], y.p[k], tol)) return false;
                break;
            }
            case DrawList::Kind::Text: {
                const TextCommand &x = list.texts()[a.index], &y = shown_.texts()[b.index];
                // The caller's own layout may have changed in place since it was held.
                if (x.layout || y.layout) return false;
                if (list.text(x) != shown_.text(y) || !sameStyle(x.style, y.style) ||
                    !near(x.rect, y.rect, tol))
                    return false;
                break;
            }
            case DrawList::Kind::ClipPush:
                if (!near(list.clips()[a.index], shown_.clips()[b.index], tol)) return false;
                break;
            case DrawList::Kind::ClipPop:
                // A pop carries no data, so its matching kind is enough.
                break;
        }
    }
    return true;
}

}  // namespace engine::render
