// Sections: pixel arithmetic, wide spans, layout, clear and clip, quads, glyphs.
//
// The spans have a plain form for every processor and an AVX2 form, eight pixels at a time, chosen
// at run time. Both do the same integer arithmetic on every pixel, so they draw the same bytes.

#include "engine/render/SoftCanvas.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace engine::render {

namespace {

// ---- pixel arithmetic ---------------------------------------------------------------------------

inline uint32_t mul255(uint32_t a, uint32_t b) {
    // Rounded a * b / 255 without a division. 255 * 255 + 128 = 65153, plus its own high byte 254
    // is 65407, and shifted down that is 255, so full times full stays full.
    const uint32_t x = a * b + 128;
    return (x + (x >> 8)) >> 8;
}

// Nothing is masked: a channel above 255 would spill into its neighbour.
inline uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// RGBA bytes (as a little-endian word) to ARGB8888.
inline uint32_t toArgb(uint32_t v) {
    // Red and blue swap places, green and alpha stay: 0xFF332211 becomes 0xFF112233.
    return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
}

// Straight-alpha "over" of an ARGB colour whose alpha byte is 0xFF, at coverage a, two channels
// per multiply. The result's alpha is a + dst.a * (1 - a).
inline uint32_t over(uint32_t dst, uint32_t src, uint32_t a) {
    const uint32_t inv = 255 - a;
    // Each channel has a 16-bit lane. As a and inv add up to 255, a lane reaches at most 255 * 255
    // + 128 = 65153, so nothing carries into the other one. The next line is the rounding of
    // mul255() on both lanes at once.
    uint32_t rb = (src & 0xFF00FFu) * a + (dst & 0xFF00FFu) * inv + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    // Alpha and green are shifted down into the same two lanes. The source alpha of 0xFF makes the
    // alpha lane come out as stated above.
    uint32_t ag = ((src >> 8) & 0xFF00FFu) * a + ((dst >> 8) & 0xFF00FFu) * inv + 0x800080u;
    ag = ((ag + ((ag >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    return rb | (ag << 8);
}

// What a texel means to shade(): Copy ignores its alpha, Blend uses it as it is, Tinted first
// multiplies its colour by the tint, and Coverage reads its alpha alone and takes the colour from
// the tint.
enum class Mode { Copy, Blend, Tinted, Coverage };

constexpr int kRegionsPerImage = 12;
// Also bounds the list that region() walks through on each call.
constexpr size_t kRegions = 1024;

// One texel (RGBA bytes as a little-endian word) over one target pixel: coverage 0 leaves the
// pixel as it is and 255 replaces it, exactly.
template <Mode M>
inline uint32_t shade(uint32_t dst, uint32_t v, uint32_t tr, uint32_t tg, uint32_t tb,
                      uint32_t ta) {
    // Ignores both the target pixel and ta, so draw() chooses it just for opaque texels at full
    // tint alpha.
    if constexpr (M == Mode::Copy) {
        return toArgb(v) | 0xFF000000u;
    } else if constexpr (M == Mode::Coverage) {
        // Most of a glyph's box is empty or fully inside the letter.
        const uint32_t a = v >> 24;
        if (a == 0) return dst;
        if (a == 255 && ta == 255) return pack(255, tr, tg, tb);
        // Texel alpha and tint alpha multiply: 128 with 128 gives a coverage of 64.
        return over(dst, pack(255, tr, tg, tb), mul255(a, ta));
    } else if constexpr (M == Mode::Blend) {
        // Drawn pictures are mostly fully clear or fully solid texels: both skip the blend.
        const uint32_t a = v >> 24;
        if (a == 0) return dst;
        if (a == 255 && ta == 255) return toArgb(v) | 0xFF000000u;
        return over(dst, toArgb(v) | 0xFF000000u, mul255(a, ta));
    } else {
        const uint32_t a = v >> 24;
        if (a == 0) return dst;
        // The texel's lowest byte is red, so the tint's red goes with v & 0xFF.
        const uint32_t c = pack(255, mul255(v & 0xFF, tr), mul255((v >> 8) & 0xFF, tg),
                                mul255((v >> 16) & 0xFF, tb));
        if (a == 255 && ta == 255) return c;
        return over(dst, c, mul255(a, ta));
    }
}

// One row of texels onto `out`. fx, fy are 16.16 texel coordinates stepping by sx, sy.
template <Mode M>
inline void span(uint32_t* __restrict out, int count, const uint8_t* __restrict pixels, int pitch,
                 int maxTx, int maxTy, int64_t fx, int64_t fy, int64_t sx, int64_t sy, uint32_t tr,
                 uint32_t tg, uint32_t tb, uint32_t ta) {
    if (sy == 0) {
        // Upright: the whole span reads one row of the picture.
        const uint8_t* row = pixels + std::clamp(static_cast<int>(fy >> 16), 0, maxTy) * pitch;
        const int tx0 = static_cast<int>(fx >> 16);
        // A step of 65536 is exactly one texel per pixel. The range test covers the first and last
        // texel, so this loop needs no clamp.
        if (sx == 65536 && tx0 >= 0 && tx0 + count - 1 <= maxTx) {
            // At its own size: texels follow one another.
            row += tx0 * 4;
            for (int i = 0; i < count; ++i) {
                uint32_t v;
                std::memcpy(&v, row + i * 4, 4);
                out[i] = shade<M>(out[i], v, tr, tg, tb, ta);
            }
            return;
        }
        // Position of the last pixel. The step is negative for a mirrored picture, so both ends
        // are tested against both limits.
        const int64_t last = fx + sx * (count - 1);
        if (tx0 >= 0 && last >= 0 && tx0 <= maxTx && (last >> 16) <= maxTx) {
            // Both ends inside the row, so is every texel between: no clamp per pixel.
            for (int i = 0; i < count; ++i, fx += sx) {
                uint32_t v;
                std::memcpy(&v, row + (fx >> 16) * 4, 4);
                out[i] = shade<M>(out[i], v, tr, tg, tb, ta);
            }
            return;
        }
        // Some pixel falls outside the row, so each one is clamped and the edge texel repeats.
        for (int i = 0; i < count; ++i, fx += sx) {
            uint32_t v;
            std::memcpy(&v, row + std::clamp(static_cast<int>(fx >> 16), 0, maxTx) * 4, 4);
            out[i] = shade<M>(out[i], v, tr, tg, tb, ta);
        }
        return;
    }
    // A turned picture moves through rows and columns together, so both coordinates advance and
    // are clamped for each pixel.
    for (int i = 0; i < count; ++i, fx += sx, fy += sy) {
        const int tx = std::clamp(static_cast<int>(fx >> 16), 0, maxTx);
        const int ty = std::clamp(static_cast<int>(fy >> 16), 0, maxTy);
        uint32_t v;
        std::memcpy(&v, pixels + ty * pitch + tx * 4, 4);
        out[i] = shade<M>(out[i], v, tr, tg, tb, ta);
    }
}

// ---- wide spans --------------------------------------------------------------------------------

using SpanFn = void (*)(uint32_t*, int, const uint8_t*, int, int, int, int64_t, int64_t, int64_t,
                        int64_t, uint32_t, uint32_t, uint32_t, uint32_t);

#if defined(__x86_64__)

bool hasAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// RGBA bytes to ARGB words: red and blue change places in every pixel.
[[gnu::target("avx2")]] inline __m256i toArgb8(__m256i v) {
    const __m256i k = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1,
                                       0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    return _mm256_shuffle_epi8(v, k);
}

// mul255 on 16-bit lanes; a * b + 128 stays below 65536 for bytes.
[[gnu::target("avx2")]] inline __m256i mul255x(__m256i a, __m256i b) {
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// over() on four pixels' channels as 16-bit lanes, k the coverage per channel.
[[gnu::target("avx2")]] inline __m256i overHalf(__m256i d, __m256i s, __m256i k) {
    __m256i x =
        _mm256_add_epi16(_mm256_mullo_epi16(s, k),
                         _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), k)));
    x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// over() for eight pixels; a holds each pixel's coverage (0..255) in its 32-bit lane.
[[gnu::target("avx2")]] inline __m256i over8(__m256i dst, __m256i src, __m256i a) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a4 = _mm256_mullo_epi32(a, _mm256_set1_epi32(0x01010101));
    const __m256i lo = overHalf(_mm256_unpacklo_epi8(dst, zero), _mm256_unpacklo_epi8(src, zero),
                                _mm256_unpacklo_epi8(a4, zero));
    const __m256i hi = overHalf(_mm256_unpackhi_epi8(dst, zero), _mm256_unpackhi_epi8(src, zero),
                                _mm256_unpackhi_epi8(a4, zero));
    return _mm256_packus_epi16(lo, hi);
}

// shade<M> for eight texels onto eight pixels. Full: the tint's alpha is 255, which leaves each
// texel's alpha as its coverage (mul255 by 255 is exact), so the multiply is left out.
template <Mode M, bool Full>
[[gnu::target("avx2")]] inline void shade8(uint32_t* out, __m256i v, __m256i tint16, __m256i solid,
                                           __m256i ta) {
    const __m256i opaqueA = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    if constexpr (M == Mode::Copy) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(toArgb8(v), opaqueA));
        return;
    }
    // Each pixel's coverage; whole blocks fully clear or fully solid skip the blend, as the
    // plain path skips it pixel by pixel.
    const __m256i alpha = _mm256_srli_epi32(v, 24);
    const __m256i a = Full ? alpha : mul255x(alpha, ta);
    const __m256i all = _mm256_set1_epi32(255);
    if (_mm256_testz_si256(a, a)) return;
    __m256i src;
    if constexpr (M == Mode::Coverage) {
        src = solid;
    } else if constexpr (M == Mode::Blend) {
        src = _mm256_or_si256(toArgb8(v), opaqueA);
    } else {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i c = toArgb8(v);
        const __m256i lo = mul255x(_mm256_unpacklo_epi8(c, zero), tint16);
        const __m256i hi = mul255x(_mm256_unpackhi_epi8(c, zero), tint16);
        src = _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaqueA);
    }
    auto* p = reinterpret_cast<__m256i*>(out);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, all)) == -1) {
        _mm256_storeu_si256(p, src);
        return;
    }
    _mm256_storeu_si256(p, over8(_mm256_loadu_si256(p), src, a));
}

