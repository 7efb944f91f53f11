// Sections: keys and line-break classes, faces and glyphs, glyph worker, layout.

#include "engine/render/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>

#include "engine/json/Utf8.h"
#include "engine/log/Log.h"

namespace engine::render {

// One open font file per (bold, fallback), shared by every size: opening the main face costs a
// quarter of a millisecond, and the loading screen's best-fit texts alone ask for dozens of
// sizes. Changing the size of an open font is cheap and gives the same glyphs.
struct FontCache::Handle {
    TTF_Font* font = nullptr;
    int size = 0;
    size_t file = 0;  // in fontPaths()
    ~Handle();
};

struct FontCache::Face {
    Handle* handle = nullptr;
    int size = 0;
    int ascent = 0;
    int lineSkip = 0;
};

// ---- keys and line-break classes ----------------------------------------------------------------

namespace {

constexpr int kMaxPixelSize = 400;

int pixelSize(float size) {
    return std::clamp(static_cast<int>(std::lround(size)), 1, kMaxPixelSize);
}

uint64_t faceKey(int size, int outline, bool bold, bool fallback) {
    return (static_cast<uint64_t>(size) << 10) | (static_cast<uint64_t>(outline & 0xFF) << 2) |
           (bold ? 2u : 0u) | (fallback ? 1u : 0u);
}

// Glyph::faceKey() takes the face back out of the top bits.
uint64_t glyphKey(char32_t cp, int size, int outline, bool bold) {
    return (faceKey(size, outline, bold, false) << 21) | (cp & 0x1FFFFF);
}

// Scripts written without spaces: a line may break before or after any of these.
bool breaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

// Punctuation that may not begin a line; it stays at the end of the line before, a little past
// the width if need be.
bool noLineStart(char32_t c) {
    switch (c) {
        case ',':
        case '.':
        case '!':
        case '?':
        case ';':
        case ':':
        case ')':
        case ']':
        case '}':
        case '%':
        case 0x3001:
        case 0x3002:
        case 0xFF0C:
        case 0xFF0E:
        case 0xFF01:
        case 0xFF1F:
        case 0xFF1A:
        case 0xFF1B:
        case 0xFF09:
        case 0x300D:
        case 0x300F:
        case 0x3011:
        case 0x300B:
        case 0x3009:
        case 0x2026:
        case 0x201D:
        case 0x2019:
        case 0xFF05:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- faces and glyphs ---------------------------------------------------------------------------

namespace {

// SDL_ttf shares one FreeType library between every font: opening and closing fonts must not
// overlap across threads (using different fonts at once may).
std::mutex& fontFileMutex() {
    static std::mutex m;
    return m;
}

bool blank(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x3000;
}

}  // namespace

FontCache::Handle::~Handle() {
    if (!font) return;
    std::lock_guard lock(fontFileMutex());
    TTF_CloseFont(font);
}

// FreeType's side of one cache: a library of its own (so the worker's cache shares nothing with
// the frame's), one face per font file and a stroker for outlines.
struct FontCache::Raster {
    struct File {
        FT_Face face = nullptr;
        int size = 0;
        bool tried = false;
    };
    FT_Library library = nullptr;
    FT_Stroker stroker = nullptr;
    std::vector<File> files;

    Raster() {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            Log::error("text: FreeType failed to start; texts will not be drawn");
            return;
        }
        if (FT_Stroker_New(library, &stroker) != 0) stroker = nullptr;
        files.resize(fontPaths().size());
    }
    ~Raster() {
        for (File& f : files)
            if (f.face) FT_Done_Face(f.face);
        if (stroker) FT_Stroker_Done(stroker);
        if (library) FT_Done_FreeType(library);
    }
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    // The file's face set to `size` pixels as SDL_ttf sets its own (72 dpi), or null.
    FT_Face sized(size_t file, int size) {
        if (!library || file >= files.size()) return nullptr;
        File& f = files[file];
        if (!f.tried) {
            f.tried = true;
            if (FT_New_Face(library, fontPaths()[file].c_str(), 0, &f.face) != 0) {
                f.face = nullptr;
                Log::errorf("text: FreeType cannot open {}", fontPaths()[file]);
            }
        }
        if (!f.face) return nullptr;
        if (f.size != size) {
            if (FT_Set_Char_Size(f.face, 0, FT_F26Dot6(size) * 64, 0, 0) != 0 &&
                f.face->num_fixed_sizes > 0)
                FT_Select_Size(f.face, 0);
            f.size = size;
        }
        return f.face;
    }
};

FontCache::FontCache() = default;
FontCache::~FontCache() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    for (Job& j : done_)
        if (j.result.surface) SDL_FreeSurface(j.result.surface);
    for (auto& entry : glyphs_)
        if (entry.second.surface) SDL_FreeSurface(entry.second.surface);
}

FontCache& FontCache::instance() {
    static FontCache cache;
    return cache;
}

const std::vector<std::string>& FontCache::fontPaths() {
    static const std::vector<std::string> paths = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    return paths;
}

bool FontCache::available() {
    if (!initTried_) {
        initTried_ = true;
        if (!TTF_WasInit() && TTF_Init() != 0) {
            Log::errorf("text: SDL_ttf failed to start: {}", TTF_GetError());
            return false;
        }
        ok_ = face(36, false, false) != nullptr;
        if (!ok_) Log::error("text: no font could be opened; texts will not be drawn");
    }
    return ok_;
}

TTF_Font* FontCache::sized(Face& f) {
    if (f.handle->size != f.size) {
        TTF_SetFontSize(f.handle->font, f.size);
        f.handle->size = f.size;
    }
    return f.handle->font;
}

FontCache::Handle* FontCache::handle(int size, bool bold, bool fallback) {
    const uint64_t key = faceKey(0, 0, bold, fallback);
    if (auto it = handles_.find(key); it != handles_.end())
        return it->second->font ? it->second.get() : nullptr;  // a failed open stays failed
    auto h = std::make_unique<Handle>();
    const auto& paths = fontPaths();
    std::unique_lock lock(fontFileMutex());
    // The main face is the first file that opens; the fallback is the next one after it.
    if (!fallback) {
        for (size_t i = 0; i < paths.size() && !h->font; ++i)
            if ((h->font = TTF_OpenFontIndex(paths[i].c_str(), size, 0))) mainIndex_ = h->file = i;
    } else {
        for (size_t i = mainIndex_ + 1; i < paths.size() && !h->font; ++i)
            if ((h->font = TTF_OpenFontIndex(paths[i].c_str(), size, 0))) h->file = i;
    }
    lock.unlock();
    if (h->font) {
        h->size = size;
        // Bold widens the advances; the outline is the rasteriser's alone.
        if (bold) TTF_SetFontStyle(h->font, TTF_STYLE_BOLD);
    }
    Handle* raw = h->font ? h.get() : nullptr;
    handles_.emplace(key, std::move(h));
    return raw;
}

FontCache::Face* FontCache::face(int size, bool bold, bool fallback) {
    const uint64_t key = faceKey(size, 0, bold, fallback);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second.get();
    Handle* h = handle(size, bold, fallback);
    if (!h) return nullptr;
    auto f = std::make_unique<Face>();
    f->handle = h;
    f->size = size;
    TTF_Font* font = sized(*f);
    f->ascent = TTF_FontAscent(font);
    f->lineSkip = TTF_FontLineSkip(font);
    return faces_.emplace(key, std::move(f)).first->second.get();
}

FontCache::Face* FontCache::faceFor(char32_t cp, int size, bool bold) {
    Face* main = face(size, bold, false);
    if (!main) return nullptr;
    // Which glyphs a file has does not depend on the size.
    if (TTF_GlyphIsProvided32(main->handle->font, cp)) return main;
    Face* fb = face(size, bold, true);
    if (fb && TTF_GlyphIsProvided32(fb->handle->font, cp)) return fb;
    return main;
}

float FontCache::advance(char32_t cp, int size, bool bold) {
    const uint64_t key = glyphKey(cp, size, 0, bold);
    if (auto it = advances_.find(key); it != advances_.end()) return it->second;
    float adv = 0.0f;
    if (available()) {
        if (Face* face = faceFor(cp, size, bold)) {
            TTF_Font* f = sized(*face);
            int minx, maxx, miny, maxy, a = 0;
            if (TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &a) == 0) adv = float(a);
        }
    }
    advances_.emplace(key, adv);
    return adv;
}

float FontCache::lineHeight(int size) {
    if (!available()) return 0.0f;
    Face* f = face(size, false, false);
    return f ? static_cast<float>(f->lineSkip) : 0.0f;
}

float FontCache::ascent(int size) {
    if (!available()) return 0.0f;
    Face* f = face(size, false, false);
    return f ? static_cast<float>(f->ascent) : 0.0f;
}

Glyph FontCache::render(char32_t cp, int size, int outline, bool bold) {
    Glyph g;
    g.key = glyphKey(cp, size, outline, bold);
    g.advance = advance(cp, size, bold);
    if (!available() || blank(cp)) return g;
    Face* chosen = faceFor(cp, size, bold);
    Face* main = face(size, bold, false);
    if (!chosen || !main) return g;
    if (!raster_) raster_ = std::make_unique<Raster>();
    FT_Face ft = raster_->sized(chosen->handle->file, size);
    if (!ft) return g;
    // SDL_ttf's own steps, so its advances and the pixels agree: default hinting, a round-capped
    // stroke for the outline, and bold as the coverage smeared rightwards by a tenth of the size
    // (the widening its bold advances count).
    if (FT_Load_Glyph(ft, FT_Get_Char_Index(ft, cp), FT_LOAD_DEFAULT) != 0) return g;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(ft->glyph, &glyph) != 0) return g;
    if (outline > 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE && raster_->stroker) {
        FT_Stroker_Set(raster_->stroker, FT_Fixed(outline) * 64, FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
        FT_Glyph_Stroke(&glyph, raster_->stroker, 1);
    }
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return g;
    }
    const auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
    // Embedded bitmaps may come one bit or a few grays to the pixel.
    FT_Bitmap gray;
    FT_Bitmap_Init(&gray);
    const FT_Bitmap* src = &bitmap->bitmap;
    int levels = 256;
    if (src->pixel_mode != FT_PIXEL_MODE_GRAY) {
        if (FT_Bitmap_Convert(raster_->library, src, &gray, 1) == 0) {
            src = &gray;
            levels = std::max(2, int(src->num_grays));
        } else {
            src = nullptr;
        }
    }
    const int overhang =
        bold && !(ft->style_flags & FT_STYLE_FLAG_BOLD) ? ft->size->metrics.y_ppem / 10 : 0;
    const int inkW = src && src->rows > 0 && src->width > 0 ? int(src->width) + overhang : 0;
    const int inkH = inkW > 0 ? int(src->rows) : 0;
    constexpr int kPad = 1;
    SDL_Surface* s = inkW > 0 ? SDL_CreateRGBSurfaceWithFormat(0, inkW + 2 * kPad, inkH + 2 * kPad,
                                                               32, SDL_PIXELFORMAT_RGBA32)
                              : nullptr;
    if (s) {
        const uint32_t clear = SDL_MapRGBA(s->format, 255, 255, 255, 0);
        const int shift = s->format->Ashift;
        auto* rows = static_cast<uint8_t*>(s->pixels);
        for (int y = 0; y < s->h; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(rows + y * s->pitch);
            std::fill(out, out + s->w, clear);
        }
        std::vector<uint8_t> row(static_cast<size_t>(inkW));
        for (int y = 0; y < inkH; ++y) {
            const uint8_t* in = src->buffer + static_cast<ptrdiff_t>(y) * src->pitch;
            for (int x = 0; x < int(src->width); ++x)
                row[x] = levels == 256 ? in[x] : uint8_t(in[x] * 255 / (levels - 1));
            std::fill(row.begin() + src->width, row.end(), uint8_t{0});
            for (int pass = 0; pass < overhang; ++pass)
                for (int x = inkW - 1; x > 0; --x)
                    row[x] = uint8_t(std::min(255, row[x] + row[x - 1]));
            auto* out = reinterpret_cast<uint32_t*>(rows + (y + kPad) * s->pitch) + kPad;
            for (int x = 0; x < inkW; ++x) out[x] = clear | (uint32_t(row[x]) << shift);
        }
        g.surface = s;
        // Every face is drawn on the main face's baseline, which lies at its ascent.
        g.offsetX = bitmap->left - kPad;
        g.offsetY = main->ascent - bitmap->top - kPad;
    }
    FT_Bitmap_Done(raster_->library, &gray);
    FT_Done_Glyph(glyph);
    return g;
}

