// Header reads for PNG and SVG; see PictureSize.h.

#include "engine/render/PictureSize.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace engine::render {

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    // Each byte is widened to unsigned before its shift, so a high top byte cannot run into an
    // int's sign bit. The bytes 00 00 01 2C give 300.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::optional<PictureSize> pngSize(const uint8_t* b, size_t n) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height.
    if (n < 24) return std::nullopt;
    for (int i = 0; i < 8; ++i)
        if (b[i] != kSignature[i]) return std::nullopt;
    if (std::string_view(reinterpret_cast<const char*>(b + 12), 4) != "IHDR") return std::nullopt;
    const uint32_t w = bigEndian32(b + 16), h = bigEndian32(b + 20);
    if (w == 0 || h == 0 || w > 65535 || h > 65535) return std::nullopt;
    return PictureSize{static_cast<int>(w), static_cast<int>(h)};
}

// The value of attribute `name` inside the tag text, or nullopt.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
    size_t at = 0;
    // A match counts only with whitespace before it and an equals sign after it, so a search for
    // "width" passes over "stroke-width" and goes on. The position moves past the name before any
    // continue, which keeps the loop advancing.
    while ((at = tag.find(name, at)) != std::string_view::npos) {
        const bool starts = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n' ||
                                       tag[at - 1] == '\t' || tag[at - 1] == '\r');
        size_t p = at + name.size();
        at = p;
        if (!starts) continue;
        while (p < tag.size() && tag[p] == ' ') ++p;
        if (p >= tag.size() || tag[p] != '=') continue;
        ++p;
        while (p < tag.size() && tag[p] == ' ') ++p;
        // A value that is not quoted, or whose quote is not closed, ends the search without an
        // answer.
        if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) return std::nullopt;
        const char quote = tag[p];
        const size_t end = tag.find(quote, p + 1);
        if (end == std::string_view::npos) return std::nullopt;
        return tag.substr(p + 1, end - p - 1);
    }
    return std::nullopt;
}

// A length in px (a bare number or one ending in "px"); nullopt for any other unit.
std::optional<float> pixels(std::string_view v) {
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    if (v.ends_with("px")) v.remove_suffix(2);
    if (v.empty()) return std::nullopt;
    // strtod needs a terminated string, which a view into the tag is not.
    const std::string s(v);
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // The whole text must be a number, so "50%" fails at the percent sign. Writing !(d > 0) also
    // turns away NaN, which d <= 0 would let through.
    if (end != s.c_str() + s.size() || !(d > 0) || d > 1e6) return std::nullopt;
    return static_cast<float>(d);
}

std::optional<PictureSize> svgSize(const uint8_t* b, size_t n, int w, int h) {
    const std::string_view text(reinterpret_cast<const char*>(b), n);
    const size_t open = text.find("<svg");
    if (open == std::string_view::npos) return std::nullopt;
    const size_t close = text.find('>', open);
    if (close == std::string_view::npos) return std::nullopt;
    // The tag text starts right after "<svg" and so keeps the whitespace in front of the first
    // attribute, which attribute() looks for.
    const std::string_view tag = text.substr(open + 4, close - open - 4);
    std::optional<float> width, height;
    if (auto a = attribute(tag, "width")) {
        // A width that is given but cannot be read ends in no answer; the view box stands in only
        // for one that is missing.
        if (!(width = pixels(*a))) return std::nullopt;
    }
    if (auto a = attribute(tag, "height")) {
        if (!(height = pixels(*a))) return std::nullopt;
    }
    if (!width || !height) {
        // Without both, the rasteriser takes the view box's size for the missing one.
        auto box = attribute(tag, "viewBox");
        if (!box) return std::nullopt;
        std::string s(*box);
        // strtof skips leading spaces but not commas, so "0,0,24,24" is made to read like "0 0 24
        // 24".
        for (char& c : s)
            if (c == ',') c = ' ';
        const char* p = s.c_str();
        char* end = nullptr;
        float v[4];
        for (float& x : v) {
            x = std::strtof(p, &end);
            if (end == p) return std::nullopt;
            p = end;
        }
        // The third and fourth numbers are the box's width and height; the first two only have to
        // be present.
        if (!(v[2] > 0) || !(v[3] > 0)) return std::nullopt;
        if (!width) width = v[2];
        if (!height) height = v[3];
    }
    // Scaled as the rasteriser scales: one factor for both sides, the smaller fit when both are
    // asked, rounded up.
    float scale = 1.0f;
    if (w > 0 && h > 0)
        scale = std::min(static_cast<float>(w) / *width, static_cast<float>(h) / *height);
    else if (w > 0)
        scale = static_cast<float>(w) / *width;
    else if (h > 0)
        scale = static_cast<float>(h) / *height;
    // A picture of 100 by 45 asked for at width 50 alone has the factor 0.5 and becomes 50 by 23,
    // as 22.5 rounds up.
    const int sw = static_cast<int>(std::ceil(*width * scale));
    const int sh = static_cast<int>(std::ceil(*height * scale));
    if (sw <= 0 || sh <= 0) return std::nullopt;
    return PictureSize{sw, sh};
}

}  // namespace

std::optional<PictureSize> pictureSize(std::string_view name, const uint8_t* bytes, size_t size,
                                       int w, int h) {
    if (!bytes || size == 0) return std::nullopt;
    if (name.ends_with(".svg")) return svgSize(bytes, size, w, h);
    if (name.ends_with(".png")) return pngSize(bytes, size);
    return std::nullopt;
}

}  // namespace engine::render