// The eight texels of a row at 16.16 positions f, f + sx, ... f + 7 sx, when they lie within
// sixteen texels of the row (0 <= sx <= 2 texels, all inside [0, maxTx], maxTx >= 15): two loads
// and shuffles instead of a gather. The loads stay inside the row: near its end they start
// earlier and the shuffle reaches further in.
[[gnu::target("avx2")]] inline __m256i pick16(const uint8_t* row, int64_t f, __m256i steps,
                                              int maxTx) {
    const int t = static_cast<int>(f >> 16), from = std::min(t, maxTx - 15);
    const __m256i within = _mm256_add_epi32(
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(f & 0xFFFF)), steps),
                          16),
        _mm256_set1_epi32(t - from));
    const auto* at = reinterpret_cast<const __m256i*>(row + from * 4);
    const __m256i first = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at), within);
    const __m256i second = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 1), within);
    return _mm256_blendv_epi8(first, second, _mm256_cmpgt_epi32(within, _mm256_set1_epi32(7)));
}

// span<M> eight pixels at a time; the last few go through the plain span.
template <Mode M, bool Full>
[[gnu::target("avx2")]] void spanAvx2(uint32_t* __restrict out, int count,
                                      const uint8_t* __restrict pixels, int pitch, int maxTx,
                                      int maxTy, int64_t fx, int64_t fy, int64_t sx, int64_t sy,
                                      uint32_t tr, uint32_t tg, uint32_t tb, uint32_t ta) {
    // The tint in ARGB channel order, one 16-bit lane per channel, alpha left as it is.
    const __m256i tint16 = _mm256_set1_epi64x(static_cast<int64_t>(
        (uint64_t{255} << 48) | (uint64_t{tr} << 32) | (uint64_t{tg} << 16) | uint64_t{tb}));
    const __m256i solid = _mm256_set1_epi32(static_cast<int>(pack(255, tr, tg, tb)));
    const __m256i ta8 = _mm256_set1_epi32(static_cast<int>(ta));
    const auto* base = reinterpret_cast<const int*>(pixels);
    int i = 0;
    alignas(32) int at[8];
    if (sy == 0) {
        const int rowOffset = std::clamp(static_cast<int>(fy >> 16), 0, maxTy) * pitch;
        const int tx0 = static_cast<int>(fx >> 16);
        const int64_t last = fx + sx * (count - 1);
        if (sx == 65536 && tx0 >= 0 && tx0 + count - 1 <= maxTx) {
            const uint8_t* row = pixels + rowOffset + tx0 * 4;
            for (; i + 8 <= count; i += 8)
                shade8<M, Full>(out + i,
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i * 4)),
                                tint16, solid, ta8);
        } else if (tx0 >= 0 && last >= 0 && tx0 <= maxTx && (last >> 16) <= maxTx && sx >= 0 &&
                   sx <= 2 * 65536 && maxTx >= 15) {
            // Enlarged, or shrunk by up to half (a cat breathing out).
            const __m256i steps = _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(sx)),
                                                     _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            const uint8_t* row = pixels + rowOffset;
            for (; i + 8 <= count; i += 8)
                shade8<M, Full>(out + i, pick16(row, fx + sx * i, steps, maxTx), tint16, solid,
                                ta8);
        } else if (tx0 >= 0 && last >= 0 && tx0 <= maxTx && (last >> 16) <= maxTx) {
            for (; i + 8 <= count; i += 8) {
                for (int k = 0; k < 8; ++k)
                    at[k] = rowOffset + static_cast<int>((fx + sx * (i + k)) >> 16) * 4;
                shade8<M, Full>(
                    out + i,
                    _mm256_i32gather_epi32(
                        base, _mm256_load_si256(reinterpret_cast<const __m256i*>(at)), 1),
                    tint16, solid, ta8);
            }
        } else {
            for (; i + 8 <= count; i += 8) {
                for (int k = 0; k < 8; ++k)
                    at[k] = rowOffset +
                            std::clamp(static_cast<int>((fx + sx * (i + k)) >> 16), 0, maxTx) * 4;
                shade8<M, Full>(
                    out + i,
                    _mm256_i32gather_epi32(
                        base, _mm256_load_si256(reinterpret_cast<const __m256i*>(at)), 1),
                    tint16, solid, ta8);
            }
        }
    } else {
        // Turned a little (a cat tilting): most runs of eight pixels read one row of texels.
        const bool rowsApart = sx >= 0 && sx <= 2 * 65536 && maxTx >= 15;
        const __m256i steps = _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(sx)),
                                                 _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        for (; i + 8 <= count; i += 8) {
            const int64_t f = fx + sx * i, g = fy + sy * i;
            if (rowsApart) {
                const int64_t ty = g >> 16, tx = f >> 16, txEnd = (f + sx * 7) >> 16;
                if (ty == (g + sy * 7) >> 16 && ty >= 0 && ty <= maxTy && tx >= 0 &&
                    txEnd <= maxTx) {
                    shade8<M, Full>(out + i, pick16(pixels + ty * pitch, f, steps, maxTx), tint16,
                                    solid, ta8);
                    continue;
                }
            }
            for (int k = 0; k < 8; ++k) {
                const int tx = std::clamp(static_cast<int>((fx + sx * (i + k)) >> 16), 0, maxTx);
                const int ty = std::clamp(static_cast<int>((fy + sy * (i + k)) >> 16), 0, maxTy);
                at[k] = ty * pitch + tx * 4;
            }
            shade8<M, Full>(out + i,
                            _mm256_i32gather_epi32(
                                base, _mm256_load_si256(reinterpret_cast<const __m256i*>(at)), 1),
                            tint16, solid, ta8);
        }
    }
    if (i < count)
        span<M>(out + i, count - i, pixels, pitch, maxTx, maxTy, fx + sx * i, fy + sy * i, sx, sy,
                tr, tg, tb, ta);
}

