// Sections: entries and surfaces, life, decoding, the worker, lookups and insertion.

#include "engine/render/TextureCache.h"

#include "engine/render/PictureSize.h"

#include <SDL.h>
#include <SDL_image.h>

#include <functional>

#include "engine/log/Log.h"

namespace engine::render {

// ---- entries and surfaces -----------------------------------------------------------------------

struct TextureCache::Entry {
    // Callers hold pointers to this member. Entries are heap-allocated and not erased while the
    // cache lives, so those pointers survive growth of the vector.
    Image image;
    // Owned here. Null while the entry is deferred, and also if even the placeholder could not be
    // allocated.
    SDL_Surface* surface = nullptr;
    // Owned here. Built by graySurface() from `surface`, so it must be dropped whenever those
    // pixels are replaced.
    SDL_Surface* gray = nullptr;
    // Sized from its header, decoded on first use: the asset's bytes and the size it was asked at.
    bool deferred = false;
    // The name that was really read, including an extension readBytes() added; decodeBytes() picks
    // its decoder from it.
    std::string actual;
    std::vector<uint8_t> bytes;
    int askW = 0, askH = 0;
    ~Entry() {
        if (surface) SDL_FreeSurface(surface);
        if (gray) SDL_FreeSurface(gray);
    }
};

namespace {

// The size test must come first: with a shorter `s` the unsigned subtraction would wrap. The match
// is case-sensitive.
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Only a dot after the last slash counts: "ui/icon.png" has its slash at 2 and its dot at 7, so
// true; "ui.v2/icon" has its dot at 2 and its slash at 5, so false.
bool hasExtension(std::string_view name) {
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

void initImage() {
    // A function-local static runs its initialiser once, so a failure is warned about once and
    // later calls cost almost nothing.
    static const bool done = [] {
        if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
            Log::warningf("pictures: PNG support unavailable: {}", IMG_GetError());
        return true;
    }();
    (void)done;
}

// Takes ownership of `s`: it comes back unchanged if already RGBA32, otherwise it is freed, even
// when the conversion fails and the result is null. Callers may use only the returned pointer
// afterwards.
SDL_Surface* toRgba(SDL_Surface* s) {
    if (!s) return nullptr;
    if (s->format->format == SDL_PIXELFORMAT_RGBA32) return s;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return c;
}

// Magenta and black squares: impossible to overlook on any background.
SDL_Surface* makePlaceholder() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    for (int y = 0; y < 32; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < 32; ++x) {
            // Squares of 8 pixels: at (9, 3) the sum is 1 + 0, odd, so black; at (9, 9) it is 1 +
            // 1, even, so magenta.
            const bool magenta = ((x / 8) + (y / 8)) % 2 == 0;
            row[x] = magenta ? SDL_MapRGBA(s->format, 255, 0, 255, 255)
                             : SDL_MapRGBA(s->format, 0, 0, 0, 255);
        }
    }
    return s;
}

// Fills in whether the pixels are all opaque, or all one colour.
void inspect(SDL_Surface* s, Image& img) {
    img.opaque = img.uniform = false;
    if (!s || s->w <= 0 || s->h <= 0) return;
    const auto* first = static_cast<const uint8_t*>(s->pixels);
    bool opaque = true, uniform = true;
    // Stops at the end of the first row by which both properties are disproved, so ordinary
    // pictures rarely need a full scan.
    for (int y = 0; y < s->h && (opaque || uniform); ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            const uint8_t* p = row + x * 4;
            opaque = opaque && p[3] == 255;
            uniform = uniform && p[0] == first[0] && p[1] == first[1] && p[2] == first[2] &&
                      p[3] == first[3];
        }
    }
    img.opaque = opaque;
    img.uniform = uniform;
    // This is the top-left pixel whatever the outcome; it describes the whole picture only when
    // `uniform` is true.
    img.color = {first[0], first[1], first[2], first[3]};
}

}  // namespace

// ---- life ---------------------------------------------------------------------------------------

size_t TextureCache::KeyHash::operator()(const KeyView& k) const {
    size_t h = std::hash<std::string_view>{}(k.name);
    h ^= static_cast<size_t>(k.w) * 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= static_cast<size_t>(k.h) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    return h;
}

TextureCache::TextureCache(const IAssetSource* source) : source_(source) {}

