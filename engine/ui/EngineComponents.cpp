// Template factories for the engine's own components; the keys are listed in TEMPLATES.md.
#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Effects.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ListView.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SoundPlayer.h"
#include "engine/ui/Template.h"
#include "engine/ui/Toggle.h"

namespace engine::ui {
namespace {

using nlohmann::json;

// Maps 8-bit channels onto the 0 to 1 range: 255 becomes 1.0 and 51 becomes 0.2. Dividing by a
// float keeps the fraction that integer division would drop.
Color toColor(Rgba8 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// A missing key, a value that is not a string and a string parseColor rejects all end in the
// fallback, so a bad colour in a template never stops the build here.
Color colorKey(const json& j, const char* key, Color fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return fallback;
    auto c = parseColor(it->get<std::string>());
    return c ? toColor(*c) : fallback;
}

// A name that parseAlignment does not recognise gives the fallback; callers cannot tell it from an
// absent key.
Alignment alignmentKey(const json& j, const char* key, Alignment fallback) {
    auto a = parseAlignment(jsonString(j, key));
    return a.value_or(fallback);
}

// Shared by every factory here that builds a graphic. The fallbacks for colour and raycast target
// are the graphic's present values, so absent keys leave the component's own defaults alone.
void readGraphic(Graphic& g, const json& j) {
    g.setColor(colorKey(j, "color", g.color()));
    // Comes after the colour so that an explicit alpha has the last word over one carried in the
    // colour string. The presence test matters: without it the fallback of 1 would be applied to
    // every graphic that gives no alpha.
    if (j.contains("alpha")) g.setAlpha(jsonFloat(j, "alpha", 1));
    g.setRaycastTarget(jsonBool(j, "raycastTarget", g.raycastTarget()));
}

// Accepts only an array of exactly four entries, taken in the order of Padding's fields. Any other
// shape yields a default Padding, not an error.
Padding paddingKey(const json& j) {
    auto it = j.find("padding");
    Padding p;
    if (it != j.end() && it->is_array() && it->size() == 4) {
        float v[4];
        // An entry that is not a number counts as 0 and its neighbours keep their places: [4, "x",
        // 8, 2] is read as 4, 0, 8, 2.
        for (int i = 0; i < 4; ++i) v[i] = (*it)[i].is_number() ? (*it)[i].get<float>() : 0.0f;
        p = {v[0], v[1], v[2], v[3]};
    }
    return p;
}

// A key naming another object of the template, resolved once the tree exists.
template <class Fn>
void withPath(const json& j, const char* key, InstantiateContext& ctx, Fn fn) {
    const std::string path = jsonString(j, key);
    if (path.empty()) return;
    // The callback runs after this function has returned, so it owns copies of the path, the key
    // text and fn, and does not touch the json. The context is held by reference and must
    // therefore outlive its deferred calls. When require finds no object, fn is skipped.
    ctx.defer([&ctx, path, key = std::string(key), fn]() {
        if (GameObject* go = ctx.require(path, key)) fn(*go);
    });
}

Component* makeImage(GameObject& go, const json& j, InstantiateContext&) {
    auto* img = go.addComponent<Image>();
    readGraphic(*img, j);
    img->setSprite(jsonString(j, "sprite"));
    const std::string type = jsonString(j, "imageType", "simple");
    // An unknown type name falls through to Simple. The fill and border keys below are read
    // whatever the type is, so they take no part in this choice.
    img->setType(type == "sliced"   ? Image::Type::Sliced
                 : type == "filled" ? Image::Type::Filled
                                    : Image::Type::Simple);
    // Four entries in the order left, top, right, bottom. An array of another length is ignored
    // and the image keeps the border it has.
    if (auto b = j.find("border"); b != j.end() && b->is_array() && b->size() == 4) {
        render::Borders br;
        br.left = (*b)[0].get<float>();
        br.top = (*b)[1].get<float>();
        br.right = (*b)[2].get<float>();
        br.bottom = (*b)[3].get<float>();
        img->setBorder(br);
    }
    const std::string fm = jsonString(j, "fillMethod", "horizontal");
    img->setFillMethod(fm == "vertical" ? Image::FillMethod::Vertical
                       : fm == "radial" ? Image::FillMethod::Radial
                                        : Image::FillMethod::Horizontal);
    img->setFillAmount(jsonFloat(j, "fillAmount", 1));
    img->setFillOrigin(jsonInt(j, "fillOrigin", 0));
    img->setGray(jsonBool(j, "gray", false));
    img->setPreserveAspect(jsonBool(j, "preserveAspect", false));
    // Stays last so that the sprite, type and border are already in place when the image is asked
    // to size itself.
    if (jsonBool(j, "nativeSize", false)) img->setNativeSize();
    return img;
}

Component* makeText(GameObject& go, const json& j, InstantiateContext&) {
    auto* t = go.addComponent<Text>();
    readGraphic(*t, j);
    t->setText(jsonString(j, "text"));
    // Sizes come from files that may be downloaded: keep them to what a font can be.
    t->setFontSize(std::clamp(jsonFloat(j, "fontSize", t->fontSize()), 1.0f, 400.0f));
    t->setAlignment(alignmentKey(j, "alignment", Alignment::MiddleCenter));
    // A reference into the text's own style: the assignments below take effect directly, and each
    // key left out keeps the value already there.
    auto& s = t->style();
    s.wrap = jsonBool(j, "wrap", s.wrap);
    s.bold = jsonBool(j, "bold", s.bold);
    s.bestFit = jsonBool(j, "bestFit", s.bestFit);
    // The minimum has to be settled first because it is the lower bound of the next clamp. It
    // cannot exceed 400, so that clamp always gets a valid range. With minSize 30 and maxSize 20,
    // the maximum ends up as 30.
    s.minSize = std::clamp(jsonFloat(j, "minSize", s.minSize), 1.0f, 400.0f);
    s.maxSize = std::clamp(jsonFloat(j, "maxSize", s.maxSize), s.minSize, 400.0f);
    s.lineSpacing = jsonFloat(j, "lineSpacing", s.lineSpacing);
    // The presence of the key turns the outline on, not its value: one that cannot be read as a
    // colour still gives a black outline, 2 wide unless outlineWidth says otherwise. The shadow
    // key works the same way, with half-transparent black and an offset of 2, 2.
    if (j.contains("outline"))
        t->setOutline(colorKey(j, "outline", Color::black()), jsonFloat(j, "outlineWidth", 2));
    if (j.contains("shadow"))
        t->setShadow(colorKey(j, "shadow", Color(0, 0, 0, 0.5f)),
                     jsonPoint(j, "shadowOffset", {2, 2}));
    return t;
}

Component* makeButton(GameObject& go, const json& j, InstantiateContext& ctx) {
    auto* b = go.addComponent<Button>();
    b->setInteractable(jsonBool(j, "interactable", true));
    b->setPressedColor(colorKey(j, "pressedColor", b->pressedColor()));
    b->setDisabledColor(colorKey(j, "disabledColor", b->disabledColor()));
    b->setPressedScale(jsonFloat(j, "pressedScale", 1));
    // The target is looked up later, when this button may already have been destroyed. The
    // callback therefore holds a handle and tests it, where a raw pointer could dangle. The toggle
    // and slider factories do the same.
    Handle<Button> h(b);
    withPath(j, "target", ctx, [h](GameObject& t) {
        if (Button* btn = h.get()) btn->setTargetGraphic(t.getComponent<Graphic>());
    });
    return b;
}

Component* makeToggle(GameObject& go, const json& j, InstantiateContext& ctx) {
    auto* t = go.addComponent<Toggle>();
    // Sets the starting state without the change notification, so building a template does not
    // look like a user's tap. The checkmark and the group are attached by deferred callbacks, and
    // by then the toggle already has this state.
    t->setIsOnWithoutNotify(jsonBool(j, "isOn", false));
    t->setInteractable(jsonBool(j, "interactable", true));
    Handle<Toggle> h(t);
    withPath(j, "checkmark", ctx, [h](GameObject& c) {
        if (Toggle* tg = h.get()) tg->setCheckmark(&c);
    });
    withPath(j, "group", ctx, [h](GameObject& g) {
        if (Toggle* tg = h.get()) tg->setGroup(g.getComponent<ToggleGroup>());
    });
    return t;
}

Component* makeSlider(GameObject& go, const json& j, InstantiateContext& ctx) {
    auto* s = go.addComponent<Slider>();
    // Whole numbers and range go in before the value, so that the value is set against the
    // template's own limits and not the ones a new slider starts with. Setting it without
    // notification keeps listeners quiet during the build.
    s->setWholeNumbers(jsonBool(j, "wholeNumbers", false));
    s->setRange(jsonFloat(j, "min", 0), jsonFloat(j, "max", 1));
    s->setValueWithoutNotify(jsonFloat(j, "value", 0));
    s->setInteractable(jsonBool(j, "interactable", true));
    const std::string dir = jsonString(j, "direction", "leftToRight");
    s->setDirection(dir == "rightToLeft"   ? Slider::Direction::RightToLeft
                    : dir == "bottomToTop" ? Slider::Direction::BottomToTop
                    : dir == "topToBottom" ? Slider::Direction::TopToBottom
                                           : Slider::Direction::LeftToRight);
    Handle<Slider> h(s);
    withPath(j, "fill", ctx, [h](GameObject& f) {
        if (Slider* sl = h.get()) sl->setFillRect(&ensureRect(f));
    });
    return s;
}

// Common to the horizontal and vertical groups. Apart from the padding helper, absent keys get the
// fixed fallbacks written here, not the layout's current values. The direction is not read from
// the template; the caller decides it.
void readLinear(LinearLayout& l, const json& j) {
    l.padding = paddingKey(j);
    l.spacing = jsonFloat(j, "spacing", 0);
    l.childAlignment = alignmentKey(j, "childAlignment", Alignment::UpperLeft);
    l.controlWidth = jsonBool(j, "controlWidth", false);
    l.controlHeight = jsonBool(j, "controlHeight", false);
    l.forceExpandWidth = jsonBool(j, "expandWidth", false);
    l.forceExpandHeight = jsonBool(j, "expandHeight", false);
    l.reverse = jsonBool(j, "reverse", false);
}

Component* makeGrid(GameObject& go, const json& j, InstantiateContext&) {
    auto* g = go.addComponent<GridLayoutGroup>();
    // A reference to the group's live settings, so the writes below need no call to store them
    // back. Cell size and spacing fall back to the values already held there.
    GridLayout& s = g->settings();
    s.padding = paddingKey(j);
    s.cellSize = jsonPoint(j, "cellSize", s.cellSize);
    s.spacing = jsonPoint(j, "spacing", s.spacing);
    // Corner names are compared exactly, capitals included: "upperRight" matches none of them and
    // gives UpperLeft.
    const std::string corner = jsonString(j, "startCorner", "UpperLeft");
    s.startCorner = corner == "UpperRight"   ? Corner::UpperRight
                    : corner == "LowerLeft"  ? Corner::LowerLeft
                    : corner == "LowerRight" ? Corner::LowerRight
                                             : Corner::UpperLeft;
    s.startAxis =
        jsonString(j, "startAxis", "horizontal") == "vertical" ? Axis::Vertical : Axis::Horizontal;
    s.childAlignment = alignmentKey(j, "childAlignment", Alignment::UpperLeft);
    const std::string c = jsonString(j, "constraint", "flexible");
    s.constraint = c == "columns" ? Constraint::FixedColumnCount
                   : c == "rows"  ? Constraint::FixedRowCount
                                  : Constraint::Flexible;
    // Read whichever constraint was chosen, so a template that asks for columns or rows without a
    // count gets 2.
    s.constraintCount = jsonInt(j, "constraintCount", 2);
    return g;
}

}  // namespace

// Ties each type name used in templates to the function that adds and fills the component, so it
// has to run before a template naming these types is built. Each factory returns the component it
// added to the given object.
void registerEngineComponents() {
    ComponentRegistry::registerType(
        "Canvas", [](GameObject& go, const json& j, InstantiateContext&) -> Component* {
            // World space is a constructor argument, so it is fixed as the canvas is created; the
            // sorting values are applied afterwards through setters.
            auto* c = go.addComponent<Canvas>(jsonBool(j, "worldSpace", false));
            c->setWorldLayer(jsonInt(j, "worldLayer", 0));
            c->setSortingOrder(jsonInt(j, "sortingOrder", 0));
            c->setSortingLayerName(jsonString(j, "sortingLayerName", "Default"));
            c->setOverrideSorting(jsonBool(j, "overrideSorting", true));
            return c;
        });
    ComponentRegistry::registerType(
        "CanvasScaler", [](GameObject& go, const json& j, InstantiateContext&) -> Component* {
            auto* s = go.addComponent<CanvasScaler>();
            s->setReferenceResolution(jsonPoint(j, "referenceResolution", {1080, 1920}));
            s->setMatchWidthOrHeight(jsonFloat(j, "match", 0));
            return s;
        });
    ComponentRegistry::registerType(
        "CanvasGroup", [](GameObject& go, const json& j, InstantiateContext&) -> Component* {
            auto* g = go.addComponent<CanvasGroup>();
            g->setAlpha(jsonFloat(j, "alpha", 1));
            g->setInteractable(jsonBool(j, "interactable", true));
            g->setBlocksRaycasts(jsonBool(j, "blocksRaycasts", true));
            g->setIgnoreParentGroups(jsonBool(j, "ignoreParentGroups", false));
            return g;
        });
    ComponentRegistry::registerType(
        "Mask", [](GameObject& go, const json& j, InstantiateContext&) -> Component* {
            auto* m = go.addComponent<Mask>();
            m->setShowMaskGraphic(jsonBool(j, "showGraphic", true));
            return m;
        });
    ComponentRegistry::registerType(
        "Graphic", [](GameObject& go, const json& j, InstantiateContext&) -> Component* {
            auto* g = go.addComponent<Graphic>();
            readGraphic(*g, j);
            return g;
        });
    ComponentRegistry::registerType("Image", makeImage);
    ComponentRegistry::registerType("Text", makeText);
    ComponentRegistry::registerType("Button", makeButton);
    ComponentRegistry::registerType("Toggle", makeToggle);
    ComponentRegistry::registerType(
        "ToggleGroup", [](GameObject& go, const json& j, InstantiateContext&) -> Component* {
            auto* g = go.addComponent<ToggleGroup>();
            g->setAllowSwitchOff(jsonBool(j, "allowSwitchOff", false));
            return g;
        });
    ComponentRegistry::registerType("Slider", makeSlider);
    ComponentRegistry::registerType(
        "HorizontalLayoutGroup",
        [](GameObject& go, const json& j, InstantiateContext&) -> Component* {
            auto* g = go.addComponent<HorizontalLayoutGroup>();
            readLinear(g->settings(), j);
            return g;
        });
    ComponentRegistry::registerType(
        "VerticalLayoutGroup",
        [](GameObject& go, const json& j, InstantiateContext&) -> Component* {
            auto* g = go.addComponent<VerticalLayoutGroup>();
            readLinear(g->settings(), j);
            // Both linear groups share one settings type and readLinear leaves this flag alone, so
            // it must be set here for the children to be stacked downwards.
            g->settings().vertical = true;
            return g;
        });
    ComponentRegistry::registerType("GridLayoutGroup", makeGrid);
    // These types are registered without a factory function. The effect classes among them
    // implement ITemplateReadable and take their keys in readTemplate, so a new key for one of
    // them belongs in that class and not here.
    ComponentRegistry::registerType<ListView>("ListView");
    ComponentRegistry::registerType<ScrollRect>("ScrollRect");
    ComponentRegistry::registerType<ParticleEffect>("ParticleEffect");
    ComponentRegistry::registerType<Animator>("Animator");
    ComponentRegistry::registerType<SkeletonAnimation>("SkeletonAnimation");
    ComponentRegistry::registerType<SoundPlayer>("SoundPlayer");
}

}  // namespace engine::ui
