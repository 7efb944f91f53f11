/*
 * Recolours a mesh in two passes, first finding its vertical extent and then blending by height
 * within it. The result replaces each vertex's own colour, alpha included.
 */
#include "src/ui/Gradient3.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Hex.h"

namespace {

uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    const float v =
        static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t;
    // Clamps before the cast, since converting an out-of-range float is undefined, and rounds to
    // nearest: halfway from 0 to 255 is 127.5, which gives 128.
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v + 0.5f));
}

bool parseColor(const std::string& text, engine::render::Rgba& out) {
    // Six digits decode to three bytes and leave alpha at 255. On failure `out` is untouched, so
    // the colour keeps its default.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    uint8_t v[4] = {0, 0, 0, 255};
    if (!engine::decodeHex(std::string_view(text).substr(1), v, (text.size() - 1) / 2))
        return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace

void Gradient3::readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext&) {
    parseColor(props.value("topColor", ""), topColor);
    parseColor(props.value("bottomColor", ""), bottomColor);
}

void Gradient3::modifyMesh(std::vector<UIVertex>& vertices) {
    if (vertices.empty()) return;
    float top = vertices[0].position.y, bottom = vertices[0].position.y;
    for (const auto& v : vertices) {
        if (v.position.y < top) top = v.position.y;
        if (v.position.y > bottom) bottom = v.position.y;
    }
    const float height = bottom - top;
    for (auto& v : vertices) {
        // With y running from 10 to 50, a vertex at 20 gets 30 / 40 = 0.75, three quarters of the
        // way to topColor.
        const float t = height > 0 ? (bottom - v.position.y) / height : 1.0f;  // 0 bottom, 1 top
        v.color = {lerpByte(bottomColor.r, topColor.r, t), lerpByte(bottomColor.g, topColor.g, t),
                   lerpByte(bottomColor.b, topColor.b, t), lerpByte(bottomColor.a, topColor.a, t)};
    }
}
