// Screen adaptation. The interface is laid out for the root canvas's reference resolution; on
// other screen shapes:
//   UI_AutoAspect (on a panel root) shrinks the panel on screens taller than the reference,
//   UIBgScale (on a background) grows it so that it still covers the screen,
//   UIButtonScale (on an edge button) moves it outward so that it stays at the screen's edge.
// Children follow their root's resize counter: each re-applies itself once after every resize
// of the root, whichever was created first.
#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine::ui {
class CanvasScaler;
}

// Width and height ratios of the screen to the reference resolution.
struct ScreenRatios {
    float wr = 1;
    float hr = 1;
};
ScreenRatios screenRatios(const engine::ui::CanvasScaler* scaler);

class UI_AutoAspect : public engine::Behaviour {
public:
    void Resize();
    void setCanvasScaler(engine::ui::CanvasScaler* scaler) { canvasScaler = scaler; }
    engine::ui::CanvasScaler* scaler() const { return canvasScaler; }
    uint32_t refreshTimes() const { return m_refreshTimes; }

protected:
    void awake() override;
    void start() override;
    void update() override;

private:
    float sx = 1, sy = 1, sz = 1;
    int32_t sw = 0, sh = 0;
    engine::ui::CanvasScaler* canvasScaler = nullptr;
    uint32_t m_refreshTimes = 0;
};

// Shared by UIBgScale and UIButtonScale: finds the root's UI_AutoAspect and follows its count.
class UIAdaptChild : public engine::Behaviour {
public:
    virtual void Resize() = 0;
    uint32_t refreshTimes() const { return m_refreshTimes; }

protected:
    void start() override;
    void update() override;
    void followRoot();

    float sx = 0, sy = 0, sz = 0;
    engine::Handle<UI_AutoAspect> m_auto;
    uint32_t m_refreshTimes = 0;
};

class UIBgScale : public UIAdaptChild {
public:
    void Resize() override;

protected:
    void awake() override;
};

class UIButtonScale : public UIAdaptChild {
public:
    void Resize() override;

protected:
    void awake() override;
};
