// What the fuzz targets check for one input, shared with the unit test that replays the seed
// corpora and the kept regressions (tests/src/net/CorpusRegressionTest.cpp). Each check returns
// an empty text when the input was handled as it must be, else what went wrong. Only the
// decoders' own error types count as a clean refusal; any other exception leaves the check.
//
// Inputs:
//   bson   a message body
//   json   JSON text
//   frame  first byte n (mod 16), then n chunk sizes, then a byte stream of frames. The frame
//          decoder reads the stream in chunks of those sizes, the way receives arrive, and must
//          give what it gives for the whole stream at once. Incoming keys start at zero so that
//          a plain first body reaches the body decoder.
// Whatever decodes must encode again to something that decodes to an equal tree; the one
// refusal allowed is the encoder's for a Long past the double-safe range, and only when the
// tree holds one.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/net/BsonMsg.h"
#include "src/net/JsonExt.h"
#include "src/net/NetJsonMsg.h"

namespace fuzz_oracle {

inline constexpr std::string_view kUnsafeLong = "bson object number is exceed double safe value";

// Holds the trees of one check, so they go back to the pool however the check ends.
struct Trees {
    std::vector<JsonPtr> list;
    JsonData* keep(JsonPtr t) {
        list.push_back(std::move(t));
        return list.back().get();
    }
};

inline bool HoldsUnsafeLong(const JsonData* node) {
    if (!node) return false;
    switch (node->Type()) {
        case JsonType::Long:
            return node->longValue() < BsonMsg::double_safe_min ||
                   node->longValue() > BsonMsg::double_safe_max;
        case JsonType::Object:
            return std::any_of(node->Members().begin(), node->Members().end(),
                               [](const JsonData::Member& m) { return HoldsUnsafeLong(m.second); });
        case JsonType::Array:
            return std::any_of(node->Elements().begin(), node->Elements().end(), HoldsUnsafeLong);
        default:
            return false;
    }
}

// Encodes a decoded tree again and decodes that; empty when both went as they must.
inline std::string CheckReencoding(BsonMsg& bson, const JsonData* tree, size_t inputSize) {
    // Repaired text grows (one ill-formed byte becomes three) and containers cut off by the end
    // of the body gain their terminators; nothing else makes the body longer.
    std::vector<uint8_t> again(inputSize * 4 + 1024);
    const bool unsafe = HoldsUnsafeLong(tree);
    int end = 0;
    try {
        end = bson.Serialize(tree, again.data(), static_cast<int>(again.size()), 0);
    } catch (const BsonException& e) {
        if (unsafe && e.what() == kUnsafeLong) return {};
        return std::string("encoding a decoded tree failed: ") + e.what();
    }
    if (unsafe) return "a Long beyond the double-safe range was encoded";
    Trees t;
    JsonData* back = nullptr;
    try {
        back = t.keep(bson.Deserialize(again.data(), 0, end));
    } catch (const BsonException& e) {
        return std::string("an encoded tree does not decode: ") + e.what();
    }
    if (!JsonData::deepEquals(tree, back)) return "encoding and decoding changed the tree";
    return {};
}

inline std::string CheckBson(const uint8_t* data, size_t size) {
    static BsonMsg bson;
    // An exact-size copy so that ASan sees any read past the body.
    std::vector<uint8_t> body(data, data + size);
    Trees t;
    JsonData* tree = nullptr;
    try {
        tree = t.keep(bson.Deserialize(body.data(), 0, static_cast<int>(body.size())));
    } catch (const BsonException&) {
        return {};
    }
    return CheckReencoding(bson, tree, size);
}

inline std::string CheckJson(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Trees t;
    JsonData* tree = nullptr;
    try {
        tree = t.keep(JsonExt::Parse(text));
    } catch (const engine::JsonError&) {
        return {};
    } catch (const JsonInvalidCast&) {
        return {};  // an integer past the unsigned 64-bit range
    }
    if (!tree) return {};
    const std::string written = tree->toJson();
    JsonData* back = t.keep(JsonExt::Parse(written));
    if (!JsonData::deepEquals(tree, back)) return "written text reads back as another tree";
    // After one round the text is a fixed point.
    const std::string again = back->toJson();
    if (t.keep(JsonExt::Parse(again))->toJson() != again) return "written text is not stable";
    return {};
}

struct FrameOutcome {
    Trees messages;
    std::string error;  // the decoder's refusal, "full" for a stream the buffer cannot hold
    std::string fault;  // the decoder broke its own promises
};

// Mirrors the receive loop: unconsumed bytes stay in place, the buffer is compacted once it
// passes half its size, a full buffer ends the stream.
inline void DecodeFrames(const uint8_t* stream, size_t size, const uint8_t* chunks, size_t nchunks,
                         FrameOutcome& out) {
    static NetJsonMsg codec(1024, 8);
    codec.Reset();
    std::array<uint8_t, 16> zero{};
    codec.change_darr(zero.data(), zero.size());
    const int cap = 2 * 4096;
    std::vector<uint8_t> buf(cap);
    int len = 0, off = 0;
    size_t at = 0, chunk = 0;
    while (at < size) {
        const size_t want = nchunks ? chunks[chunk++ % nchunks] + 1u : size;
        const size_t n = std::min({want, size - at, static_cast<size_t>(cap - len)});
        if (n == 0) {
            out.error = "full";
            return;
        }
        std::copy(stream + at, stream + at + n, buf.begin() + len);
        at += n;
        len += static_cast<int>(n);
        try {
            for (;;) {
                int framesize = 0;
                JsonPtr msg = codec.Decode(buf.data(), off, len - off, framesize);
                if (!msg) break;
                out.messages.keep(std::move(msg));
                if (framesize <= 0 || framesize > len - off) {
                    out.fault = "a frame size outside the bytes given";
                    return;
                }
                off += framesize;
            }
        } catch (const NetFrameException& e) {
            out.error = e.what();
            return;
        } catch (const BsonException& e) {
            out.error = e.what();
            return;
        }
        if (len > cap / 2) {
            std::copy(buf.begin() + off, buf.begin() + len, buf.begin());
            len -= off;
            off = 0;
        }
    }
}

inline std::string CheckFrames(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    const size_t nchunks = std::min<size_t>(data[0] % 16, size - 1);
    const uint8_t* chunks = data + 1;
    const uint8_t* stream = data + 1 + nchunks;
    const size_t streamsize = size - 1 - nchunks;

    FrameOutcome split, whole;
    DecodeFrames(stream, streamsize, chunks, nchunks, split);
    DecodeFrames(stream, streamsize, nullptr, 0, whole);
    if (!split.fault.empty()) return split.fault;
    if (!whole.fault.empty()) return whole.fault;
    const bool full = split.error == "full" || whole.error == "full";
    if (split.error != whole.error && !full) {
        return "in chunks: '" + split.error + "', at once: '" + whole.error + "'";
    }
    if (split.error.empty() && whole.error.empty() &&
        split.messages.list.size() != whole.messages.list.size()) {
        return "chunks and the whole stream gave different message counts";
    }
    const size_t common = std::min(split.messages.list.size(), whole.messages.list.size());
    BsonMsg bson;
    for (size_t i = 0; i < common; ++i) {
        if (!JsonData::deepEquals(split.messages.list[i].get(), whole.messages.list[i].get())) {
            return "message " + std::to_string(i) + " differs between chunks and the whole";
        }
        std::string problem = CheckReencoding(bson, split.messages.list[i].get(), streamsize);
        if (!problem.empty()) return "message " + std::to_string(i) + ": " + problem;
    }
    return {};
}

}  // namespace fuzz_oracle
