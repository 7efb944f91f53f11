#include "src/net/NetSpecial.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Hex.h"
#include "engine/json/Json.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#ifndef CATS_CONFIG_DIR
#define CATS_CONFIG_DIR "config"
#endif

namespace {

// Chaining on the output byte is what the client does in both directions; the server
// chains on its input byte, which is the same byte seen from the other end. The loops work
// on a copy of the key bytes, which writes through `p` cannot touch, so the keys stay in
// registers instead of being read again after every byte. Where SSSE3 is there, sixteen
// bytes go at a time and the plain loops finish the rest.

#if defined(__x86_64__)
bool HasSsse3() {
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}

// The state is the low four bits of the last output byte, the index of the next key byte.
// Held in every lane of a vector, one step is a single shuffle: state = F[state], where F,
// picked by the input byte's low bits, is the key bytes' low bits XOR those bits. Four steps
// compose into one table (three shuffles that do not wait on the state), so the chain from
// one block to the next is four shuffles long instead of sixteen. The states before bytes
// 0, 4, 8 and 12 are gathered into their lanes, and the three between each follow for all
// four at once: the state before byte j + 1 is keyLow[state before j] ^ (byte j & 15).
// Gives the count of bytes done and updates `at`, the state.
[[gnu::target("ssse3")]] int ScrambleChainOnOutput16(const std::array<uint8_t, 16>& keys,
                                                     uint8_t* p, int len, unsigned& at) {
    const __m128i key = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys.data()));
    const __m128i lowBits = _mm_set1_epi8(15);
    const __m128i keyLow = _mm_and_si128(key, lowBits);
    __m128i step[16];
    for (int c = 0; c < 16; ++c)
        step[c] = _mm_xor_si128(keyLow, _mm_set1_epi8(static_cast<char>(c)));
    const __m128i lane[4] = {_mm_setr_epi32(0xFF, 0, 0, 0), _mm_setr_epi32(0, 0xFF, 0, 0),
                             _mm_setr_epi32(0, 0, 0xFF, 0), _mm_setr_epi32(0, 0, 0, 0xFF)};
    const __m128i everyFourth = _mm_set1_epi32(0xFF);
    const __m128i between[3] = {everyFourth, _mm_slli_si128(everyFourth, 1),
                                _mm_slli_si128(everyFourth, 2)};
    __m128i state = _mm_set1_epi8(static_cast<char>(at));
    int i = 0;
    for (; i + 16 <= len; i += 16) {
        const uint8_t* q = p + i;
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        __m128i before = _mm_setzero_si128();
#pragma GCC unroll 4
        for (int b = 0; b < 4; ++b) {
            const __m128i f10 = _mm_shuffle_epi8(step[q[4 * b + 1] & 15], step[q[4 * b] & 15]);
            const __m128i f32 = _mm_shuffle_epi8(step[q[4 * b + 3] & 15], step[q[4 * b + 2] & 15]);
            before = _mm_or_si128(before, _mm_and_si128(state, lane[b]));
            state = _mm_shuffle_epi8(_mm_shuffle_epi8(f32, f10), state);
        }
        const __m128i inLow = _mm_and_si128(in, lowBits);
        __m128i last = before;  // only the lanes filled last
#pragma GCC unroll 3
        for (int r = 0; r < 3; ++r) {
            const __m128i next = _mm_xor_si128(_mm_shuffle_epi8(keyLow, last), inLow);
            last = _mm_slli_si128(_mm_and_si128(next, between[r]), 1);
            before = _mm_or_si128(before, last);
        }
        const __m128i k = _mm_shuffle_epi8(key, before);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_xor_si128(in, k));
    }
    at = static_cast<unsigned>(_mm_cvtsi128_si32(state)) & 15;
    return i;
}

// The key byte of each byte is a lookup by the low four bits of the input byte before it,
// which for sixteen bytes is one shuffle of the key bytes. Gives the count of bytes done and
// the last input byte among them.
[[gnu::target("ssse3")]] int ScrambleChainOnInput16(const std::array<uint8_t, 16>& keys, uint8_t* p,
                                                    int len, uint8_t& prev) {
    const __m128i key = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys.data()));
    const __m128i lowBits = _mm_set1_epi8(15);
    __m128i before = _mm_setzero_si128();  // its last byte stands before the first: key[0]
    int i = 0;
    for (; i + 16 <= len; i += 16) {
        __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i previous = _mm_alignr_epi8(in, before, 15);
        __m128i k = _mm_shuffle_epi8(key, _mm_and_si128(previous, lowBits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_xor_si128(in, k));
        before = in;
    }
    if (i > 0) {
        alignas(16) uint8_t last[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(last), before);
        prev = last[15];
    }
    return i;
}
#endif

