/*
 * Stateless helpers that bring the parts of a panel to a wanted state. The setters for text,
 * picture and visibility read the current value and write just a difference, while setGrayButton
 * writes on every call with a button. fitOneSize costs more: it measures the texts at falling
 * sizes through fitsAt and boxOf, then writes the size it settles on to the whole set.
 */
#include "src/ui/PanelView.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace cats::panelview {

void setText(engine::ui::Text* text, const std::string& value) {
    if (text && text->text() != value) text->setText(value);
}

void show(engine::GameObject* go, bool on) {
    if (go && go->activeSelf() != on) go->setActive(on);
}

void showButton(engine::ui::Button* button, bool on) {
    if (button) show(&button->gameObject(), on);
}

void setSprite(engine::ui::Image* image, const std::string& path) {
    if (image && image->sprite() != path) image->setSprite(path);
}

void setGrayButton(engine::ui::Button* button, bool enabled) {
    if (!button) return;
    button->setInteractable(enabled);
    // The caption and the icons on it too: a grey button with a green caption looks pressable.
    for (auto* g : button->gameObject().getComponentsInChildren<engine::ui::Graphic>())
        g->setGray(!enabled);
}

namespace {

// The rect a text lays out in; a fixed-size rect is known before the first layout pass.
engine::ui::Point boxOf(const engine::ui::Text& text) {
    const auto* rt = text.gameObject().getComponent<engine::ui::RectTransform>();
    if (!rt) return {};
    const auto& d = rt->data();
    // With equal anchors on both axes the parent's size plays no part, so sizeDelta is the size
    // itself. Stretched rects have to ask for the laid-out rect.
    if (d.anchorMin.x == d.anchorMax.x && d.anchorMin.y == d.anchorMax.y) return d.sizeDelta;
    return {rt->rect().w, rt->rect().h};
}

bool fitsAt(const engine::ui::Text& text, float size, bool wrap, engine::render::TextLayout& out) {
    const engine::ui::Point box = boxOf(text);
    // Measured on a copy of the style, so trying a size leaves the shown text as it is.
    engine::render::TextStyle st = text.style();
    st.bestFit = false;
    st.wrap = wrap;
    st.size = size;
    engine::render::FontCache::instance().layout(text.text(), st, wrap ? box.x : 0, 0, out);
    // Half a unit of slack keeps rounding in the layout from rejecting a text that just fits.
    return out.width <= box.x + 0.5f && out.height <= box.y + 0.5f;
}

}  // namespace

void fitOneSize(const std::vector<engine::ui::Text*>& texts) {
    float lo = 0, hi = 0;
    bool any = false;
    for (const engine::ui::Text* t : texts) {
        if (!t) continue;
        const auto& st = t->style();
        // A text without best fit counts as a range of one size, which pins the common range to
        // it.
        const float tmin = st.bestFit ? st.minSize : st.size;
        const float tmax = st.bestFit ? st.maxSize : st.size;
        lo = any ? std::max(lo, tmin) : tmin;
        hi = any ? std::min(hi, tmax) : tmax;
        any = true;
    }
    if (!any) return;
    // Ranges that do not overlap leave hi below lo: 10 to 12 with 16 to 20 gives lo 16 and hi 12,
    // and hi is raised to 16.
    hi = std::max(hi, lo);
    engine::render::TextLayout layout;
    auto allFit = [&](float size, bool wrap) {
        for (const engine::ui::Text* t : texts)
            if (t && !t->text().empty() && !fitsAt(*t, size, wrap, layout)) return false;
        return true;
    };
    for (bool wrap : {false, true}) {
        // Steps down by 1 and stops exactly on lo: from 15.5 with lo 14 it tries 15.5, 14.5, 14.
        float size = hi;
        while (size > lo && !allFit(size, wrap)) size = std::max(lo, size - 1);
        // The wrapped pass is the last resort and is applied even if some text still overflows at
        // lo. A failed one-line pass changes nothing.
        if (allFit(size, wrap) || wrap) {
            for (engine::ui::Text* t : texts) {
                if (!t) continue;
                t->style().bestFit = false;
                t->style().wrap = wrap;
                t->setFontSize(size);
            }
            return;
        }
    }
}

std::string format(std::string text, const std::vector<std::string>& values) {
    for (size_t k = 0; k < values.size(); ++k) {
        const std::string key = "{" + std::to_string(k) + "}";
        // The search resumes behind the inserted value, so a value that contains its own key
        // cannot loop forever.
        for (size_t at = text.find(key); at != std::string::npos;
             at = text.find(key, at + values[k].size()))
            text.replace(at, key.size(), values[k]);
    }
    return text;
}

}  // namespace cats::panelview