// A run of one solid colour, a whole block per store.
[[gnu::target("avx2")]] void fillAvx2(uint32_t* out, int count, uint32_t solid) {
    const __m256i c = _mm256_set1_epi32(static_cast<int>(solid));
    int i = 0;
    for (; i + 8 <= count; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), c);
    for (; i < count; ++i) out[i] = solid;
}

// A run of one colour at coverage ta over what is there.
[[gnu::target("avx2")]] void fillOverAvx2(uint32_t* out, int count, uint32_t solid, uint32_t ta) {
    const __m256i src = _mm256_set1_epi32(static_cast<int>(solid));
    const __m256i a = _mm256_set1_epi32(static_cast<int>(ta));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* p = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(p, over8(_mm256_loadu_si256(p), src, a));
    }
    for (; i < count; ++i) out[i] = over(out[i], solid, ta);
}

#endif

bool& wideWanted() {
    static bool on = true;
    return on;
}

bool wide() {
#if defined(__x86_64__)
    return wideWanted() && hasAvx2();
#else
    return false;
#endif
}

template <Mode M>
SpanFn spanFor(bool useWide, bool fullAlpha) {
#if defined(__x86_64__)
    if (useWide) return fullAlpha ? &spanAvx2<M, true> : &spanAvx2<M, false>;
#endif
    (void)useWide, (void)fullAlpha;
    return &span<M>;
}

