// Canvases, their scaler, groups and masks.
//
// A root canvas (no canvas above it) covers the screen; its CanvasScaler decides the layout size
// (1080 x 1920 reference, portrait). Canvases draw in the order of their sorting layer, then
// sorting order, then the order they were enabled in. A nested canvas with overrideSorting draws
// apart from its parent at its own order (so a dragged item can be lifted above its siblings).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/tween/Tween.h"
#include "engine/ui/LayoutMath.h"

namespace engine::ui {

class RectTransform;

class Canvas : public Behaviour {
public:
    Canvas() = default;
    // addComponent<Canvas>(true) makes a world-space canvas from the start (see worldSpace()).
    explicit Canvas(bool worldSpace) : worldSpace_(worldSpace) {}

    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int order) { sortingOrder_ = order; }
    const std::string& sortingLayerName() const { return sortingLayer_; }
    void setSortingLayerName(std::string name) { sortingLayer_ = std::move(name); }
    bool overrideSorting() const { return overrideSorting_; }
    void setOverrideSorting(bool v) { overrideSorting_ = v; }

    // A world-space canvas is drawn by the world's cameras instead of over the screen: its rects
    // are in world units with y up, it is not fitted to the screen and takes no pointer input.
    // Its pictures are drawn; its texts and masks are not. `worldLayer` is the render layer a
    // camera's culling mask picks. Choose the space before the canvas is first enabled: an
    // enabled screen canvas has already been fitted to the screen.
    bool worldSpace() const { return worldSpace_; }
    void setWorldSpace(bool v) { worldSpace_ = v; }
    int worldLayer() const { return worldLayer_; }
    void setWorldLayer(int layer) { worldLayer_ = layer; }
    // This canvas or one above it is world-space.
    bool inWorld() const;

    // No enabled canvas above it.
    bool isRootCanvas() const;
    // Draws as its own entry: a root canvas, or a nested one with overrideSorting.
    bool drawsSeparately() const { return isRootCanvas() || overrideSorting_; }
    uint64_t enableSequence() const { return sequence_; }

    // Sorting layers in drawing order; unknown names draw after all known ones.
    static void setSortingLayers(std::vector<std::string> names);
    static int sortingLayerIndex(const std::string& name);

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    int sortingOrder_ = 0;
    std::string sortingLayer_ = "Default";
    bool overrideSorting_ = true;
    bool worldSpace_ = false;
    int worldLayer_ = 0;
    uint64_t sequence_ = 0;
};

class CanvasScaler : public Component {
public:
    Point referenceResolution() const { return reference_; }
    void setReferenceResolution(Point r) { reference_ = r; }
    float matchWidthOrHeight() const { return match_; }
    void setMatchWidthOrHeight(float m) { match_ = m; }
    // Screen pixels per layout unit, as of the last layout.
    float scaleFactor() const { return scaleFactor_; }

    // Sizes the canvas's rect for the current Screen resolution.
    void apply(RectTransform& canvasRect);
    static ScalerResult applyTo(RectTransform& canvasRect, Point reference, float match);

private:
    Point reference_{1080.0f, 1920.0f};
    float match_ = 0.0f;
    float scaleFactor_ = 1.0f;
};

// Fades, switches input and lets rays through for a whole subtree; a tween fade target.
class CanvasGroup : public Component, public AlphaTarget {
public:
    float alpha() const override { return alpha_; }
    void setAlpha(float a) override { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }
    bool interactable() const { return interactable_; }
    // Buttons below show the change at once (their disabled tint).
    void setInteractable(bool v);
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void setBlocksRaycasts(bool v) { blocksRaycasts_ = v; }
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void setIgnoreParentGroups(bool v);

private:
    void refreshButtons();

    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

// Clips its children's drawing and raycasts to its rect.
class Mask : public Behaviour {
public:
    bool showMaskGraphic() const { return showGraphic_; }
    void setShowMaskGraphic(bool v) { showGraphic_ = v; }

private:
    bool showGraphic_ = true;
};

// Whether every group from `go` up allows interaction (stopping at one that ignores its parents).
bool groupsAllowInteraction(const GameObject& go);

}  // namespace engine::ui
