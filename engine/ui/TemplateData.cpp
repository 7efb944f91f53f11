/*
 * Reads interface template JSON into a TemplateNode tree and supplies the typed readers that pull
 * single values out of a JSON object. parseTemplate turns the text into JSON, then parseNode walks
 * it from the root down, adding each child to its parent before filling it in. A fault in the tree
 * is thrown where it is found and caught in parseTemplate, so a caller gets a complete tree or a
 * Failure. Names and the shapes of rect, scale, components and children are checked strictly,
 * while the readers fall back on a missing or ill-typed value.
 */
#include "engine/ui/TemplateData.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "engine/core/Hex.h"
#include "engine/json/Json.h"

namespace engine::ui {
namespace {

using nlohmann::json;

// Far beyond any layout (the reference screen is 1080 x 1920), yet small enough that sums and
// products of a few of them stay finite floats and pixel bounds stay in int range.
constexpr double kMaxCoordinate = 1e6;

// Tests the value as a double before it is narrowed, so 1e300 is refused here and does not reach
// the float conversion.
bool finiteCoordinate(const json& v) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && std::fabs(d) <= kMaxCoordinate;
}

// Writes out only after both numbers pass, so a caller's default survives a bad point. The size is
// tested before indexing because reading past the end of a const JSON array is undefined.
bool readPoint(const json& j, Point& out) {
    if (!j.is_array() || j.size() != 2 || !finiteCoordinate(j[0]) || !finiteCoordinate(j[1]))
        return false;
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
}

// Deep enough for any real panel; a deeper file is hostile or broken and would only exhaust the
// stack of the recursive builders.
constexpr int kMaxDepth = 64;

// Throws TemplateError with the object's path so the author can find the fault.
void parseNode(const json& j, const std::string& where, TemplateNode& node, int depth) {
    if (depth > kMaxDepth)
        throw TemplateError(fmt::format("{}: objects nested deeper than {}", where, kMaxDepth));
    if (!j.is_object()) throw TemplateError(fmt::format("{}: object expected", where));
    auto name = j.find("name");
    if (name == j.end() || !name->is_string() || name->get<std::string>().empty())
        throw TemplateError(fmt::format("{}: \"name\" (text) is required", where));
    node.name = name->get<std::string>();
    if (node.name.find('/') != std::string::npos)
        throw TemplateError(fmt::format("{}: name \"{}\" may not contain '/'", where, node.name));
    // Children receive this as their where: a root Panel with a child Icon gives /Panel and then
    // /Panel/Icon.
    const std::string here = where + "/" + node.name;
    node.tag = jsonString(j, "tag");
    node.active = jsonBool(j, "active", true);
    node.rotation = jsonFloat(j, "rotation", 0.0f);

    if (auto s = j.find("scale"); s != j.end()) {
        if (!s->is_array() || (s->size() != 2 && s->size() != 3))
            throw TemplateError(fmt::format("{}: \"scale\" must be [x, y] or [x, y, z]", here));
        for (size_t i = 0; i < s->size(); ++i) {
            if (!finiteCoordinate((*s)[i])) throw TemplateError(fmt::format("{}: bad scale", here));
            node.scale[i] = (*s)[i].get<float>();
        }
    }

    if (auto r = j.find("rect"); r != j.end()) {
        if (!r->is_object())
            throw TemplateError(fmt::format("{}: \"rect\" must be an object", here));
        node.hasRect = true;
        RectData& d = node.rect;
        // The preset replaces the whole rect, so it has to come before the keys that refine it.
        if (jsonBool(*r, "stretch", false)) d = stretchRect();
        const auto point = [&](const char* key, Point& out) {
            auto it = r->find(key);
            if (it == r->end()) return false;
            if (!readPoint(*it, out))
                throw TemplateError(fmt::format("{}: rect.{} must be [x, y], each within +-{:g}",
                                                here, key, kMaxCoordinate));
            return true;
        };
        point("anchorMin", d.anchorMin);
        point("anchorMax", d.anchorMax);
        point("pivot", d.pivot);
        point("size", d.sizeDelta);
        point("pos", d.anchoredPosition);
        // Both corners start from the rect as read so far, so a template that gives only offsetMin
        // keeps its other corner. This must follow the anchors, pivot, size and pos.
        Point mn = offsetMin(d), mx = offsetMax(d);
        const bool hasMin = point("offsetMin", mn);
        const bool hasMax = point("offsetMax", mx);
        if (hasMin || hasMax) setOffsets(d, mn, mx);
    }

    if (auto c = j.find("components"); c != j.end()) {
        if (!c->is_array())
            throw TemplateError(fmt::format("{}: \"components\" must be a list", here));
        for (const auto& cj : *c) {
            auto t = cj.is_object() ? cj.find("type") : cj.end();
            if (!cj.is_object() || t == cj.end() || !t->is_string())
                throw TemplateError(fmt::format("{}: every component needs a \"type\"", here));
            node.components.push_back({t->get<std::string>(), cj});
        }
    }

    if (auto c = j.find("children"); c != j.end()) {
        if (!c->is_array())
            throw TemplateError(fmt::format("{}: \"children\" must be a list", here));
        node.children.reserve(c->size());
        for (const auto& cj : *c) {
            node.children.emplace_back();
            // The reference to the new child stays good during the recursion, which grows only the
            // child's own lists.
            parseNode(cj, here, node.children.back(), depth + 1);
        }
    }
}

}  // namespace