TextureCache::~TextureCache() {
    {
        // The flag changes under the mutex so the worker cannot miss it between testing its
        // condition and going to sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // The join lets a decode in progress finish; jobs still queued are dropped. After it no other
    // thread touches `done_`, so the loop below needs no lock to free results that were never
    // collected.
    if (worker_.joinable()) worker_.join();
    for (Job& j : done_)
        if (j.result) SDL_FreeSurface(j.result);
}

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

// ---- decoding -----------------------------------------------------------------------------------

bool TextureCache::readBytes(std::string_view name, std::string& actual,
                             std::vector<uint8_t>& bytes) const {
    const IAssetSource& src = source_ ? *source_ : defaultAssetSource();
    actual = std::string(name);
    bool found = src.read(actual, bytes);
    // The exact name has already been tried. For "icon" the order is "icon", "icon.png",
    // "icon.svg", and `actual` is left at the one that succeeded.
    if (!found && !hasExtension(name)) {
        for (const char* ext : {".png", ".svg"}) {
            actual = std::string(name) + ext;
            if ((found = src.read(actual, bytes))) break;
        }
    }
    return found;
}

namespace {

// Safe on any thread: touches only its own bytes and a new surface.
SDL_Surface* decodeBytes(const std::string& actual, const std::vector<uint8_t>& bytes, int w,
                         int h) {
    if (bytes.empty()) return nullptr;
    // The stream reads straight from `bytes` without copying, so the vector must stay alive and
    // unchanged until decoding ends.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* s = nullptr;
    if (endsWith(actual, ".svg")) {
        s = IMG_LoadSizedSVG_RW(rw, w, h);
        // The SVG loader leaves the stream open, so it is closed here; the 1 passed to IMG_Load_RW
        // makes that call close it itself.
        SDL_RWclose(rw);
    } else {
        s = IMG_Load_RW(rw, 1);
    }
    return toRgba(s);
}

}  // namespace

// `found` separates a missing asset from a broken one: image() reports the first, while a failed
// decode is logged here.
SDL_Surface* TextureCache::decode(std::string_view name, int w, int h, bool& found) const {
    std::vector<uint8_t> bytes;
    std::string actual;
    found = readBytes(name, actual, bytes);
    if (!found || bytes.empty()) return nullptr;
    initImage();
    SDL_Surface* s = decodeBytes(actual, bytes, w, h);
    if (!s) Log::errorf("pictures: cannot decode \"{}\": {}", actual, IMG_GetError());
    return s;
}

// ---- the worker ---------------------------------------------------------------------------------

const Image* TextureCache::imageAsync(std::string_view name, int svgWidth, int svgHeight) {
    if (auto it = byName_.find(KeyView{name, svgWidth, svgHeight}); it != byName_.end())
        return &entries_[it->second - 1]->image;
    if (!async_) return image(name, svgWidth, svgHeight);
    // Finished jobs enter the lookup tables only here, on the caller's thread, hence the second
    // lookup right after.
    collect();
    if (auto it = byName_.find(KeyView{name, svgWidth, svgHeight}); it != byName_.end())
        return &entries_[it->second - 1]->image;
    Key key{std::string(name), svgWidth, svgHeight};
    std::lock_guard lock(mutex_);
    // A key stays in flight until collect() takes its result, not just until the worker is done,
    // so asking every frame queues it once.
    if (inFlight_.count(key)) return nullptr;
    // The source is read here: sources need not be thread-safe, the rasteriser is.
    Job job;
    job.key = key;
    // Nothing to rasterise, so the answer comes at once from image(), usually as the placeholder.
    // The mutex is still held and is not recursive: image() and what it calls must not lock it.
    if (!readBytes(name, job.actual, job.bytes) || job.bytes.empty())
        return image(name, svgWidth, svgHeight);
    initImage();
    inFlight_.emplace(key, true);
    queue_.push_back(std::move(job));
    // The thread starts with the first job, so a cache that stays synchronous has none. It waits
    // on the mutex until this function returns.
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    wake_.notify_one();
    return nullptr;
}

size_t TextureCache::pending(bool missingOnly) const {
    std::lock_guard lock(mutex_);
    if (!missingOnly) return inFlight_.size();
    size_t n = 0;
    // Each comparison adds 0 or 1; a key of 0x0 means the picture was asked for at its own size.
    for (const auto& [key, queued] : inFlight_) n += key.w == 0 && key.h == 0;
    return n;
}

// Shares only `queue_`, `done_` and `stop_` with the caller, all under the mutex. `entries_` and
// `byName_` are used without a lock and must stay out of this function.
void TextureCache::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) {
                // SDL keeps per-thread state (its error text) that only this call frees.
                SDL_TLSCleanup();
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Decoded with the mutex released, so the drawing thread can queue and collect meanwhile.
        job.result = decodeBytes(job.actual, job.bytes, job.key.w, job.key.h);
        job.bytes.clear();
        std::lock_guard lock(mutex_);
        done_.push_back(std::move(job));
    }
}

