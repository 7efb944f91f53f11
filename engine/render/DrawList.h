// One frame's drawing, in draw order: quads (any four corners, so rotation and scale are free),
// texts and clip rects. The interface builds it, a backend consumes it. clear() keeps every
// buffer's capacity, so a steady frame that draws the same kind of things allocates nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Text.h"
#include "engine/render/Types.h"

namespace engine::render {

struct Image;

struct Quad {
    // Corners clockwise on screen: top-left, top-right, bottom-right, bottom-left of the picture.
    Point p[4];
    // Picture coordinates 0..1 of the top-left and bottom-right corners.
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    ImageId image = 0;  // 0: a solid quad of the tint colour
    Rgba tint = kWhite;
    bool gray = false;  // gray material: picture and tint desaturated
    // Per-corner colours (same order as p) used instead of the tint when set; the colour between
    // them runs linearly over the triangles 0-1-2 and 0-2-3, as a hardware renderer does.
    bool cornerColors = false;
    Rgba corner[4] = {kWhite, kWhite, kWhite, kWhite};

    void setCornerColors(Rgba c0, Rgba c1, Rgba c2, Rgba c3) {
        cornerColors = true;
        corner[0] = c0, corner[1] = c1, corner[2] = c2, corner[3] = c3;
    }
};

struct TextCommand {
    uint32_t textBegin = 0;  // into DrawList::text()
    uint32_t textLength = 0;
    TextStyle style;
    Rect rect;
    // Lines laid out by the caller (kept alive until the frame is submitted), or null to let the
    // backend lay the text out in `rect`.
    const TextLayout* layout = nullptr;
};

// Borders of a nine-slice picture in its own pixels.
struct Borders {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Two corners of a nine-slice that together exceed `span` shrink in proportion so they still
// meet.
inline void fitCorners(float& first, float& second, float span) {
    const float sum = first + second;
    if (sum > span && sum > 0) {
        const float k = span / sum;
        first *= k;
        second *= k;
    }
}

class DrawList {
public:
    enum class Kind : uint8_t { Quad, Text, ClipPush, ClipPop };
    struct Command {
        Kind kind;
        uint32_t index;  // into quads(), texts() or clips()
    };

    void clear();

    void addQuad(const Quad& quad);
    // An axis-aligned rect filled with a colour, or with a picture tinted by the colour.
    void addRect(const Rect& r, Rgba color, ImageId image = 0, bool gray = false);
    // A picture of size w x h, rotated by `degrees` clockwise around `pivot`, where pivot (0..1,
    // 0..1 of the picture, top-left origin) sits at `at`.
    void addRotated(Point at, float w, float h, float degrees, Point pivot, ImageId image,
                    Rgba tint = kWhite, bool gray = false);
    // A stretched panel: corners keep their size (times borderScale), edges stretch one way, the
    // centre both. Borders larger than the rect shrink evenly. Emits up to nine quads.
    void addNineSlice(const Rect& r, const Image& image, const Borders& borders, Rgba tint = kWhite,
                      bool gray = false, float borderScale = 1.0f, bool fillCenter = true);

    // The text is copied into the list.
    void addText(std::string_view utf8, const TextStyle& style, const Rect& rect,
                 const TextLayout* layout = nullptr);

    // Clip rects nest: each push draws only inside its rect and every rect pushed before it.
    void pushClip(const Rect& r);
    void popClip();

    // Quads just added, for a caller that changes its own shapes after emitting them.
    Quad& quad(size_t index) { return quads_[index]; }
    // Drops the quads from `index` on; they must be the last commands of the list.
    void dropQuadsFrom(size_t index);
    // Drops every text and clip command from command `index` on, keeping the quads in order.
    void keepOnlyQuadsFrom(size_t index);

    const std::vector<Command>& commands() const { return commands_; }
    const std::vector<Quad>& quads() const { return quads_; }
    const std::vector<TextCommand>& texts() const { return texts_; }
    const std::vector<Rect>& clips() const { return clips_; }
    std::string_view text(const TextCommand& t) const {
        return std::string_view(text_).substr(t.textBegin, t.textLength);
    }
    bool empty() const { return commands_.empty(); }

private:
    std::vector<Command> commands_;
    std::vector<Quad> quads_;
    std::vector<TextCommand> texts_;
    std::vector<Rect> clips_;
    std::string text_;
    int clipDepth_ = 0;
};

}  // namespace engine::render