// A run of one colour at coverage ta: replaced outright when solid, blended otherwise.
void fillRun(bool useWide, uint32_t* out, int count, uint32_t solid, uint32_t ta) {
#if defined(__x86_64__)
    if (useWide)
        return ta == 255 ? fillAvx2(out, count, solid) : fillOverAvx2(out, count, solid, ta);
#endif
    (void)useWide;
    if (ta == 255)
        std::fill(out, out + count, solid);
    else
        for (int i = 0; i < count; ++i) out[i] = over(out[i], solid, ta);
}

// The whole-pixel indices i >= 0 for which 0 <= f0 + k * i < 1, as [lo, hi).
void inside(double f0, double k, int n, int& lo, int& hi) {
    if (std::fabs(k) < 1e-12) {
        if (f0 >= 0.0 && f0 < 1.0) {
            lo = std::max(lo, 0);
            hi = std::min(hi, n);
        } else {
            hi = lo;
        }
        return;
    }
    double a = (0.0 - f0) / k, b = (1.0 - f0) / k;  // f crosses 0 at a and 1 at b
    if (k < 0) std::swap(a, b);
    // f(i) in [0, 1) for i in [a, b) (k > 0) or (a, b] (k < 0); pixels on an exact edge may fall
    // either way, the texel clamp below keeps them inside the picture.
    // Clamped while still doubles: a nearly flat step puts a and b far outside int's range.
    const int first = static_cast<int>(std::clamp(std::ceil(a - 1e-9), -1.0, n + 1.0));
    const int last = static_cast<int>(std::clamp(std::ceil(b - 1e-9), -1.0, n + 1.0));
    lo = std::max(lo, first);
    hi = std::min(hi, last);
}

