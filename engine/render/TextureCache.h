// Decoded pictures for the whole process, by name. A picture is read through an IAssetSource and
// decoded once by SDL2_image (PNG, or SVG rasterised at a size the caller asks for, else at its
// own size); backends make their GPU or software textures from these surfaces by ImageId.
//
// A missing or broken picture is logged once and replaced by a magenta placeholder, so a bad
// template shows a visible hole instead of taking the frame down.
//
// Pictures asked for synchronously are sized from their headers (PictureSize.h) and decoded
// when a backend first asks for their pixels (find, surface), so frames that are laid out but
// never drawn (headless runs between screenshots) decode nothing.
//
// Sized SVG pictures (the size an image is drawn at in output pixels) may be rasterised on a
// worker thread (setAsync): imageAsync answers null until the pixels are there, and the caller
// keeps drawing what it had, so a frame never waits for a rasteriser. Headless runs stay
// synchronous, so a screenshot of frame N is the same on every machine.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/render/AssetSource.h"
#include "engine/render/Types.h"

struct SDL_Surface;

namespace engine::render {

struct Image {
    ImageId id = 0;
    // The same for every size made of one picture (the id of its own-size entry): a quad that
    // changes between sizes of a picture shows the same thing.
    ImageId picture = 0;
    int width = 0;
    int height = 0;
    bool placeholder = false;  // the asset was missing or could not be decoded
    uint32_t version = 0;      // bumped when add() replaces the pixels of a name
    bool opaque = false;       // every pixel has full alpha: drawn without blending
    bool uniform = false;      // every pixel is `color` (a plain backdrop picture)
    Rgba color;
};

class TextureCache {
public:
    // `source` must outlive the cache; nullptr uses defaultAssetSource() at each load.
    explicit TextureCache(const IAssetSource* source = nullptr);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The process-wide cache the interface and the backends share.
    static TextureCache& instance();

    // The picture of this name. A name without extension tries ".png" then ".svg". For SVG a
    // nonzero width/height rasterises at that size (one entry per size). Never null.
    const Image* image(std::string_view name, int svgWidth = 0, int svgHeight = 0);

    // The sized SVG picture when it is ready, else null: in asynchronous mode the first call
    // queues the rasterising on the worker and later calls pick the result up. Synchronous mode
    // answers at once like image().
    const Image* imageAsync(std::string_view name, int svgWidth, int svgHeight);
    void setAsync(bool async) { async_ = async; }
    bool async() const { return async_; }
    // Pictures not yet back from the worker; `missingOnly`: only those asked at their own size,
    // which are not drawn at all until they arrive (a sized one is drawn at another size).
    size_t pending(bool missingOnly = false) const;
    // Output pixels per layout unit of the frame being drawn (the backend sets it); sized
    // pictures are made at their drawn size times this.
    void setPixelScale(float scale) { pixelScale_ = scale > 0 ? scale : 1.0f; }
    float pixelScale() const { return pixelScale_; }

    // Registers a picture made in code; the cache takes ownership of the surface.
    const Image* add(std::string_view name, SDL_Surface* surface);

    // The picture with its pixels decoded (a backend is about to draw it), or null.
    const Image* find(ImageId id) const;
    // The decoded pixels (32-bit RGBA), or null for id 0 or an unknown id.
    SDL_Surface* surface(ImageId id) const;
    // Pictures sized but not decoded yet.
    size_t undecoded() const;
    // The desaturated copy used by the gray material; made on first use.
    SDL_Surface* graySurface(ImageId id);

    size_t size() const { return entries_.size(); }

private:
    struct Entry;
    struct Key {
        std::string name;
        int w = 0;
        int h = 0;
    };
    struct KeyView {
        std::string_view name;
        int w = 0;
        int h = 0;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(const KeyView& k) const;
        size_t operator()(const Key& k) const { return (*this)(KeyView{k.name, k.w, k.h}); }
    };
    struct KeyEq {
        using is_transparent = void;
        static KeyView view(const Key& k) { return {k.name, k.w, k.h}; }
        static KeyView view(const KeyView& k) { return k; }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            const KeyView x = view(a), y = view(b);
            return x.w == y.w && x.h == y.h && x.name == y.name;
        }
    };

    const Image* insert(Key key, SDL_Surface* surface, bool placeholder);
    void materialise(Entry& e) const;
    SDL_Surface* decode(std::string_view name, int w, int h, bool& found) const;
    bool readBytes(std::string_view name, std::string& actual, std::vector<uint8_t>& bytes) const;
    void collect();
    void work();

    struct Job {
        Key key;
        std::string actual;
        std::vector<uint8_t> bytes;
        SDL_Surface* result = nullptr;
    };
    bool async_ = false;
    float pixelScale_ = 1.0f;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::vector<Job> done_;
    std::unordered_map<Key, bool, KeyHash, KeyEq> inFlight_;
    bool stop_ = false;
    std::thread worker_;

    const IAssetSource* source_;
    std::vector<std::unique_ptr<Entry>> entries_;  // index = id - 1
    std::unordered_map<Key, ImageId, KeyHash, KeyEq> byName_;
};

}  // namespace engine::render
