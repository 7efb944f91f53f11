/*
 * Registers canvases with the UiSystem, fits a rect to the screen and works out whether canvas
 * groups let input through. Enabling a canvas gives it a fresh sequence number, registers it and,
 * for a root canvas, lays it out at once. Root, world-space and input questions are answered by
 * walking up the parents on each call, so no cached answer goes stale after reparenting.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {
namespace {
// One list shared by every engine in the process, built on first use.
std::vector<std::string>& sortingLayers() {
    static std::vector<std::string> layers{"Default"};
    return layers;
}
}  // namespace

void Canvas::setSortingLayers(std::vector<std::string> names) {
    sortingLayers() = std::move(names);
}

int Canvas::sortingLayerIndex(const std::string& name) {
    const auto& l = sortingLayers();
    auto it = std::find(l.begin(), l.end(), name);
    // An unknown name gets the list's size: with two layers known, it returns 2, after 0 and 1.
    return it == l.end() ? static_cast<int>(l.size()) : static_cast<int>(it - l.begin());
}

bool Canvas::isRootCanvas() const {
    // Starts at the parent, so the canvas never counts itself; disabled canvases above are passed
    // over.
    for (Transform* t = transform().parent(); t; t = t->parent()) {
        if (Canvas* c = t->gameObject().getComponent<Canvas>(); c && c->enabled()) return false;
    }
    return true;
}

bool Canvas::inWorld() const {
    for (const Transform* t = &transform(); t; t = t->parent()) {
        if (Canvas* c = t->gameObject().getComponent<Canvas>(); c && c->enabled() && c->worldSpace_)
            return true;
    }
    return false;
}

void Canvas::onEnable() {
    UiSystem& ui = UiSystem::of(gameObject().engine());
    sequence_ = ui.nextCanvasSequence();
    ui.registerCanvas(this);
    if (isRootCanvas()) ui.layoutCanvas(*this);
}

void Canvas::onDisable() {
    UiSystem::of(gameObject().engine()).unregisterCanvas(this);
}

void Canvas::onDestroy() {
    UiSystem::of(gameObject().engine()).unregisterCanvas(this);
}

void CanvasScaler::apply(RectTransform& rt) {
    scaleFactor_ = applyTo(rt, reference_, match_).scaleFactor;
}

ScalerResult CanvasScaler::applyTo(RectTransform& rt, Point reference, float match) {
    const ScalerResult r =
        scaleCanvas(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()),
                    reference.x, reference.y, match);
    const RectData& d = rt.data();
    // Writes the rect only when a compared value differs. A 1080 x 1920 result is centred at (540,
    // 960).
    if (d.sizeDelta.x != r.width || d.sizeDelta.y != r.height || d.pivot.x != 0.5f ||
        d.pivot.y != 0.5f || d.anchorMin.x != 0.5f || d.anchorMax.x != 0.5f) {
        RectData nd;
        nd.sizeDelta = {r.width, r.height};
        nd.anchoredPosition = {r.width * 0.5f, r.height * 0.5f};
        rt.setData(nd);
    }
    return r;
}

void CanvasGroup::setInteractable(bool v) {
    if (v == interactable_) return;
    interactable_ = v;
    refreshButtons();
}

void CanvasGroup::setIgnoreParentGroups(bool v) {
    if (v == ignoreParentGroups_) return;
    ignoreParentGroups_ = v;
    refreshButtons();
}

void CanvasGroup::refreshButtons() {
    for (Button* b : gameObject().getComponentsInChildren<Button>(true)) b->refreshLook();
}

bool groupsAllowInteraction(const GameObject& go) {
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        for (CanvasGroup* g : t->gameObject().getComponents<CanvasGroup>()) {
            // Tested before ignoreParentGroups, so a group that ignores its parents can still
            // refuse input itself.
            if (!g->interactable()) return false;
            if (g->ignoreParentGroups()) return true;
        }
    }
    return true;
}

}  // namespace engine::ui
