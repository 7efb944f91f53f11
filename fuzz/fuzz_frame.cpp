// The frame decoder fed a byte stream in chunks of varying sizes, the way receives arrive.
// The first byte n and the next n bytes give the chunk sizes; the rest is the stream. The
// results must be the same as when the whole stream arrives at once, and every decoded
// message must survive encoding again.
//
// The incoming keys start at zero so that a plain first body reaches the body decoder.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "src/net/NetJsonMsg.h"

namespace {

struct Outcome {
    std::vector<JsonPtr> messages;
    std::string error;
};

// Mirrors the receive loop: unconsumed bytes stay in place, the buffer is compacted once it
// passes half its size, a full buffer ends the stream.
Outcome Run(const uint8_t* stream, size_t size, const uint8_t* chunks, size_t nchunks) {
    static NetJsonMsg codec(1024, 8);
    codec.Reset();
    std::array<uint8_t, 16> zero{};
    codec.change_darr(zero.data(), zero.size());
    const int cap = 2 * 4096;
    std::vector<uint8_t> buf(cap);
    int len = 0, off = 0;
    size_t at = 0, chunk = 0;
    Outcome out;
    while (at < size) {
        size_t want = nchunks ? chunks[chunk++ % nchunks] + 1 : size;
        size_t n = std::min({want, size - at, static_cast<size_t>(cap - len)});
        if (n == 0) {
            out.error = "full";
            return out;
        }
        std::copy(stream + at, stream + at + n, buf.begin() + len);
        at += n;
        len += static_cast<int>(n);
        try {
            for (;;) {
                int framesize = 0;
                JsonPtr msg = codec.Decode(buf.data(), off, len - off, framesize);
                if (!msg) break;
                if (framesize <= 0 || framesize > len - off) std::abort();
                out.messages.push_back(std::move(msg));
                off += framesize;
            }
        } catch (const std::exception& e) {
            out.error = e.what();
            return out;
        }
        if (len > cap / 2) {
            std::copy(buf.begin() + off, buf.begin() + len, buf.begin());
            len -= off;
            off = 0;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 20000) return 0;
    size_t nchunks = std::min<size_t>(data[0] % 16, size - 1);
    const uint8_t* chunks = data + 1;
    const uint8_t* stream = data + 1 + nchunks;
    size_t streamsize = size - 1 - nchunks;

    Outcome split = Run(stream, streamsize, chunks, nchunks);
    Outcome whole = Run(stream, streamsize, nullptr, 0);
    bool sameError = split.error == whole.error || split.error == "full" || whole.error == "full";
    if (!sameError) std::abort();
    size_t common = std::min(split.messages.size(), whole.messages.size());
    if (split.error.empty() && whole.error.empty() &&
        split.messages.size() != whole.messages.size())
        std::abort();
    BsonMsg bson;
    std::vector<uint8_t> again(8192);
    for (size_t i = 0; i < common; ++i) {
        if (!JsonData::DeepEquals(split.messages[i].get(), whole.messages[i].get())) std::abort();
        int end = bson.Serialize(split.messages[i].get(), again.data(),
                                 static_cast<int>(again.size()), 0);
        JsonPtr back = bson.Deserialize(again.data(), 0, end);
        if (!JsonData::DeepEquals(back.get(), split.messages[i].get())) std::abort();
    }
    return 0;
}