const Glyph* FontCache::glyph(char32_t cp, int size, int outline, bool bold) {
    const uint64_t key = glyphKey(cp, size, outline, bold);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    collect();  // it may be back from the worker
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    return &glyphs_.emplace(key, render(cp, size, outline, bold)).first->second;
}

// ---- glyph worker -------------------------------------------------------------------------------

const Glyph* FontCache::glyphIfReady(char32_t cp, int size, int outline, bool bold) {
    const uint64_t key = glyphKey(cp, size, outline, bold);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    // Blanks have no pixels to make; without fonts there is nothing to wait for.
    if (!async_ || blank(cp) || !available()) return glyph(cp, size, outline, bold);
    collect();
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    std::lock_guard lock(mutex_);
    if (!inFlight_.insert(key).second) return nullptr;
    queue_.push_back(Job{cp, size, outline, bold, {}});
    if (!worker_.joinable()) {
        workerFonts_ = std::make_unique<FontCache>();
        worker_ = std::thread([this] { work(); });
    }
    wake_.notify_one();
    return nullptr;
}

size_t FontCache::pending() const {
    std::lock_guard lock(mutex_);
    return inFlight_.size() - done_.size();  // those done wait only to be picked up
}

void FontCache::work() {
    for (;;) {
        Job job;
        bool stop = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            stop = stop_;
            if (!stop) {
                job = std::move(queue_.front());
                queue_.pop_front();
            }
        }
        if (stop) {
            workerFonts_.reset();  // its fonts were opened here; close them here
            // SDL keeps per-thread state (its error text) that only this call frees.
            SDL_TLSCleanup();
            return;
        }
        job.result = workerFonts_->render(job.cp, job.size, job.outline, job.bold);
        std::lock_guard lock(mutex_);
        done_.push_back(std::move(job));
    }
}