void TextureCache::collect() {
    std::vector<Job> finished;
    {
        std::lock_guard lock(mutex_);
        if (done_.empty()) return;
        // Swapping the list out keeps the lock short: logging and insertion happen after it is
        // released.
        finished.swap(done_);
        for (const Job& j : finished) inFlight_.erase(j.key);
    }
    for (Job& j : finished) {
        bool placeholder = false;
        if (!j.result) {
            // No SDL error text here: it is kept per thread, and the failure happened on the
            // worker.
            Log::errorf("pictures: cannot decode \"{}\" at {}x{}", j.actual, j.key.w, j.key.h);
            j.result = makePlaceholder();
            placeholder = true;
        }
        // image() or add() may have created the same key while the job was running. That entry's
        // id and pointer may be in use, so it wins and the late pixels are freed.
        if (byName_.count(j.key)) {
            SDL_FreeSurface(j.result);
            continue;
        }
        insert(std::move(j.key), j.result, placeholder);
    }
}

// ---- lookups and insertion ----------------------------------------------------------------------

const Image* TextureCache::image(std::string_view name, int svgWidth, int svgHeight) {
    if (auto it = byName_.find(KeyView{name, svgWidth, svgHeight}); it != byName_.end())
        return &entries_[it->second - 1]->image;
    {
        std::vector<uint8_t> bytes;
        std::string actual;
        if (readBytes(name, actual, bytes)) {
            // When the header yields a size, the entry is made without pixels and keeps its bytes
            // for materialise(). Otherwise control falls through to decode(), which reads the
            // asset again and decodes it immediately.
            if (auto size = pictureSize(actual, bytes.data(), bytes.size(), svgWidth, svgHeight)) {
                const Image* img =
                    insert(Key{std::string(name), svgWidth, svgHeight}, nullptr, false);
                // insert() returns a const Image, so the writable entry is reached through its id,
                // which is index + 1.
                Entry& e = *entries_[img->id - 1];
                e.image.width = size->width;
                e.image.height = size->height;
                e.deferred = true;
                e.actual = std::move(actual);
                e.bytes = std::move(bytes);
                e.askW = svgWidth;
                e.askH = svgHeight;
                return img;
            }
        }
    }
    bool found = false;
    SDL_Surface* s = decode(name, svgWidth, svgHeight, found);
    bool placeholder = false;
    if (!s) {
        if (!found) Log::errorf("pictures: \"{}\" not found", name);
        s = makePlaceholder();
        placeholder = true;
    }
    return insert(Key{std::string(name), svgWidth, svgHeight}, s, placeholder);
}

const Image* TextureCache::add(std::string_view name, SDL_Surface* surface) {
    SDL_Surface* s = toRgba(surface);
    bool placeholder = false;
    if (!s) {
        s = makePlaceholder();
        placeholder = true;
    }
    // Only the own-size entry is replaced; entries of this name made at other sizes keep their
    // pixels.
    if (auto it = byName_.find(KeyView{name, 0, 0}); it != byName_.end()) {
        // Same name again: the newest pixels win, the id stays so existing quads follow.
        Entry& e = *entries_[it->second - 1];
        // Cancels a pending decode, which would otherwise overwrite the new surface on the next
        // find() or surface().
        e.deferred = false;
        // Swapping with an empty vector releases the memory, which clear() would keep.
        std::vector<uint8_t>().swap(e.bytes);
        if (e.surface) SDL_FreeSurface(e.surface);
        if (e.gray) SDL_FreeSurface(e.gray);
        e.gray = nullptr;
        e.surface = s;
        e.image.width = s ? s->w : 0;
        e.image.height = s ? s->h : 0;
        e.image.placeholder = placeholder;
        inspect(s, e.image);
        // The id does not change, so this counter is what tells a holder of older pixels that they
        // are stale.
        ++e.image.version;
        return &e.image;
    }
    return insert(Key{std::string(name), 0, 0}, s, placeholder);
}

