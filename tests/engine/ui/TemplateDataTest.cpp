// Tests engine/ui/TemplateData.h: the template file format and its error messages.
#include "engine/ui/TemplateData.h"

#include <gtest/gtest.h>

namespace engine::ui {
namespace {

// Hands JSON text straight to parseTemplate and checks either the TemplateNode tree it returns or
// the error text, without creating any game objects. A component's props are still JSON after
// parsing, and the json* readers turn them into values when asked. The later tests therefore call
// those readers directly. They separate two kinds of bad value: one of the wrong kind yields the
// caller's default, while a number too large for the type throws TemplateError.
TEST(TemplateData, ParsesTreeRectsAndComponents) {
    const auto r = parseTemplate(R"({
      "name": "Dialog", "tag": "Panel",
      "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [20, 30], "offsetMax": [-20, -30]},
      "components": [{"type": "Image", "sprite": "ui/common/panel_frame.svg", "color": "#ff000080"}],
      "children": [
        {"name": "Bottom", "active": false, "scale": [2, 3], "rotation": 90,
         "children": [{"name": "OkBtn", "rect": {"stretch": true, "pos": [5, 6]},
                       "components": [{"type": "Button"}]}]}
      ]})");
    ASSERT_TRUE(r) << r.error();
    const TemplateNode& root = *r;
    EXPECT_EQ(root.name, "Dialog");
    EXPECT_EQ(root.tag, "Panel");
    EXPECT_TRUE(root.active);
    // With the anchors on the parent's corners, sizeDelta is offsetMax minus offsetMin: -20 - 20 =
    // -40 and -30 - 30 = -60.
    EXPECT_FLOAT_EQ(root.rect.sizeDelta.x, -40);
    EXPECT_FLOAT_EQ(root.rect.sizeDelta.y, -60);
    // Size alone would also fit other offsets, such as 0 and -60, so reading 30 back checks the
    // position too.
    EXPECT_FLOAT_EQ(offsetMin(root.rect).y, 30);
    ASSERT_EQ(root.components.size(), 1u);
    EXPECT_EQ(root.components[0].type, "Image");
    // The eight hex digits are red, green, blue, then alpha, so 80 at the end is the alpha.
    const Rgba8 c = jsonColor(root.components[0].props, "color", {});
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.a, 0x80);

    ASSERT_EQ(root.children.size(), 1u);
    const TemplateNode& bottom = root.children[0];
    EXPECT_FALSE(bottom.active);
    EXPECT_FALSE(bottom.hasRect);
    EXPECT_FLOAT_EQ(bottom.scale[1], 3);
    // The file gives only two scale numbers; the third axis stays at 1.
    EXPECT_FLOAT_EQ(bottom.scale[2], 1);
    EXPECT_FLOAT_EQ(bottom.rotation, 90);
    const TemplateNode& ok = bottom.children.at(0);
    EXPECT_TRUE(ok.hasRect);
    // The file has no anchor keys here; "stretch" alone must set the anchors.
    EXPECT_FLOAT_EQ(ok.rect.anchorMax.x, 1);
    EXPECT_FLOAT_EQ(ok.rect.anchoredPosition.y, 6);
    EXPECT_EQ(ok.components.at(0).type, "Button");
}