void FontCache::collect() {
    std::vector<Job> finished;
    {
        std::lock_guard lock(mutex_);
        if (done_.empty()) return;
        finished.swap(done_);
        for (const Job& j : finished) inFlight_.erase(j.result.key);
    }
    for (Job& j : finished) {
        // The advance the layout used is this cache's own; the worker's is the same number.
        if (!glyphs_.emplace(j.result.key, j.result).second && j.result.surface)
            SDL_FreeSurface(j.result.surface);
    }
}

// ---- layout -------------------------------------------------------------------------------------

void FontCache::layoutAt(std::string_view s, int size, float lineSpacing, bool bold, float maxWidth,
                         TextLayout& out) {
    out.lines.clear();
    out.fontSize = static_cast<float>(size);
    out.lineHeight = lineHeight(size) * lineSpacing;
    out.ascent = ascent(size);
    out.width = 0.0f;
    constexpr size_t npos = std::string_view::npos;
    size_t lineBegin = 0;
    float width = 0.0f;
    size_t breakEnd = npos, resume = 0;
    float widthAtBreak = 0.0f, widthAtResume = 0.0f;
    // The last place between two characters of a script without spaces where the line may break.
    size_t anyBreak = npos;
    float widthAtAny = 0.0f;
    bool prevAnywhere = false, joined = false;
    auto push = [&](size_t end, float w) {
        out.lines.push_back(
            {static_cast<uint32_t>(lineBegin), static_cast<uint32_t>(end - lineBegin), w});
        out.width = std::max(out.width, w);
        anyBreak = npos;
    };
    size_t i = 0;
    while (i < s.size()) {
        const size_t cpStart = i;
        const char32_t cp = json::nextCodePoint(s, i);
        if (cp == '\n') {
            push(cpStart, width);
            lineBegin = i;
            width = 0.0f;
            breakEnd = npos;
            prevAnywhere = joined = false;
            continue;
        }
        if (cp == '\r') continue;
        if (cp == kWordJoiner) {
            joined = true;
            continue;
        }
        const float adv = advance(cp, size, bold);
        const bool anywhere = breaksAnywhere(cp);
        const bool mayBreakBefore = (anywhere || prevAnywhere) && !joined;
        if (cp == ' ') {
            breakEnd = cpStart;
            widthAtBreak = width;
            resume = i;
            widthAtResume = width + adv;
        } else if (maxWidth > 0.0f && width + adv > maxWidth && cpStart > lineBegin &&
                   !noLineStart(cp)) {
            if (mayBreakBefore || (!joined && breakEnd == npos)) {
                push(cpStart, width);
                lineBegin = cpStart;
                width = 0.0f;
            } else if (joined && anyBreak != npos && anyBreak > lineBegin &&
                       (breakEnd == npos || anyBreak > breakEnd)) {
                // A joined word goes to the next line whole.
                const size_t at = anyBreak;
                push(at, widthAtAny);
                lineBegin = at;
                width -= widthAtAny;
            } else if (breakEnd != npos) {
                push(breakEnd, widthAtBreak);
                lineBegin = resume;
                width -= widthAtResume;
            } else {
                push(cpStart, width);  // one joined run wider than the line: no better place
                lineBegin = cpStart;
                width = 0.0f;
            }
            breakEnd = npos;
        }
        if (mayBreakBefore && cpStart > lineBegin && !noLineStart(cp)) {
            anyBreak = cpStart;
            widthAtAny = width;
        }
        width += adv;
        prevAnywhere = anywhere;
        joined = false;
    }
    if (!s.empty()) push(s.size(), width);
    out.height = static_cast<float>(out.lines.size()) * out.lineHeight;
}