// Whole pixels [lo, hi) that [from, to] touches within [clipLo, clipHi). Clipped in floating
// point before any conversion: a quad far off screen (or not finite) never reaches an int cast
// it does not fit.
bool pixelSpan(double from, double to, int clipLo, int clipHi, int& lo, int& hi) {
    if (!std::isfinite(from) || !std::isfinite(to) || from > to) return false;
    lo = static_cast<int>(std::clamp(std::floor(from), double(clipLo), double(clipHi)));
    hi = static_cast<int>(std::clamp(std::ceil(to), double(clipLo), double(clipHi)));
    return lo < hi;
}

// The pixel edge nearest a layout coordinate, clamped to [lo, hi].
int roundedEdge(float v, int lo, int hi) {
    const double e = std::floor(double(v) + 0.5);
    if (std::isnan(e)) return lo;
    return static_cast<int>(std::clamp(e, double(lo), double(hi)));
}

}  // namespace

void SoftCanvas::setWideSpans(bool on) {
    wideWanted() = on;
}

bool SoftCanvas::wideSpans() {
    return wide();
}

// The target is borrowed and written to directly as 32-bit ARGB words, so it must have that format
// and outlive the canvas.
SoftCanvas::SoftCanvas(SDL_Surface* target, TextureCache& textures)
    : target_(target), textures_(textures) {
    setLayoutSize(kLayoutWidth, kLayoutHeight);
}

// ---- layout, clear and clip ---------------------------------------------------------------------

void SoftCanvas::setLayoutSize(float w, float h) {
    const float ow = static_cast<float>(target_->w), oh = static_cast<float>(target_->h);
    // A 1280x720 layout on a 1000x700 target scales by min(0.781, 0.972) = 0.78125 and is 562.5
    // pixels high.
    scale_ = std::min(ow / w, oh / h);
    // Whole-pixel offsets put the layout's origin on a pixel edge: in that example 68.75 becomes
    // 68.
    offsetX_ = std::floor((ow - w * scale_) * 0.5f);
    offsetY_ = std::floor((oh - h * scale_) * 0.5f);
    // Far edges are exclusive: the example gives rows 68 up to 631. Rounding could reach past the
    // surface, and the minimum prevents writes beyond its last row or column.
    viewport_ = {static_cast<int>(offsetX_), static_cast<int>(offsetY_),
                 std::min(target_->w, static_cast<int>(std::lround(offsetX_ + w * scale_))),
                 std::min(target_->h, static_cast<int>(std::lround(offsetY_ + h * scale_)))};
    // An earlier clip was in pixels of the old fit, so it is dropped.
    clip_ = viewport_;
}

void SoftCanvas::clear(Rgba c) {
    clearPending_ = true;
    clearColor_ = c;
    clip_ = viewport_;
}

void SoftCanvas::finish() {
    settleClear();
}

void SoftCanvas::settleClear(const Point* cover) {
    if (!clearPending_) return;
    clearPending_ = false;
    const uint32_t c = pack(clearColor_.a, clearColor_.r, clearColor_.g, clearColor_.b);
    if (!cover || !coversViewport(cover)) {
        SDL_FillRect(target_, nullptr, c);
        return;
    }
    // The bars outside the layout, when the output's shape differs from it.
    const Box& v = viewport_;
    const SDL_Rect bars[4] = {{0, 0, target_->w, v.y0},
                              {0, v.y1, target_->w, target_->h - v.y1},
                              {0, v.y0, v.x0, v.y1 - v.y0},
                              {v.x1, v.y0, target_->w - v.x1, v.y1 - v.y0}};
    for (const SDL_Rect& r : bars)
        if (r.w > 0 && r.h > 0) SDL_FillRect(target_, &r, c);
}

// Whether an upright quad (pixel corners) takes in the centre of every pixel of the viewport by
// at least half a pixel, so that no edge rule or rounding can leave one of them out.
bool SoftCanvas::coversViewport(const Point c[4]) const {
    if (clip_.x0 != viewport_.x0 || clip_.y0 != viewport_.y0 || clip_.x1 != viewport_.x1 ||
        clip_.y1 != viewport_.y1)
        return false;
    if (c[0].y != c[1].y || c[0].x != c[3].x || c[2].x != c[1].x || c[2].y != c[3].y) return false;
    const float x0 = std::min(c[0].x, c[1].x), x1 = std::max(c[0].x, c[1].x);
    const float y0 = std::min(c[0].y, c[3].y), y1 = std::max(c[0].y, c[3].y);
    return x0 <= float(viewport_.x0) && y0 <= float(viewport_.y0) && x1 >= float(viewport_.x1) &&
           y1 >= float(viewport_.y1);
}

void SoftCanvas::setClip(const Rect* r) {
    if (!r) {
        clip_ = viewport_;
        return;
    }
    const Point a = toPixels({r->x, r->y}), b = toPixels({r->right(), r->bottom()});
    clip_ = {
        roundedEdge(a.x, viewport_.x0, viewport_.x1), roundedEdge(a.y, viewport_.y0, viewport_.y1),
        roundedEdge(b.x, viewport_.x0, viewport_.x1), roundedEdge(b.y, viewport_.y0, viewport_.y1)};
}

