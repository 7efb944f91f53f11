/*
 * Lays out, draws and hit-tests the canvases registered with it, and passes input on to the event
 * system or the focused text field. buildDrawList lays out first, then drawTree walks each sorted
 * canvas from its object down; a raycast goes through the same sorted list from the top with
 * visitHits and collectHits. The two walks have to agree on nested canvases and masks, or presses
 * would land on things other than those drawn. Canvases are held as plain pointers, so each must
 * be unregistered before it is destroyed. The sorted list and the hit list are buffers reused by
 * later calls.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Backend.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutController.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace engine::ui {

UiSystem::UiSystem(Engine& engine)
    : engine_(engine), events_(std::make_unique<EventSystem>(*this)) {
    canvases_.reserve(16);
    sorted_.reserve(16);
    scratch_.reserve(32);
}

UiSystem::~UiSystem() = default;

UiSystem& UiSystem::of(Engine& engine) {
    return engine.service<UiSystem>();
}
UiSystem& UiSystem::instance() {
    return of(Engine::instance());
}

void UiSystem::registerCanvas(Canvas* c) {
    if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}

void UiSystem::unregisterCanvas(Canvas* c) {
    std::erase(canvases_, c);
}

// Rebuilds and returns one shared list. scaleFactor, layoutSize and the raycasts rebuild it too,
// so none of them may run while a caller is still looping over the result.
const std::vector<Canvas*>& UiSystem::sortedCanvases() {
    sorted_.clear();
    // Walking up to find a world canvas costs; most frames have none.
    const bool anyWorld = std::any_of(canvases_.begin(), canvases_.end(),
                                      [](const Canvas* c) { return c->worldSpace(); });
    for (Canvas* c : canvases_)
        if (c->drawsSeparately() && !(anyWorld && c->inWorld())) sorted_.push_back(c);
    std::sort(sorted_.begin(), sorted_.end(), [](const Canvas* a, const Canvas* b) {
        const int la = Canvas::sortingLayerIndex(a->sortingLayerName());
        const int lb = Canvas::sortingLayerIndex(b->sortingLayerName());
        if (la != lb) return la < lb;
        if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() < b->sortingOrder();
        // Among equals the one with the lower sequence is drawn beneath; std::sort is not stable,
        // so without this their order could change between frames.
        return a->enableSequence() < b->enableSequence();
    });
    return sorted_;
}

void UiSystem::layout() {
    // A layout controller may enable or disable canvases (list items coming and going): walk a
    // copy, and skip those gone meanwhile.
    layoutOrder_.assign(canvases_.begin(), canvases_.end());
    for (Canvas* c : layoutOrder_) {
        // Only the pointer's value is compared before it is known to be registered, so a canvas
        // unregistered and destroyed by an earlier controller is not touched.
        if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) continue;
        if (c->isRootCanvas()) layoutCanvas(*c);
    }
}

void UiSystem::layoutCanvas(Canvas& c) {
    RectTransform& rt = ensureRect(c.gameObject());
    if (c.worldSpace()) {
        // Placed in the world by its own transform, not fitted to the screen.
        layoutTree(c.transform(), rt.rect());
        return;
    }
    if (CanvasScaler* s = c.gameObject().getComponent<CanvasScaler>()) {
        s->apply(rt);
    } else {
        // scaleFactor and layoutSize fall back on the same three numbers; change them together.
        CanvasScaler::applyTo(rt, {1080.0f, 1920.0f}, 0.0f);
    }
    layoutTree(c.transform(), rt.rect());
}

void UiSystem::layoutTree(Transform& t, const Rect& rect) {
    GameObject& go = t.gameObject();
    // The controller runs before the loop because it may change the children's rects or their
    // number, which the loop then reads afresh.
    if (ILayoutController* lc = EventSystem::handlerOn<ILayoutController>(&go)) {
        if (RectTransform* self = go.getComponent<RectTransform>()) lc->controlLayout(*self);
    }
    for (size_t i = 0; i < t.childCount(); ++i) {
        Transform* child = t.child(i);
        GameObject& cg = child->gameObject();
        if (!cg.activeSelf() || cg.isDestroyed()) continue;
        if (RectTransform* crt = cg.getComponent<RectTransform>()) {
            crt->applyLayout(rect);
            layoutTree(*child, crt->rect());
        } else {
            // A plain object has no rect to pass on, but rects further down still need a layout,
            // so they get an empty parent rect.
            layoutTree(*child, Rect{});
        }
    }
}

namespace {
// isActiveAndEnabled() for a behaviour of a walked object whose chain of parents is known to be
// active or not: asking it would walk up to the root again for every node.
bool live(const Behaviour& b, bool chainActive) {
    return chainActive && b.enabled() && !b.isDestroyed();
}

// The draw walk begins at the canvas, so groups above it are multiplied in here: two parents at
// 0.5 give 0.25. The canvas's own group is left to drawTree. A group that ignores its parents
// still counts itself, then ends the climb.
float ancestorAlpha(const Canvas& c) {
    float a = 1.0f;
    for (const Transform* t = c.transform().parent(); t; t = t->parent()) {
        if (CanvasGroup* g = t->gameObject().getComponent<CanvasGroup>()) {
            a *= g->alpha();
            if (g->ignoreParentGroups()) break;
        }
    }
    return a;
}

bool ancestorBlocks(const Canvas& c) {
    for (const Transform* t = c.transform().parent(); t; t = t->parent()) {
        if (CanvasGroup* g = t->gameObject().getComponent<CanvasGroup>()) {
            if (!g->blocksRaycasts()) return true;
            if (g->ignoreParentGroups()) break;
        }
    }
    return false;
}
}  // namespace

void UiSystem::buildDrawList(render::DrawList& list) {
    list.clear();
    // Has to come first: the world pass is given layoutSize(), and the walk below relies on the
    // rects set here.
    layout();
    if (worldPass_) worldPass_(list, layoutSize());
    for (Canvas* c : sortedCanvases()) drawTree(c->gameObject(), *c, ancestorAlpha(*c), list, true);
}

void UiSystem::drawWorldCanvas(Canvas& c, render::DrawList& list) {
    drawTree(c.gameObject(), c, ancestorAlpha(c), list, true, true);
}

void UiSystem::drawTree(GameObject& go, Canvas& canvas, float alpha, render::DrawList& list,
                        bool top, bool inlineNested, bool chainActive) {
    if (!go.activeSelf() || go.isDestroyed()) return;
    if (top) chainActive = go.activeInHierarchy();
    if (!top && !inlineNested) {
        if (Canvas* nested = go.getComponent<Canvas>();
            nested && nested->enabled() && nested->overrideSorting())
            return;  // drawn as its own entry
    }
    if (CanvasGroup* g = go.getComponent<CanvasGroup>())
        alpha = g->ignoreParentGroups() ? g->alpha() : alpha * g->alpha();

    Mask* mask = go.getComponent<Mask>();
    if (mask && !live(*mask, chainActive)) mask = nullptr;
    // Zero alpha skips this graphic but not the children, because a group further down may ignore
    // its parents and be visible.
    if (Graphic* g = go.getComponent<Graphic>();
        g && live(*g, chainActive) && alpha > 0.0f && (!mask || mask->showMaskGraphic())) {
        DrawContext ctx{list, textures_ ? *textures_ : render::TextureCache::instance(), alpha};
        g->draw(ctx);
    }
    // Pushed after the object's own graphic, so the mask cuts only its descendants. Nothing may
    // return between this and popClip, or the clip would stay on for whatever is drawn next.
    if (mask) list.pushClip(ensureRect(go).worldBounds());
    const Transform& t = go.transform();
    for (size_t i = 0; i < t.childCount(); ++i)
        drawTree(t.child(i)->gameObject(), canvas, alpha, list, false, inlineNested, chainActive);
    if (mask) list.popClip();
}

void UiSystem::collectHits(GameObject& go, Canvas& canvas, Point p,
                           std::vector<RaycastResult>& hits, bool top, HitWalk walk) {
    if (!go.activeSelf() || go.isDestroyed()) return;
    const Transform& t = go.transform();
    if (top) {
        walk.chainActive = go.activeInHierarchy();
        const Vec3 world{p.x, p.y, 0};
        if (const Transform* parent = t.parent()) {
            walk.inParent = parent->worldToLocal(world);
            walk.parentScale = parent->lossyScale();
            walk.rooted = false;
        } else {
            walk.inParent = world;
            // With no parent the object's own scale is already the full one, so nothing is
            // multiplied in.
            walk.rooted = true;
        }
    }
    if (!top) {
        if (Canvas* nested = go.getComponent<Canvas>();
            nested && nested->enabled() && nested->overrideSorting())
            return;
    }
    if (CanvasGroup* g = go.getComponent<CanvasGroup>(); g && !g->blocksRaycasts()) return;
    // The pointer in this object's space and its lossy scale, one step from the parent's: the
    // same floats as Transform::worldToLocal and lossyScale, without walking up for every object.
    const Vec3 inSelf = t.parentToLocal(walk.inParent);
    const Vec3 scale = walk.rooted ? t.localScale() : scaleBy(t.localScale(), walk.parentScale);
    const Point local{inSelf.x, inSelf.y};
    if (Mask* m = go.getComponent<Mask>();
        m && live(*m, walk.chainActive) && !ensureRect(go).containsLocalPoint(local, scale))
        return;
    // Alpha is not looked at here, so a graphic faded to zero by its groups, which drawTree skips,
    // can still be hit.
    if (Graphic* g = go.getComponent<Graphic>();
        g && live(*g, walk.chainActive) && g->raycastTarget() && g->raycastHit(local, scale))
        hits.push_back({&go, g, &canvas});
    const HitWalk down{inSelf, scale, false, walk.chainActive};
    for (size_t i = 0; i < t.childCount(); ++i)
        collectHits(t.child(i)->gameObject(), canvas, p, hits, false, down);
}

template <typename Visit>
void UiSystem::visitHits(Point p, Visit&& visit) {
    const auto& order = sortedCanvases();
    for (size_t k = order.size(); k-- > 0;) {
        Canvas* c = order[k];
        if (ancestorBlocks(*c)) continue;
        // One buffer serves every canvas, so visit must copy what it keeps and must not start
        // another raycast.
        scratch_.clear();
        collectHits(c->gameObject(), *c, p, scratch_, true, HitWalk{});
        if (visit(scratch_)) return;
    }
}

void UiSystem::raycastAll(Point p, std::vector<RaycastResult>& out) {
    out.clear();
    // Later in drawing order is on top.
    visitHits(p, [&](const std::vector<RaycastResult>& hits) {
        // Hits arrive in drawing order and are reversed: A then B on the top canvas and C on the
        // one below give B, A, C.
        out.insert(out.end(), hits.rbegin(), hits.rend());
        return false;
    });
}

RaycastResult UiSystem::raycast(Point p) {
    RaycastResult top;
    visitHits(p, [&](const std::vector<RaycastResult>& hits) {
        if (hits.empty()) return false;
        // The last hit of the first canvas that has one is the topmost; lower canvases are not
        // walked. Without any hit the result's pointers stay null.
        top = hits.back();
        return true;
    });
    return top;
}

void UiSystem::handleInput(const render::InputEvent& e) {
    using T = render::InputEvent::Type;
    switch (e.type) {
        case T::PointerDown:
            // A press outside the focused text field ends its editing.
            if (InputField* field = InputField::focused()) {
                // This comes before pointerDown, so the old field's editing ends before the press
                // is delivered. A press that hits nothing ends it too.
                GameObject* hit = raycast(e.pos).gameObject;
                if (!hit || !hit->transform().isChildOf(field->gameObject().transform()))
                    field->blur();
            }
            events_->pointerDown(e.pos, e.pointerId);
            break;
        case T::PointerMove:
            events_->pointerMove(e.pos, e.pointerId);
            break;
        case T::PointerUp:
            events_->pointerUp(e.pos, e.pointerId);
            break;
        case T::Key:
            if (InputField* field = InputField::focused(); field && e.down)
                field->handleKey(e.key, e.mods);
            break;
        case T::TextInput:
            if (InputField* field = InputField::focused()) field->insertText(e.text);
            break;
        case T::TextEditing:
            if (InputField* field = InputField::focused()) field->setComposition(e.text);
            break;
        default:
            break;
    }
}

float UiSystem::scaleFactor() {
    // Only the first root canvas in drawing order counts; if it has no scaler the loop ends and
    // the screen-based fallback is used.
    for (Canvas* c : sortedCanvases()) {
        if (!c->isRootCanvas()) continue;
        if (CanvasScaler* s = c->gameObject().getComponent<CanvasScaler>()) return s->scaleFactor();
        break;
    }
    return scaleCanvas(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()),
                       1080, 1920, 0)
        .scaleFactor;
}

Point UiSystem::layoutSize() {
    for (Canvas* c : sortedCanvases()) {
        // Reads the rect left by the last layout; this call does not run the layout pass itself.
        if (c->isRootCanvas()) return ensureRect(c->gameObject()).size();
    }
    const ScalerResult r = scaleCanvas(static_cast<float>(Screen::width()),
                                       static_cast<float>(Screen::height()), 1080, 1920, 0);
    return {r.width, r.height};
}

}  // namespace engine::ui
