/*
 * Builds a whole screen as JSON text, registers it as a template, instantiates it and then brings
 * parts of it to life. The small helpers make JSON nodes, templateJson() nests them into one tree,
 * and the constructor looks nodes up by path to attach two tweens and a click handler. Those
 * paths, such as "Dialog/Frame/OkBtn", have to match the node names in the JSON: a lookup that
 * finds nothing skips its step without an error. The positions are in the 1080 by 1920 layout
 * space that the root's canvas scaler declares.
 */
#include "tests/support/UiDemo.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Template.h"

namespace cats::app {

using nlohmann::json;

namespace {

constexpr const char* kTemplate = "App/DemoMain";
// Board and dialog origins are in screen layout space. Nodes inside the board need them converted
// to the board's own space, and okButtonCentre() relies on the dialog's numbers staying the ones
// the template was built with.
constexpr float kCell = 176.0f, kGap = 8.0f, kBoardX = 84.0f, kBoardY = 390.0f;
constexpr float kDialogX = 140.0f, kDialogY = 700.0f, kDialogW = 800.0f, kDialogH = 520.0f;

// A rect placed by its top-left corner in the parent's space (y down).
json at(float x, float y, float w, float h) {
    // nlohmann::json turns a brace list into an object when every element is a pair starting with
    // a string, and into an array otherwise. So the outer list becomes an object, while {w, h} and
    // {x, y} become arrays of two numbers.
    return {{"anchorMin", {0, 0}},
            {"anchorMax", {0, 0}},
            {"pivot", {0, 0}},
            {"size", {w, h}},
            {"pos", {x, y}}};
}

// Children default to an empty array, not null, and the key is present even on a leaf, so a caller
// can append to it later as the board cells do.
json node(std::string name, json rect, json components, json children = json::array()) {
    return {{"name", std::move(name)},
            {"rect", std::move(rect)},
            {"components", std::move(components)},
            {"children", std::move(children)}};
}

// Pictures made here and in sliced() opt out of raycasts. An image that should keep the engine's
// default has to be written out by hand, as OkBtn and CancelBtn are.
json image(const char* sprite) {
    return {{"type", "Image"}, {"sprite", sprite}, {"raycastTarget", false}};
}

json sliced(const char* sprite, float l, float t, float r, float b) {
    return {{"type", "Image"},
            {"sprite", sprite},
            {"imageType", "sliced"},
            {"border", {l, t, r, b}},
            {"raycastTarget", false}};
}

json text(const char* s, float size, const char* color = "#ffffff", bool outline = true) {
    json t = {{"type", "Text"},
              {"text", s},
              {"fontSize", size},
              {"color", color},
              {"alignment", "MiddleCenter"},
              {"raycastTarget", false}};
    // Without an outline both keys are left out, rather than written with a zero width.
    if (outline) {
        t["outline"] = "#5a3214";
        t["outlineWidth"] = 3;
    }
    return t;
}

json icon(const char* name, const char* sprite, float x, float y, float size) {
    return node(name, at(x, y, size, size), {image(sprite)});
}

}  // namespace

// Needs no running engine, and the same count gives the same text. A count of 30 or more fills the
// board; zero or less leaves every cell empty.
std::string UiDemo::templateJson(int cats) {
    // The fill of the experience bar is worked out by hand to match its label: the bar is 300 wide
    // with a margin of 4 on both sides, so 292 is available, and 62% of that is 181. Change the
    // text and the width together.
    json top = node(
        "TopBar", at(0, 0, 1080, 230), {image("ui/main/topbar.svg")},
        {icon("LevelBadge", "ui/main/level_badge.svg", 24, 50, 140),
         node("Level", at(24, 60, 140, 130), {text("12", 52)}),
         node("ExpBar", at(180, 150, 300, 40), {sliced("ui/common/progress_bg.svg", 20, 0, 20, 0)},
              {node("Fill", at(4, 4, 181, 32),
                    {sliced("ui/common/progress_fill.svg", 16, 0, 16, 0)}),
               node("ExpText", at(0, 0, 300, 40), {text("Lv.12  62%", 30)})}),
         node("Gold", at(540, 70, 250, 64), {sliced("ui/main/counter_bg.svg", 32, 32, 32, 32)},
              {icon("Coin", "ui/icons/coin.svg", -30, -12, 88),
               node("GoldNum", at(50, 0, 190, 64), {text("1.25M", 40)})}),
         node("Diamond", at(830, 70, 220, 64), {sliced("ui/main/counter_bg.svg", 32, 32, 32, 32)},
              {icon("Gem", "ui/icons/diamond.svg", -30, -12, 88),
               node("DiamondNum", at(50, 0, 160, 64), {text("320", 40)})})});

    json cells = json::array();
    for (int i = 0; i < 30; ++i) {
        // Five cells to a row, moved from screen space into the board's by subtracting the board's
        // origin (54, 350), which must agree with the Board node below. Cell 7 is column 2, row 1:
        // x = 84 + 2 * 184 - 54 = 398 and y = 390 + 184 - 350 = 224.
        const float x = kBoardX + float(i % 5) * (kCell + kGap) - 54.0f;
        const float y = kBoardY + float(i / 5) * (kCell + kGap) - 350.0f;
        json cell = node("Cell" + std::to_string(i), at(x, y, kCell, kCell),
                         {image("ui/main/board_cell.svg")});
        // The cat hangs from the middle of the cell's bottom edge, its pivot 12 above it. With 95%
        // of its 160 height above the pivot it spans y 12 to 172 of the 176 high cell.
        if (i < cats) {
            // Eight pictures used in turn: cells 0 and 8 both show cat_01. The leading zero is
            // part of the literal, so this form suits numbers up to 9.
            const std::string sprite = "cats/cat_0" + std::to_string(i % 8 + 1) + ".svg";
            // Pivot near the feet, so the wobble rocks the cat on the spot.
            json catRect = {{"anchorMin", {0.5, 1}},
                            {"anchorMax", {0.5, 1}},
                            {"pivot", {0.5, 0.95}},
                            {"size", {160, 160}},
                            {"pos", {0, -12}}};
            cell["children"].push_back(
                node("Cat", catRect,
                     {{{"type", "Image"}, {"sprite", sprite}, {"raycastTarget", false}}}));
        }
        cells.push_back(std::move(cell));
    }
    json board = node("Board", at(54, 350, 972, 1160),
                      {sliced("ui/main/board_bg.svg", 56, 56, 56, 56)}, cells);

    // 1660 + 260 = 1920, so the bar ends at the bottom of the reference height.
    json bottom =
        node("BottomBar", at(0, 1660, 1080, 260), {image("ui/main/bottom_bar.svg")},
             {icon("Shop", "ui/icons/shop.svg", 30, 60, 128),
              icon("Task", "ui/icons/task.svg", 170, 60, 128),
              node("Buy", at(330, 50, 420, 150),
                   {sliced("ui/common/button_green.svg", 40, 36, 40, 36), {{"type", "Button"}}},
                   {node("Label", at(0, 0, 420, 140), {text("购买 Buy", 48)})}),
              icon("SignIn", "ui/icons/signin.svg", 780, 60, 128),
              icon("Settings", "ui/icons/settings.svg", 922, 60, 128)});

    // Placed relative to Frame, not to the screen. okButtonCentre() repeats this offset and size,
    // so move both together.
    json okButton = node("OkBtn", at(440, kDialogH - 150, 280, 110),
                         {{{"type", "Image"},
                           {"sprite", "ui/common/button_green.svg"},
                           {"imageType", "sliced"},
                           {"border", {40, 36, 40, 36}}},
                          {{"type", "Button"}, {"pressedScale", 0.95}}},
                         {node("Label", at(0, 0, 280, 100), {text("确定", 44)})});
    // The dialog stretches over its parent, and its colour ends in the alpha: 96 hex is 150 of
    // 255, about 59% black.
    json dialog = node(
        "Dialog", {{"stretch", true}},
        {{{"type", "Image"},
          {"sprite", "ui/common/white.svg"},
          {"color", "#00000096"}}},  // backdrop
        {node(
            "Frame", at(kDialogX, kDialogY, kDialogW, kDialogH),
            {sliced("ui/common/panel_frame.svg", 56, 56, 56, 56)},
            {node("Ribbon", at(140, -50, 520, 119), {image("ui/common/title_ribbon.svg")}),
             node("Title", at(140, -42, 520, 90), {text("提示", 52)}),
             icon("Close", "ui/common/button_close.svg", kDialogW - 90, 10, 80),
             node(
                 "Des", at(70, 110, kDialogW - 140, 220),
                 {text("金币不足，是否观看视频获得金币？\nNot enough gold. Watch a video for more?",
                       42, "#6e401e", false)}),
             node("CancelBtn", at(80, kDialogH - 150, 280, 110),
                  {{{"type", "Image"},
                    {"sprite", "ui/common/button_gray.svg"},
                    {"imageType", "sliced"},
                    {"border", {40, 36, 40, 36}},
                    {"gray", true}}},
                  {node("Label", at(0, 0, 280, 100), {text("取消", 44, "#fff8e6")})}),
             okButton})});

    // Starts out of sight: at y -100 and 96 high, its lower edge is at -4. The constructor's tween
    // brings it down. The x of 190 centres it, (1080 - 700) / 2.
    json tip = node("TopTip", at(190, -100, 700, 96),
                    {{{"type", "Image"},
                      {"sprite", "ui/common/toptip_bg.svg"},
                      {"imageType", "sliced"},
                      {"border", {40, 40, 40, 40}},
                      {"color", "#ffffffeb"},
                      {"raycastTarget", false}}},
                    {node("Text", at(0, 0, 700, 96),
                          {text("每秒产出 +1,250 金币  Gold +1,250/s", 36, "#ffffff", false)})});

    json root =
        node("DemoMain", json::object(),
             {{{"type", "Canvas"}, {"sortingOrder", 0}},
              {{"type", "CanvasScaler"}, {"referenceResolution", {1080, 1920}}, {"match", 0}}},
             {node("Background", {{"stretch", true}}, {image("ui/main/background.svg")}), top,
              board, bottom, dialog, tip});
    return root.dump();
}

// Component types are registered before the template that names them is instantiated. If that
// yields no root, both pointers stay null and the other methods still work.
UiDemo::UiDemo(int cats) {
    engine::ui::registerEngineComponents();
    auto& library = engine::ui::TemplateLibrary::instance();
    library.add(kTemplate, templateJson(cats));
    root_ = library.instantiate(kTemplate, nullptr);
    if (!root_) return;
    engine::Transform& t = root_->transform();
    dialog_ = t.find("Dialog") ? &t.find("Dialog")->gameObject() : nullptr;

    // Cell 7 holds a cat when the count is at least 8; with fewer there is no wobble. The start
    // angle is set first because the tween runs from the current rotation, here from -12 to 12
    // degrees and back without end. The link ties the tween to the cat, so it does not go on after
    // the cat is destroyed.
    if (engine::Transform* cat = t.find("Board/Cell7/Cat")) {
        cat->setLocalRotationZ(-12.0f);
        engine::tween::localRotate(*cat, 12.0f, 0.5f)
            .setEase(engine::Ease::InOutQuad)
            .setLoops(-1, engine::LoopType::Yoyo)
            .setLink(&cat->gameObject());
    }
    if (engine::Transform* tip = t.find("TopTip")) {
        auto* rect = engine::ui::RectTransform::of(tip->gameObject());
        // OutBack runs a little past 260 before settling there. The lambda keeps a raw pointer to
        // the rect, which the link to the same object protects from use after its destruction.
        engine::tween::value(-100.0f, 260.0f, 0.3f,
                             [rect](float y) {
                                 // The setter takes both coordinates, so the x from the template
                                 // is repeated.
                                 rect->setAnchoredPosition({190.0f, y});
                             })
            .setEase(engine::Ease::OutBack)
            .setLink(&tip->gameObject());
    }
    if (engine::Transform* ok = t.find("Dialog/Frame/OkBtn")) {
        if (auto* button = ok->gameObject().getComponent<engine::ui::Button>()) {
            // The listener copies the pointer instead of capturing this, so it does not depend on
            // the UiDemo object. It cannot be null here, since the button was found beneath
            // Dialog.
            engine::GameObject* dialog = dialog_;
            button->onClick().addListener([dialog] { dialog->setActive(false); });
        }
    }
}

UiDemo::~UiDemo() {
    // Runs while the engine still exists, so a UiDemo must be destroyed before the engine is.
    if (root_) engine::destroyImmediate(root_);
}

bool UiDemo::dialogOpen() const {
    // Looks at the dialog's own flag, which the confirm button clears, and not at its parents. A
    // missing dialog counts as closed.
    return dialog_ && dialog_->activeSelf();
}

engine::render::Point UiDemo::okButtonCentre() const {
    // Frame origin plus button offset plus half the button's size: x = 140 + 440 + 140 = 720, y =
    // 700 + 370 + 55 = 1125.
    return {kDialogX + 440.0f + 140.0f, kDialogY + kDialogH - 150.0f + 55.0f};
}

}  // namespace cats::app