Result<TemplateNode> parseTemplate(std::string_view text) {
    json j;
    try {
        j = engine::json::parsePlain(text);
    } catch (const std::exception& e) {
        return Failure{e.what()};
    }
    try {
        TemplateNode root;
        parseNode(j, "", root, 0);
        return root;
    } catch (const std::exception& e) {
        return Failure{e.what()};
    }
}

float jsonFloat(const nlohmann::json& j, const char* key, float fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return fallback;
    const double v = it->get<double>();
    // Checked before the cast, since converting a double beyond float's range is undefined: 1e39
    // throws.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        throw TemplateError(fmt::format("\"{}\" is out of range", key));
    return static_cast<float>(v);
}

int jsonInt(const nlohmann::json& j, const char* key, int fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return fallback;
    // Converting a double outside int's range is undefined, so such a number is refused.
    const double v = it->get<double>();
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The cast then drops the fraction: 2.9 becomes 2 and -2.9 becomes -2.
    if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()))
        throw TemplateError(fmt::format("\"{}\" is out of range", key));
    return static_cast<int>(v);
}

bool jsonBool(const nlohmann::json& j, const char* key, bool fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string jsonString(const nlohmann::json& j, const char* key, std::string_view fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

// A malformed point or a coordinate beyond the limit gives the fallback here, whereas parseNode
// throws for the same fault in a rect.
Point jsonPoint(const nlohmann::json& j, const char* key, Point fallback) {
    auto it = j.find(key);
    Point p;
    return it != j.end() && readPoint(*it, p) ? p : fallback;
}

std::optional<Rgba8> parseColor(std::string_view t) {
    if (t.empty() || t[0] != '#' || (t.size() != 7 && t.size() != 9)) return std::nullopt;
    // Alpha is preset to 255, so six digits give an opaque colour: #ff8000 decodes (7 - 1) / 2 = 3
    // bytes into 255, 128, 0 and leaves the fourth alone.
    uint8_t v[4] = {0, 0, 0, 255};
    if (!decodeHex(t.substr(1), v, (t.size() - 1) / 2)) return std::nullopt;
    return Rgba8{v[0], v[1], v[2], v[3]};
}

Rgba8 jsonColor(const nlohmann::json& j, const char* key, Rgba8 fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return fallback;
    return parseColor(it->get<std::string>()).value_or(fallback);
}

std::optional<Alignment> parseAlignment(std::string_view t) {
    static constexpr std::string_view names[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                 "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                 "LowerLeft",  "LowerCenter",  "LowerRight"};
    // The index becomes the enum value, so the names must stay in the order of Alignment's
    // enumerators; MiddleCenter gives 4.
    for (size_t i = 0; i < std::size(names); ++i)
        if (names[i] == t) return static_cast<Alignment>(i);
    return std::nullopt;
}

std::string normalizeTemplatePath(std::string_view p) {
    if (p.starts_with("Assets/")) p.remove_prefix(7);
    // The suffixes are tried in this order, so Item.json.prefab loses both but Item.prefab.json
    // loses only .json.
    if (p.ends_with(".prefab")) p.remove_suffix(7);
    if (p.ends_with(".json")) p.remove_suffix(5);
    return std::string(p);
}

}  // namespace engine::ui