// ---- quads --------------------------------------------------------------------------------------

void SoftCanvas::quad(const Quad& q) {
    const Point corners[4] = {toPixels(q.p[0]), toPixels(q.p[1]), toPixels(q.p[2]),
                              toPixels(q.p[3])};
    const Rgba tint = q.gray ? desaturate(q.tint) : q.tint;
    if (q.cornerColors) {
        Rgba colors[4];
        for (int i = 0; i < 4; ++i) colors[i] = q.gray ? desaturate(q.corner[i]) : q.corner[i];
        const Image* img = q.image ? textures_.find(q.image) : nullptr;
        SDL_Surface* s = !img     ? nullptr
                         : q.gray ? textures_.graySurface(q.image)
                                  : textures_.surface(q.image);
        if (q.image && !s) return;
        Source src{};
        if (s) src = {static_cast<const uint8_t*>(s->pixels), s->pitch, s->w, s->h, false, false};
        settleClear();
        drawShaded(corners, q.u0, q.v0, q.u1, q.v1, s ? &src : nullptr, colors);
        return;
    }
    if (q.image == 0) {
        settleClear(tint.a == 255 ? corners : nullptr);
        draw(corners, 0, 0, 1, 1, nullptr, tint);
        return;
    }
    const Image* img = textures_.find(q.image);
    if (!img) return;
    if (img->uniform) {
        // A one-colour picture (a backdrop) is a fill: no texel to fetch per pixel.
        Rgba c = q.gray ? desaturate(img->color) : img->color;
        c = {uint8_t((c.r * tint.r + 127) / 255), uint8_t((c.g * tint.g + 127) / 255),
             uint8_t((c.b * tint.b + 127) / 255), uint8_t((c.a * tint.a + 127) / 255)};
        settleClear(c.a == 255 ? corners : nullptr);
        draw(corners, 0, 0, 1, 1, nullptr, c);
        return;
    }
    SDL_Surface* s = q.gray ? textures_.graySurface(q.image) : textures_.surface(q.image);
    if (!s) return;
    bool opaque = img->opaque;
    const bool whole = std::min(q.u0, q.u1) <= 0.0f && std::max(q.u0, q.u1) >= 1.0f &&
                       std::min(q.v0, q.v1) <= 0.0f && std::max(q.v0, q.v1) >= 1.0f;
    if (!whole && !opaque) {
        const Region& r = region(*img, s, q.gray, q.u0, q.v0, q.u1, q.v1);
        if (r.uniform) {
            const Rgba c{uint8_t((r.color.r * tint.r + 127) / 255),
                         uint8_t((r.color.g * tint.g + 127) / 255),
                         uint8_t((r.color.b * tint.b + 127) / 255),
                         uint8_t((r.color.a * tint.a + 127) / 255)};
            settleClear(c.a == 255 ? corners : nullptr);
            draw(corners, 0, 0, 1, 1, nullptr, c);
            return;
        }
        opaque = r.opaque;
    }
    Source src{static_cast<const uint8_t*>(s->pixels), s->pitch, s->w, s->h, opaque, false};
    // Opaque texels at full alpha replace every pixel they land on, tinted or not.
    settleClear(opaque && tint.a == 255 ? corners : nullptr);
    draw(corners, q.u0, q.v0, q.u1, q.v1, &src, tint);
}

const SoftCanvas::Region& SoftCanvas::region(const Image& img, SDL_Surface* s, bool gray, float u0,
                                             float v0, float u1, float v1) {
    int known = 0;
    for (const Region& r : regions_) {
        // The lookup compares coordinates exactly; entries of the same image that differ in any
        // field count towards its limit.
        if (r.image != img.id) continue;
        if (r.version == img.version && r.gray == gray && r.u0 == u0 && r.v0 == v0 && r.u1 == u1 &&
            r.v1 == v1)
            return r;
        ++known;
    }
    // A part that moves every frame (a filling bar) would be looked at every frame: after a few
    // parts of a picture, or many in all, it is just blended.
    static const Region kUnknown;
    if (known >= kRegionsPerImage || regions_.size() >= kRegions) return kUnknown;
    Region r{img.id, img.version, gray, u0, v0, u1, v1};
    // The texels the quad can sample, as the span code picks them.
    const int x0 = std::clamp(static_cast<int>(std::min(u0, u1) * float(s->w)), 0, s->w - 1);
    const int x1 =
        std::clamp(static_cast<int>(std::ceil(std::max(u0, u1) * float(s->w))), x0 + 1, s->w);
    const int y0 = std::clamp(static_cast<int>(std::min(v0, v1) * float(s->h)), 0, s->h - 1);
    const int y1 =
        std::clamp(static_cast<int>(std::ceil(std::max(v0, v1) * float(s->h))), y0 + 1, s->h);
    const auto* px = static_cast<const uint8_t*>(s->pixels);
    const uint8_t* first = px + y0 * s->pitch + x0 * 4;
    bool opaque = true, uniform = true;
    // Stops at the next row once both answers are no.
    for (int y = y0; y < y1 && (opaque || uniform); ++y) {
        const uint8_t* row = px + y * s->pitch;
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = row + x * 4;
            opaque = opaque && p[3] == 255;
            uniform = uniform && std::memcmp(p, first, 4) == 0;
        }
    }
    r.opaque = opaque;
    r.uniform = uniform;
    // Bytes in the picture's own order, red first; the colour has a use just when uniform is set.
    r.color = {first[0], first[1], first[2], first[3]};
    // Stale entries of a replaced picture are dropped as they are met.
    std::erase_if(regions_,
                  [&](const Region& e) { return e.image == img.id && e.version != img.version; });
    // Added after the erase, which would otherwise shift the entry being returned.
    regions_.push_back(r);
    return regions_.back();
}