// Each fragment is matched anywhere in the error, and "/A/B" is the chain of node names down to
// the fault. The last row passes its length, 13 characters of JSON, the NUL and 4 more, because a
// view made from the bare literal would stop at the NUL.
TEST(TemplateData, RejectsBrokenFilesWithTheirPlace) {
    struct Case {
        std::string_view text;
        const char* errorPart;
    } cases[] = {
        {R"({"name": "A", )", "invalid JSON"},
        {R"([1, 2])", "object expected"},
        {R"({"tag": "x"})", "\"name\""},
        {R"({"name": "A", "children": [{"name": "B", "rect": {"pivot": [0.5]}}]})",
         "/A/B: rect.pivot"},
        {R"({"name": "A", "components": [{"sprite": "x"}]})", "/A: every component needs"},
        {R"({"name": "A", "children": {"name": "B"}})", "\"children\" must be a list"},
        {R"({"name": "A/B"})", "may not contain '/'"},
        {R"({"name": "A", "scale": [1, "2"]})", "bad scale"},
        // Sizes no layout needs, which would only overflow the pixel bounds drawn from them.
        {R"({"name": "C", "components": [{"type": "Canvas"}], "children": [{"name": "l", "rect": {"anchorMax": [4e20, 1]}, "components": [{"type": "Image"}]}]})",
         "/C/l: rect.anchorMax"},
        {R"({"name": "A", "rect": {"size": [1e400, 1]}})", "1e400"},
        {R"({"name": "A", "rect": {"pos": [-1000001, 0]}})", "rect.pos"},
        {R"({"name": "A", "scale": [1, 1e7]})", "bad scale"},
        // A NUL used to end the text for the reader, hiding whatever followed.
        {std::string_view("{\"name\": \"A\"}\0junk", 18), "NUL"},
    };
    for (const auto& c : cases) {
        const auto r = parseTemplate(c.text);
        EXPECT_FALSE(r) << c.text;
        EXPECT_NE(r.error().find(c.errorPart), std::string::npos) << c.text << " -> " << r.error();
    }

    // A hostile nesting is refused before anything recursive runs out of stack.
    std::string deep;
    // The second loop closes each object and list opened here, so the text is well formed and its
    // depth is the only reason to refuse it.
    for (int i = 0; i < 5000; ++i) deep += R"({"name": "n", "children": [)";
    deep += R"({"name": "leaf"})";
    for (int i = 0; i < 5000; ++i) deep += "]}";
    const auto r = parseTemplate(deep);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error().find("deeper than"), std::string::npos) << r.error().substr(0, 80);
}

TEST(TemplateData, ValueReadersFallBackOnWrongTypes) {
    const auto j = nlohmann::json::parse(R"({"n": "7", "b": 1, "c": "#12345", "a": "Middle"})");
    // A string holding digits is not converted to a number.
    EXPECT_EQ(jsonInt(j, "n", 3), 3);
    EXPECT_TRUE(jsonBool(j, "b", true));
    // Five digits make no colour, so the whole default comes back, alpha 4 included.
    EXPECT_EQ(jsonColor(j, "c", {1, 2, 3, 4}).a, 4);
    EXPECT_FALSE(parseAlignment(jsonString(j, "a")));
    EXPECT_EQ(parseAlignment("LowerRight"), Alignment::LowerRight);
    EXPECT_FALSE(parseColor("#12345g"));
    // The leading "Assets/" and the ".prefab" ending are dropped; a name without them passes
    // through unchanged.
    EXPECT_EQ(normalizeTemplatePath("Assets/Prefabs/UI/Cat.prefab"), "Prefabs/UI/Cat");
    EXPECT_EQ(normalizeTemplatePath("Prefabs/UI/TopTip"), "Prefabs/UI/TopTip");
}

// A number the type cannot hold is the template's fault, told apart from a program fault by
// its type, with the key in its text.
TEST(TemplateData, NumbersOutOfRangeThrowTheTemplatesError) {
    // 1e12 is too large for int but fits a float, while 1e300 is too large for both.
    const auto j = nlohmann::json::parse(R"({"big": 1e12, "huge": 1e300, "ok": 12})");
    EXPECT_EQ(jsonInt(j, "ok", 0), 12);
    for (const char* key : {"big", "huge"}) {
        try {
            (void)jsonInt(j, key, 0);
            // Reached only if jsonInt returns; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << key << " did not throw";
        } catch (const TemplateError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("\"") + key + "\" is out of range");
        }
    }
    EXPECT_THROW((void)jsonFloat(j, "huge", 0.0f), TemplateError);
    EXPECT_EQ(jsonFloat(j, "big", 0.0f), 1e12f);
}

}  // namespace
}  // namespace engine::ui
