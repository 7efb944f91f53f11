// The size a picture will have once decoded, read from its first bytes without decoding it: the
// PNG header, or the width and height of an SVG's root element (its viewBox when they are not
// given) scaled the way the SVG rasteriser scales to a requested size. A frame that only lays the
// interface out needs sizes, not pixels; the pixels wait until a frame is drawn.
//
// Anything this reader is not sure of (units other than px, percentages, a broken header) gets no
// answer, and the caller decodes the picture at once as before.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine::render {

struct PictureSize {
    int width = 0;
    int height = 0;
};

// `name` is the asset's actual name (its extension says the format); `w`/`h` the size an SVG
// is asked for (0, 0: its own size). PNG pictures keep their own size whatever is asked.
std::optional<PictureSize> pictureSize(std::string_view name, const uint8_t* bytes, size_t size,
                                       int w, int h);

}  // namespace engine::render