// ---- glyphs -------------------------------------------------------------------------------------

void SoftCanvas::glyph(const Glyph& g, float x, float y, Rgba color) {
    SDL_Surface* s = g.surface;
    const float w = static_cast<float>(s->w), h = static_cast<float>(s->h);
    const Point corners[4] = {toPixels({x, y}), toPixels({x + w, y}), toPixels({x + w, y + h}),
                              toPixels({x, y + h})};
    Source src{static_cast<const uint8_t*>(s->pixels), s->pitch, s->w, s->h, false, true};
    settleClear();
    draw(corners, 0, 0, 1, 1, &src, color);
}

void SoftCanvas::drawShaded(const Point c[4], float u0, float v0, float u1, float v1,
                            const Source* src, const Rgba col[4]) {
    const double e1x = c[1].x - c[0].x, e1y = c[1].y - c[0].y;
    const double e2x = c[3].x - c[0].x, e2y = c[3].y - c[0].y;
    const double det = e1x * e2y - e1y * e2x;
    if (std::fabs(det) < 1e-9) return;
    const double dsdx = e2y / det, dtdx = -e1y / det;
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, c[i].x), maxX = std::max(maxX, c[i].x);
        minY = std::min(minY, c[i].y), maxY = std::max(maxY, c[i].y);
    }
    int bx0, bx1, by0, by1;
    if (!pixelSpan(minX, maxX, clip_.x0, clip_.x1, bx0, bx1) ||
        !pixelSpan(minY, maxY, clip_.y0, clip_.y1, by0, by1))
        return;
    // Each channel as c0 + s * ds + t * dt, one plane per triangle (0-1-2 where t <= s, else
    // 0-2-3), the split a hardware renderer makes of the same quad.
    float base[4], sA[4], tA[4], sB[4], tB[4];
    for (int k = 0; k < 4; ++k) {
        const auto ch = [&](int corner) {
            const Rgba& v = col[corner];
            return static_cast<float>(k == 0 ? v.r : k == 1 ? v.g : k == 2 ? v.b : v.a);
        };
        base[k] = ch(0);
        sA[k] = ch(1) - ch(0), tA[k] = ch(2) - ch(1);
        sB[k] = ch(2) - ch(3), tB[k] = ch(3) - ch(0);
    }
    const double du = src ? (u1 - u0) * src->w : 0.0, dv = src ? (v1 - v0) * src->h : 0.0;
    const double ub = src ? u0 * src->w : 0.0, vb = src ? v0 * src->h : 0.0;
    auto* const rows = static_cast<uint8_t*>(target_->pixels);
    const int n = bx1 - bx0;
    for (int y = by0; y < by1; ++y) {
        const double px = bx0 + 0.5 - c[0].x, py = y + 0.5 - c[0].y;
        const double s0 = (px * e2y - py * e2x) / det;
        const double t0 = (e1x * py - e1y * px) / det;
        int lo = 0, hi = n;
        inside(s0, dsdx, n, lo, hi);
        inside(t0, dtdx, n, lo, hi);
        uint32_t* out = reinterpret_cast<uint32_t*>(rows + y * target_->pitch) + bx0;
        for (int i = lo; i < hi; ++i) {
            const float s = static_cast<float>(s0 + dsdx * i),
                        t = static_cast<float>(t0 + dtdx * i);
            const bool a = t <= s;
            uint32_t ch[4];
            for (int k = 0; k < 4; ++k) {
                const float v = base[k] + s * (a ? sA[k] : sB[k]) + t * (a ? tA[k] : tB[k]);
                ch[k] = static_cast<uint32_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
            }
            if (src) {
                const int tx = std::clamp(static_cast<int>(ub + s * du), 0, src->w - 1);
                const int ty = std::clamp(static_cast<int>(vb + t * dv), 0, src->h - 1);
                const uint8_t* texel = src->pixels + ty * src->pitch + tx * 4;
                for (int k = 0; k < 4; ++k) ch[k] = mul255(ch[k], texel[k]);
            }
            if (ch[3] == 0) continue;
            out[i] = over(out[i], pack(255, ch[0], ch[1], ch[2]), ch[3]);
        }
    }
}