void FontCache::layout(std::string_view utf8, const TextStyle& style, float maxWidth,
                       float maxHeight, TextLayout& out) {
    const float wrapAt = style.wrap ? maxWidth : 0.0f;
    if (!available()) {
        out.clear();
        return;
    }
    if (!style.bestFit) {
        layoutAt(utf8, pixelSize(style.size), style.lineSpacing, style.bold, wrapAt, out);
        return;
    }
    auto fits = [&](const TextLayout& l) {
        return (maxWidth <= 0.0f || l.width <= maxWidth) &&
               (maxHeight <= 0.0f || l.height <= maxHeight);
    };
    int lo = pixelSize(std::min(style.minSize, style.maxSize));
    int hi = pixelSize(style.maxSize);
    // Largest size that fits; the smallest size when none does.
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        layoutAt(utf8, mid, style.lineSpacing, style.bold, wrapAt, out);
        if (fits(out))
            lo = mid;
        else
            hi = mid - 1;
    }
    layoutAt(utf8, lo, style.lineSpacing, style.bold, wrapAt, out);
}

TextLayout layoutText(std::string_view utf8, const TextStyle& style, float maxWidth) {
    TextLayout l;
    FontCache::instance().layout(utf8, style, maxWidth, 0.0f, l);
    return l;
}

}  // namespace engine::render