// Takes ownership of `surface`, which may be null for a deferred entry. The caller must have
// checked that the key is new: emplace would keep the old mapping while the entry was still
// appended.
const Image* TextureCache::insert(Key key, SDL_Surface* surface, bool placeholder) {
    auto e = std::make_unique<Entry>();
    e->image.id = static_cast<ImageId>(entries_.size() + 1);
    const auto own = byName_.find(KeyView{key.name, 0, 0});
    // If the own-size entry has id 3 and a sized one becomes id 7, the latter gets picture 3. With
    // no own-size entry present, it is its own id.
    e->image.picture = own != byName_.end() ? own->second : e->image.id;
    e->image.width = surface ? surface->w : 0;
    e->image.height = surface ? surface->h : 0;
    e->image.placeholder = placeholder;
    inspect(surface, e->image);
    e->surface = surface;
    // The key is moved only now because the lookup above still needed its name.
    byName_.emplace(std::move(key), e->image.id);
    entries_.push_back(std::move(e));
    return &entries_.back()->image;
}

// The pixels of a picture sized from its header. The size the layout already used stays: a
// picture that turns out broken is the placeholder stretched over it.
void TextureCache::materialise(Entry& e) const {
    if (!e.deferred) return;
    // Cleared before decoding, so a broken picture is tried and logged once rather than at every
    // request.
    e.deferred = false;
    initImage();
    SDL_Surface* s = decodeBytes(e.actual, e.bytes, e.askW, e.askH);
    std::vector<uint8_t>().swap(e.bytes);
    if (!s) {
        Log::errorf("pictures: cannot decode \"{}\": {}", e.actual, IMG_GetError());
        s = makePlaceholder();
        // Width and height are left alone: a broken picture whose header said 200x100 keeps that
        // size over a 32x32 surface.
        e.image.placeholder = true;
    } else if (s->w != e.image.width || s->h != e.image.height) {
        Log::warningf("pictures: \"{}\" decoded at {}x{}, its header said {}x{}", e.actual, s->w,
                      s->h, e.image.width, e.image.height);
        e.image.width = s->w;
        e.image.height = s->h;
    }
    e.surface = s;
    inspect(s, e.image);
}

size_t TextureCache::undecoded() const {
    size_t n = 0;
    for (const auto& e : entries_) n += e->deferred;
    return n;
}

// Const for callers, yet the first call for a deferred entry decodes it on the calling thread,
// which can take time.
const Image* TextureCache::find(ImageId id) const {
    if (id == 0 || id > entries_.size()) return nullptr;
    materialise(*entries_[id - 1]);
    return &entries_[id - 1]->image;
}

SDL_Surface* TextureCache::surface(ImageId id) const {
    if (id == 0 || id > entries_.size()) return nullptr;
    materialise(*entries_[id - 1]);
    return entries_[id - 1]->surface;
}

SDL_Surface* TextureCache::graySurface(ImageId id) {
    if (id == 0 || id > entries_.size()) return nullptr;
    Entry& e = *entries_[id - 1];
    materialise(e);
    // Returns the cached copy, or null when there are no pixels to copy.
    if (e.gray || !e.surface) return e.gray;
    // Converting to the format it already has still yields a new surface, so the coloured original
    // is not altered below.
    e.gray = SDL_ConvertSurfaceFormat(e.surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!e.gray) return nullptr;
    SDL_LockSurface(e.gray);
    for (int y = 0; y < e.gray->h; ++y) {
        auto* row = static_cast<uint8_t*>(e.gray->pixels) + y * e.gray->pitch;
        for (int x = 0; x < e.gray->w; ++x) {
            uint8_t* px = row + x * 4;  // RGBA32 is r, g, b, a in memory order
            // Pure red gives (255 * 77 + 128) >> 8 = 77 in all three channels. The alpha byte is
            // not written, so it stays as copied.
            const Rgba g = desaturate({px[0], px[1], px[2], px[3]});
            px[0] = g.r;
            px[1] = g.g;
            px[2] = g.b;
        }
    }
    SDL_UnlockSurface(e.gray);
    return e.gray;
}

}  // namespace engine::render