void SoftCanvas::draw(const Point c[4], float u0, float v0, float u1, float v1, const Source* src,
                      Rgba tint) {
    if (tint.a == 0) return;
    // Pixel centre (x + 0.5, y + 0.5) = c0 + s * (c1 - c0) + t * (c3 - c0), s and t in [0, 1).
    const double e1x = c[1].x - c[0].x, e1y = c[1].y - c[0].y;
    const double e2x = c[3].x - c[0].x, e2y = c[3].y - c[0].y;
    const double det = e1x * e2y - e1y * e2x;
    if (std::fabs(det) < 1e-9) return;
    const double dsdx = e2y / det, dtdx = -e1y / det;  // steps along a row

    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, c[i].x), maxX = std::max(maxX, c[i].x);
        minY = std::min(minY, c[i].y), maxY = std::max(maxY, c[i].y);
    }
    // The fourth corner of the parallelogram, in case corner 2 is not it.
    minX = std::min(minX, c[1].x + c[3].x - c[0].x),
    maxX = std::max(maxX, c[1].x + c[3].x - c[0].x);
    minY = std::min(minY, c[1].y + c[3].y - c[0].y),
    maxY = std::max(maxY, c[1].y + c[3].y - c[0].y);
    int bx0, bx1, by0, by1;
    if (!pixelSpan(minX, maxX, clip_.x0, clip_.x1, bx0, bx1) ||
        !pixelSpan(minY, maxY, clip_.y0, clip_.y1, by0, by1))
        return;

    const uint32_t tr = tint.r, tg = tint.g, tb = tint.b, ta = tint.a;
    const bool white = tr == 255 && tg == 255 && tb == 255;
    Mode mode = Mode::Blend;
    if (src && src->coverage)
        mode = Mode::Coverage;
    else if (src && !white)
        mode = Mode::Tinted;
    else if (src && src->opaque && ta == 255)
        mode = Mode::Copy;
    const bool useWide = wide();
    const bool full = ta == 255;
    const SpanFn spanFn = mode == Mode::Copy     ? spanFor<Mode::Copy>(useWide, full)
                          : mode == Mode::Blend  ? spanFor<Mode::Blend>(useWide, full)
                          : mode == Mode::Tinted ? spanFor<Mode::Tinted>(useWide, full)
                                                 : spanFor<Mode::Coverage>(useWide, full);
    const double du = src ? (u1 - u0) * src->w : 0.0, dv = src ? (v1 - v0) * src->h : 0.0;
    const double ub = src ? u0 * src->w : 0.0, vb = src ? v0 * src->h : 0.0;
    const uint8_t* const pixels = src ? src->pixels : nullptr;
    const int pitch = src ? src->pitch : 0;
    const int maxTx = src ? src->w - 1 : 0, maxTy = src ? src->h - 1 : 0;
    const uint32_t solid = pack(255, tr, tg, tb);
    auto* const rows = static_cast<uint8_t*>(target_->pixels);
    const int targetPitch = target_->pitch;
    const int n = bx1 - bx0;
    const auto ix = static_cast<int64_t>(std::llround(dsdx * du * 65536.0)),
               iy = static_cast<int64_t>(std::llround(dtdx * dv * 65536.0));

    // An upright quad starts every row at the same s: its span along s is worked out once.
    double lastS0 = std::nan("");
    int sLo = 0, sHi = n;
    for (int y = by0; y < by1; ++y) {
        const double px = bx0 + 0.5 - c[0].x, py = y + 0.5 - c[0].y;
        const double s0 = (px * e2y - py * e2x) / det;
        const double t0 = (e1x * py - e1y * px) / det;
        if (s0 != lastS0) {
            sLo = 0, sHi = n;
            inside(s0, dsdx, n, sLo, sHi);
            lastS0 = s0;
        }
        int lo = sLo, hi = sHi;
        inside(t0, dtdx, n, lo, hi);
        if (lo >= hi) continue;
        uint32_t* out = reinterpret_cast<uint32_t*>(rows + y * targetPitch) + bx0 + lo;
        const int count = hi - lo;
        if (!src) {
            fillRun(useWide, out, count, solid, ta);
            continue;
        }
        const auto fx = static_cast<int64_t>((ub + (s0 + dsdx * lo) * du) * 65536.0);
        const auto fy = static_cast<int64_t>((vb + (t0 + dtdx * lo) * dv) * 65536.0);
        spanFn(out, count, pixels, pitch, maxTx, maxTy, fx, fy, ix, iy, tr, tg, tb, ta);
    }
}

}  // namespace engine::render
