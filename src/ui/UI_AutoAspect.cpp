/*
 * Fits interface objects to screens whose shape differs from the canvas's reference resolution.
 * awake() stores an object's starting scale or position and Resize() computes from that stored
 * value, so repeated resizes do not add up. The root polls the screen size in update() and raises
 * a counter with each resize; children compare their own counter with it and read the ratios
 * through the root's scaler.
 */
#include "src/ui/UI_AutoAspect.h"

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"

// Without a scaler, or with a reference size that is not positive, both ratios stay 1, so objects
// keep their stored values and nothing is divided by zero.
ScreenRatios screenRatios(const engine::ui::CanvasScaler* scaler) {
    ScreenRatios r;
    if (!scaler) return r;
    const auto ref = scaler->referenceResolution();
    if (ref.x <= 0 || ref.y <= 0) return r;
    r.wr = static_cast<float>(engine::ui::Screen::width()) / ref.x;
    r.hr = static_cast<float>(engine::ui::Screen::height()) / ref.y;
    return r;
}

void UI_AutoAspect::awake() {
    const auto s = transform().localScale();
    sx = s.x;
    sy = s.y;
    sz = s.z;
}

void UI_AutoAspect::start() {
    if (!canvasScaler) canvasScaler = gameObject().getComponentInParent<engine::ui::CanvasScaler>();
    // A count above 0 means Resize() has already run, so it is not repeated here.
    if (canvasScaler && m_refreshTimes == 0) Resize();
}

void UI_AutoAspect::update() {
    if (engine::ui::Screen::width() != sw || engine::ui::Screen::height() != sh) Resize();
}

void UI_AutoAspect::Resize() {
    if (!canvasScaler) return;  // nothing to compare against yet; start() looks again
    sw = engine::ui::Screen::width();
    sh = engine::ui::Screen::height();
    const ScreenRatios r = screenRatios(canvasScaler);
    if (r.wr > r.hr) {
        transform().setLocalScale({sx, sy, sz});
    } else {
        // With a 1080x1920 reference, a 1080x2160 screen gives wr 1, hr 1.125 and k about 0.889.
        const float k = r.wr / r.hr;
        transform().setLocalScale({sx * k, sy * k, sz});
    }
    ++m_refreshTimes;
}

void UIAdaptChild::start() {
    m_auto = engine::Handle<UI_AutoAspect>(gameObject().getComponentInParent<UI_AutoAspect>());
    if (!m_auto) {
        engine::Log::error("root go must add UI_AutoAspect");
        return;
    }
    followRoot();
}

void UIAdaptChild::update() {
    if (!m_auto) {
        auto* found = gameObject().getComponentInParent<UI_AutoAspect>();
        if (!found) return;
        m_auto = engine::Handle<UI_AutoAspect>(found);
    }
    followRoot();
}

void UIAdaptChild::followRoot() {
    if (m_refreshTimes < m_auto->refreshTimes()) {
        Resize();
        // Overwrites the child's own increment, so several root resizes between two updates cost
        // one Resize().
        m_refreshTimes = m_auto->refreshTimes();
    }
}

void UIBgScale::awake() {
    const auto s = transform().localScale();
    sx = s.x;
    sy = s.y;
    sz = s.z;
}

void UIBgScale::Resize() {
    const ScreenRatios r = screenRatios(m_auto ? m_auto->scaler() : nullptr);
    const float f = r.wr > r.hr ? r.wr / r.hr : r.hr / r.wr;
    transform().setLocalScale({sx * f, sy * f, sz});
    ++m_refreshTimes;
}

void UIButtonScale::awake() {
    const auto p = transform().localPosition();
    sx = p.x;
    sy = p.y;
    sz = p.z;
}

void UIButtonScale::Resize() {
    const ScreenRatios r = screenRatios(m_auto ? m_auto->scaler() : nullptr);
    if (r.wr > r.hr)
        transform().setLocalPosition({sx * r.wr / r.hr, sy, sz});
    else
        transform().setLocalPosition({sx, sy * r.hr / r.wr, sz});
    ++m_refreshTimes;
}