// Each key byte here depends on the byte just written, so the loop is one long chain and
// its speed is the chain's length. The next index is the low four bits of the output
// byte, that is of (input ^ key byte); with the keys' low four bits packed in one word that
// takes a shift and an XOR instead of waiting for the key byte's load.
void ScrambleChainOnOutput(const std::array<uint8_t, 16>& keys, uint8_t* p, int len) {
    const std::array<uint8_t, 16> key = keys;
    unsigned at = 0;
    int i = 0;
#if defined(__x86_64__)
    if (HasSsse3()) i = ScrambleChainOnOutput16(key, p, len, at);
#endif
    uint64_t lowNibbles = 0;
    for (int j = 0; j < 16; ++j) lowNibbles |= static_cast<uint64_t>(key[j] & 15) << (4 * j);
    for (; i < len; ++i) {
        uint8_t in = p[i];
        p[i] = in ^ key[at];
        at = ((lowNibbles >> (4 * at)) ^ in) & 15;
    }
}

// Here each key byte depends only on the input, so the bytes do not wait on each other.
void ScrambleChainOnInput(const std::array<uint8_t, 16>& keys, uint8_t* p, int len) {
    const std::array<uint8_t, 16> key = keys;
    uint8_t prev = 0;  // key[0] for the first byte
    int i = 0;
#if defined(__x86_64__)
    if (HasSsse3()) i = ScrambleChainOnInput16(key, p, len, prev);
#endif
    for (; i < len; ++i) {
        uint8_t in = p[i];
        p[i] = in ^ key[prev & 15];
        prev = in;
    }
}

void Scramble(const std::array<uint8_t, 16>& key, uint8_t* p, int len, bool chainOnOutput) {
    if (chainOnOutput)
        ScrambleChainOnOutput(key, p, len);
    else
        ScrambleChainOnInput(key, p, len);
}

void AdvanceUp(std::array<uint8_t, 16>& key) {
    for (auto& k : key) k = k == 255 ? 1 : static_cast<uint8_t>(k + 1);
}

void AdvanceDown(std::array<uint8_t, 16>& key) {
    for (auto& k : key) k = k <= 1 ? 255 : static_cast<uint8_t>(k - 1);
}

std::array<uint8_t, 16> HexKey(const nlohmann::json& doc, const char* name,
                               const std::string& path) {
    auto fail = [&]() -> std::runtime_error {
        return std::runtime_error("network keys: " + path + ": \"" + name +
                                  "\" must be a text of 32 hex digits");
    };
    auto it = doc.find(name);
    if (it == doc.end() || !it->is_string()) throw fail();
    std::array<uint8_t, 16> out{};
    if (!engine::decodeHex(it->get_ref<const std::string&>(), out.data(), out.size())) throw fail();
    return out;
}

}  // namespace

std::string NetKeys::ConfigPath() {
    const char* env = std::getenv("CATS_CONFIG_DIR");
    std::string dir = env && *env ? env : CATS_CONFIG_DIR;
    return dir + "/netkeys.json";
}

NetKeys NetKeys::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("network keys: cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json doc;
    try {
        doc = engine::json::parsePlain(text.str());
    } catch (const std::exception& e) {
        throw std::runtime_error("network keys: " + path + ": " + e.what());
    }
    if (!doc.is_object())
        throw std::runtime_error("network keys: " + path + " is not a JSON object");
    NetKeys keys;
    keys.encode = HexKey(doc, "encode", path);
    keys.decode = HexKey(doc, "decode", path);
    return keys;
}

const NetKeys& NetKeys::BuiltIn() {
    static const NetKeys keys = Load(ConfigPath());
    return keys;
}

NetSpecial::NetSpecial(NetSide side) : side_(side) {
    Reset();
}

void NetSpecial::Reset() {
    const NetKeys& keys = NetKeys::BuiltIn();
    if (side_ == NetSide::Client) {
        m_encode_arr = keys.encode;
        m_decode_arr = keys.decode;
    } else {
        m_encode_arr = keys.decode;
        m_decode_arr = keys.encode;
    }
}

void NetSpecial::change_earr(const uint8_t* arr, size_t count) {
    if (!arr || count < keylen) return;
    std::copy(arr, arr + keylen, m_encode_arr.begin());
}

void NetSpecial::change_darr(const uint8_t* arr, size_t count) {
    if (!arr || count < keylen) return;
    std::copy(arr, arr + keylen, m_decode_arr.begin());
}

void NetSpecial::e_buffer(uint8_t* buffer, int offset, int len) {
    bool client = side_ == NetSide::Client;
    Scramble(m_encode_arr, buffer + offset, len, client);
    if (client)
        AdvanceUp(m_encode_arr);
    else
        AdvanceDown(m_encode_arr);
}

void NetSpecial::d_buffer(uint8_t* buffer, int offset, int len) {
    bool client = side_ == NetSide::Client;
    Scramble(m_decode_arr, buffer + offset, len, client);
    if (client)
        AdvanceDown(m_decode_arr);
    else
        AdvanceUp(m_decode_arr);
}
