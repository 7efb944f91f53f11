// The parsed form of an interface template (see TEMPLATES.md): a tree of object descriptions.
// Parsing is separate from instantiation so that a broken file is rejected before any object
// is created.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Result.h"
#include "engine/ui/LayoutMath.h"

namespace engine::ui {

struct ComponentSpec {
    std::string type;
    nlohmann::json props;  // the whole component object, "type" included
};

struct TemplateNode {
    std::string name;
    std::string tag;
    bool active = true;
    bool hasRect = false;
    RectData rect;
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float rotation = 0.0f;
    std::vector<ComponentSpec> components;
    std::vector<TemplateNode> children;
};

// What the reader throws for a template it cannot read: the text names the object's path and
// the fault, so the author can find it.
struct TemplateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The tree, or why the file is no template (bad JSON or a TemplateError's text).
Result<TemplateNode> parseTemplate(std::string_view jsonText);

// Small readers shared by the component factories; each returns the fallback on a missing or
// ill-typed key instead of throwing. A number the type cannot hold (an int over 2^31, a float
// over its range) throws TemplateError naming the key.
float jsonFloat(const nlohmann::json& j, const char* key, float fallback);
int jsonInt(const nlohmann::json& j, const char* key, int fallback);
bool jsonBool(const nlohmann::json& j, const char* key, bool fallback);
std::string jsonString(const nlohmann::json& j, const char* key, std::string_view fallback = {});
Point jsonPoint(const nlohmann::json& j, const char* key, Point fallback);

struct Rgba8 {
    unsigned char r = 255, g = 255, b = 255, a = 255;
};
// "#rrggbb" or "#rrggbbaa"; nullopt for anything else.
std::optional<Rgba8> parseColor(std::string_view text);
Rgba8 jsonColor(const nlohmann::json& j, const char* key, Rgba8 fallback);

std::optional<Alignment> parseAlignment(std::string_view text);

// "Assets/Prefabs/UI/Item.prefab" -> "Prefabs/UI/Item"
std::string normalizeTemplatePath(std::string_view path);

}  // namespace engine::ui
