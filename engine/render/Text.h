// Text: styles, line layout and the font/glyph cache.
//
// The main face is a CJK font (WenQuanYi Micro Hei) so Chinese texts need no special casing;
// DejaVu Sans fills in the glyphs it lacks. Sizes are pixel heights in layout space. Glyph
// metrics and rendered glyphs are cached per (face, size, outline, bold), so laying out and
// drawing a text seen before allocates nothing.
//
// SDL2_ttf opens the faces and gives line metrics and advances; glyph pixels come from FreeType
// itself. SDL_ttf's glyph surfaces are one line box tall: a descender reaching below the face's
// descent (the main face's is small) runs to the surface's edge, and the outlined face's ascent
// counts the outline twice, so its ring lands one outline width high. FreeType's bitmap of the
// glyph alone holds all of its ink and says exactly where it goes.
//
// A screen's first frame can need hundreds of new glyphs (tens of milliseconds on the software
// backend). In asynchronous mode (the window) they are rasterised on a worker thread with fonts
// of its own, and a text waits until all of its glyphs are there, as sized pictures do. Headless
// runs stay synchronous, so a screenshot of frame N is the same on every machine.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/render/Types.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace engine::render {

enum class HAlign : uint8_t { Left, Center, Right };
enum class VAlign : uint8_t { Top, Middle, Bottom };

struct TextStyle {
    float size = 36.0f;  // pixel height in layout space
    Rgba color = kWhite;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wrap = true;          // break lines at maxWidth (words, or any CJK character)
    float lineSpacing = 1.0f;  // multiple of the font's line height
    bool bold = false;

    // Best fit: the largest size in [minSize, maxSize] at which the text fits the rect.
    bool bestFit = false;
    float minSize = 10.0f;
    float maxSize = 72.0f;

    // Outline drawn under the text, `outline` pixels wide; 0 = none.
    float outline = 0.0f;
    Rgba outlineColor = kBlack;

    // Drop shadow drawn under the text (and its outline).
    bool shadow = false;
    Point shadowOffset{2.0f, 2.0f};
    Rgba shadowColor{0, 0, 0, 128};
};

struct TextLine {
    uint32_t begin = 0;   // byte offset into the text
    uint32_t length = 0;  // bytes, without the breaking space or newline
    float width = 0.0f;
};

struct TextLayout {
    std::vector<TextLine> lines;
    float width = 0.0f;       // widest line
    float height = 0.0f;      // all lines
    float fontSize = 0.0f;    // size used (differs from the style's with best fit)
    float lineHeight = 0.0f;  // distance between baselines
    float ascent = 0.0f;

    void clear() {
        lines.clear();
        width = height = fontSize = lineHeight = ascent = 0.0f;
    }
};

struct Glyph {
    // White coverage in alpha, the ink with one clear pixel all round (so a scaled glyph fades
    // out at its edges instead of ending flat); null for blanks and glyphs without ink.
    SDL_Surface* surface = nullptr;
    int offsetX = 0;  // from the pen position to the surface's left edge
    int offsetY = 0;  // from the line top to the surface's top edge
    float advance = 0.0f;
    uint64_t key = 0;  // unique per (face, size, outline, bold, code point)

    // The same for every glyph of one (size, outline, bold): the glyphs that share an atlas.
    uint64_t faceKey() const { return key >> 21; }
};

class FontCache {
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    static FontCache& instance();

    // False when no font file could be opened (texts then lay out empty and draw nothing).
    bool available();

    // Lines and size of `utf8` in `style`, wrapped at maxWidth (<= 0: no wrapping). With best fit,
    // maxHeight bounds the height as well. `out` keeps its capacity between calls.
    void layout(std::string_view utf8, const TextStyle& style, float maxWidth, float maxHeight,
                TextLayout& out);

    float advance(char32_t cp, int pixelSize, bool bold);
    float lineHeight(int pixelSize);
    float ascent(int pixelSize);

    // The rendered glyph; outline > 0 gives the glyph's outline ring drawn with that width.
    const Glyph* glyph(char32_t cp, int pixelSize, int outline, bool bold);
    // The glyph when its pixels are there, else null: in asynchronous mode the first call queues
    // it on the worker and later calls pick it up. Synchronous mode answers at once like glyph().
    const Glyph* glyphIfReady(char32_t cp, int pixelSize, int outline, bool bold);
    void setAsync(bool async) { async_ = async; }
    bool async() const { return async_; }
    // Glyphs not yet back from the worker.
    size_t pending() const;

    size_t glyphCount() const { return glyphs_.size(); }

    // The font files tried, in order (main face first).
    static const std::vector<std::string>& fontPaths();

private:
    struct Handle;
    struct Face;
    struct Raster;
    Handle* handle(int pixelSize, bool bold, bool fallback);
    Face* face(int pixelSize, bool bold, bool fallback);
    Face* faceFor(char32_t cp, int pixelSize, bool bold);
    // The face's shared font, set to the face's size.
    TTF_Font* sized(Face& f);
    void layoutAt(std::string_view utf8, int size, float lineSpacing, bool bold, float maxWidth,
                  TextLayout& out);
    // The glyph's pixels and placement, not cached.
    Glyph render(char32_t cp, int size, int outline, bool bold);
    void collect();
    void work();

    struct Job {
        char32_t cp = 0;
        int size = 0;
        int outline = 0;
        bool bold = false;
        Glyph result;
    };
    bool async_ = false;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::vector<Job> done_;
    std::unordered_set<uint64_t> inFlight_;
    bool stop_ = false;
    // The worker's own open fonts: an open font is never used by two threads.
    std::unique_ptr<FontCache> workerFonts_;
    std::thread worker_;

    bool initTried_ = false;
    bool ok_ = false;
    size_t mainIndex_ = 0;
    std::unordered_map<uint64_t, std::unique_ptr<Handle>> handles_;
    std::unordered_map<uint64_t, std::unique_ptr<Face>> faces_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::unordered_map<uint64_t, float> advances_;
    // This cache's own FreeType faces, opened at the first glyph drawn.
    std::unique_ptr<Raster> raster_;
};

// U+2060 WORD JOINER: no line break between the characters on either side (a Chinese word such
// as 跑⁠酷 stays on one line); it takes no room and draws nothing.
inline constexpr char32_t kWordJoiner = 0x2060;

// FontCache::instance().layout(...) with no height bound.
TextLayout layoutText(std::string_view utf8, const TextStyle& style, float maxWidth);

}  // namespace engine::render
