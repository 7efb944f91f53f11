// Plain value types shared by the draw list, the caches and the backends.
//
// Everything the interface draws is placed in layout space: the canvas scaler's space, 1080 x 1920
// by default, origin top-left, y down, in floats. Backends map layout space to their output.
#pragma once

#include <algorithm>
#include <cstdint>

namespace engine::render {

inline constexpr float kLayoutWidth = 1080.0f;
inline constexpr float kLayoutHeight = 1920.0f;

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    float right() const { return x + w; }
    float bottom() const { return y + h; }
    bool empty() const { return w <= 0.0f || h <= 0.0f; }
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    Rect intersect(const Rect& o) const {
        const float l = std::max(x, o.x), t = std::max(y, o.y);
        const float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        return {l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
    }
};

struct Rgba {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;

    bool operator==(const Rgba&) const = default;
};

inline constexpr Rgba kWhite{255, 255, 255, 255};
inline constexpr Rgba kBlack{0, 0, 0, 255};
inline constexpr Rgba kTransparent{0, 0, 0, 0};

// Luma-weighted gray of a colour, alpha kept: what the gray material does to every pixel.
inline Rgba desaturate(Rgba c) {
    const int y = (c.r * 77 + c.g * 150 + c.b * 29 + 128) >> 8;
    const auto v = static_cast<uint8_t>(std::min(y, 255));
    return {v, v, v, c.a};
}

struct Size {
    int w = 0;
    int h = 0;
    bool operator==(const Size&) const = default;
};

// 0 is "no picture": the quad is filled with its tint.
using ImageId = uint32_t;

}  // namespace engine::render
