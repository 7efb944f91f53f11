// Wire format figures, each beside its peer in the same run:
//  - a SAVEINFO message (the player record with 30 cats and 10 waiting boxes): our encode +
//    scramble + frame and our decode, against nlohmann-json's MessagePack, CBOR and BSON on
//    the same tree, and against msgpack-c (the C++ MessagePack library, its own tree in a
//    reused zone, packed into a reused buffer: its fastest path); body sizes are counters;
//  - JsonExt::Parse of a 100 KB document against nlohmann::json::parse.
// Our runs also count heap allocations per message (operator new; msgpack-c allocates from
// malloc into its reused zone and buffer, which keep their memory between messages).
//
// Sections: the message tree, our codec, nlohmann-json, msgpack-c, JSON text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include <msgpack.hpp>
#include <nlohmann/json.hpp>

#include "src/net/JsonExt.h"
#include "src/net/NetGameClient.h"
#include "src/net/NetJsonMsg.h"
#include "tests/support/AllocationCounter.h"

namespace {

// ---- the message tree ---------------------------------------------------------------------------

constexpr int kSaveInfoId = 1004;

// Each sub-tree is built on its own and then moved into its parent, so the returned root owns the
// whole message and the moved-from pointers must not be used again. The seed changes nothing but
// gid: seed 1 gives 100000000001.
JsonPtr AllInfo(int seed) {
    JsonPtr a = JsonData::Create();
    a->Set("gid", int64_t{100000000000LL + seed});
    a->Set("name", "Whiskers");
    a->Set("Level", 37);
    a->Set("Exp", int64_t{1234567});
    // Kept as text because its 29 digits do not fit a 64-bit integer, which holds 19 at most.
    a->Set("gold", "98765432109876543210987654321");
    a->Set("diamond", int64_t{4520});
    JsonPtr profit = JsonData::Create();
    JsonPtr price = JsonData::Create();
    for (int i = 0; i < 6; ++i) {
        profit->Add(1000 + i);
        price->Add(2000 + i);
    }
    a->Set("ProfitPersentList", std::move(profit));
    a->Set("PriceReductionList", std::move(price));
    a->Set("CurCatid", 24);
    JsonPtr boxes = JsonData::Create();
    for (int i = 0; i < 10; ++i) {
        JsonPtr b = JsonData::Create();
        b->Set("CatId", 10 + i);
        b->Set("BoxType", i % 3);
        boxes->Add(std::move(b));
    }
    a->Set("AirdropCatIdList", std::move(boxes));
    JsonPtr cats = JsonData::Create();
    for (int i = 0; i < 30; ++i) {
        JsonPtr c = JsonData::Create();
        // Stays a 19-digit number for all 30 cats, since the last one is only 29 * 7919 = 229651
        // below the first, so each Guid is a distinct string of the same length.
        c->Set("Guid", std::to_string(7234567890123456789LL - i * 7919));
        c->Set("Index", i);
        // 7 and 30 share no factor, so the 30 cats get the ids 1 to 30 once each, out of order: 1,
        // 8, 15, 22, 29, 6 and so on.
        c->Set("CatId", 1 + (i * 7) % 30);
        cats->Add(std::move(c));
    }
    a->Set("CatAllDataList", std::move(cats));
    a->Set("SpeedUpAllTime", int64_t{3600});
    a->Set("SaveTime", int64_t{1766450000});
    // 1.25 is exact in a float, so widening it to double adds no stray digits.
    a->Set("ProfitPersent", static_cast<double>(1.25f));
    a->Set("ProfitSpeedUp", 2.0);
    a->Set("CurrentMaxLv", 31);
    JsonPtr shop = JsonData::Create();
    // Evaluates as (i * 3) % 17, so the values stay within 0 to 16: i = 5 gives 15 and i = 6 wraps
    // to 1.
    for (int i = 0; i < 30; ++i) shop->Add(i * 3 % 17);
    a->Set("ShopBuyNumList", std::move(shop));
    a->Set("taskrftime", int64_t{1766448000});
    a->Set("guide", 1);
    a->Set("iscreate", 1);
    a->Set("worshipCatid", 12);
    a->Set("autotime", 0);
    a->Set("finishAutoTime", int64_t{1766451234});
    JsonPtr m = JsonData::Create();
    m->Set("_id", kSaveInfoId);
    m->Set("allInfo", std::move(a));
    return m;
}

// Recurses over borrowed nodes and returns a deep copy, so the result does not depend on the
// source tree staying alive. nlohmann's default object sorts its keys, so its encodings carry the
// same fields in key order, not in the order AllInfo sets them.
nlohmann::json ToNlohmann(const JsonData* d) {
    switch (d->Type()) {
        case JsonType::Object: {
            // Made an object explicitly because a default-constructed json is null, which would
            // turn a node without members into null. The array case below does the same.
            nlohmann::json o = nlohmann::json::object();
            for (const auto& m : d->Members()) o[m.first] = ToNlohmann(m.second);
            return o;
        }
        case JsonType::Array: {
            nlohmann::json a = nlohmann::json::array();
            for (const JsonData* e : d->Elements()) a.push_back(ToNlohmann(e));
            return a;
        }
        case JsonType::String:
            return d->stringValue();
        case JsonType::Int:
            // Int and Long both end up in nlohmann's one signed integer type, so the difference
            // between them is lost here.
            return d->intValue();
        case JsonType::Long:
            return d->longValue();
        case JsonType::Double:
            return d->doubleValue();
        case JsonType::Boolean:
            return d->boolValue();
        default:
            return nullptr;
    }
}

// ---- our codec ----------------------------------------------------------------------------------

// Allocations per iteration since `before`, as a counter.
void CountAllocations(benchmark::State& state, size_t before) {
    // Call this straight after the timing loop, since anything allocated between the loop and this
    // call is counted too. Dividing as double keeps rare allocations visible: 3 over 1000 messages
    // shows as 0.003.
    state.counters["allocs_per_msg"] =
        static_cast<double>(cats::testing::allocationCount() - before) /
        static_cast<double>(state.iterations());
}

// Builds the tree the way a sender does for every save: from the pool, then released.
void BM_Ours_Encode(benchmark::State& state) {
    // The codec, the buffer and the message are made once before the loop, so the figures cover
    // encoding, framing and the two copies, but not building the tree.
    NetJsonMsg codec(NetGameClient::maxsendsize, 8);
    std::vector<uint8_t> sendbuffer(NetGameClient::maxsendsize + 8);
    JsonPtr msg = AllInfo(1);
    int bodysize = 0;
    // Taken after the setup so that its allocations are not charged to the messages.
    size_t allocations = cats::testing::allocationCount();
    for (auto _ : state) {
        // The body comes first because EncodeHead takes the body size that this call fills in.
        // Both returned pointers are read after both calls, so the second call must leave the
        // first one's bytes in place.
        uint8_t* body = codec.EncodeBody(msg.get(), bodysize);
        int headsize = 0;
        uint8_t* head = codec.EncodeHead(bodysize, headsize);
        // Head and body are copied back to back into one contiguous frame, the body starting at
        // offset headsize.
        std::memcpy(sendbuffer.data(), head, headsize);
        std::memcpy(sendbuffer.data() + headsize, body, bodysize);
        benchmark::DoNotOptimize(sendbuffer.data());
    }
    CountAllocations(state, allocations);
    state.counters["body_bytes"] = bodysize;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Ours_Encode);

// Frames must be read in the order they were scrambled, so a ring of them is made once and
// read in order, the reader's keys restarting with each lap.
void BM_Ours_Decode(benchmark::State& state) {
    constexpr int kRing = 256;
    // Writer and reader take opposite sides of the connection: the writer is the server and the
    // reader keeps the default side.
    NetJsonMsg writer(NetGameClient::maxsendsize, 8, NetSide::Server);
    NetJsonMsg reader(NetGameClient::maxsendsize, 8);
    JsonPtr msg = AllInfo(1);
    std::vector<std::vector<uint8_t>> ring;
    for (int i = 0; i < kRing; ++i) {
        int bodysize = 0, headsize = 0;
        uint8_t* body = writer.EncodeBody(msg.get(), bodysize);
        uint8_t* head = writer.EncodeHead(bodysize, headsize);
        // The frame is copied into its own vector because the codec is used again for the next
        // one.
        std::vector<uint8_t> f(head, head + headsize);
        f.insert(f.end(), body, body + bodysize);
        ring.push_back(std::move(f));
    }
    // Sized once from the first frame, while the loop copies this many bytes out of every frame.
    // That needs all of them to be equally long; they all encode the same tree.
    std::vector<uint8_t> recv(ring[0].size());
    int at = 0;
    size_t allocations = cats::testing::allocationCount();
    for (auto _ : state) {
        // Position and keys have to restart together: the 257th message is frame 0 again, which
        // was scrambled with the writer's first keys.
        if (at == kRing) {
            at = 0;
            reader.Reset();
        }
        // Decoding works on a copy, so the ring keeps its scrambled bytes for the next lap
        // whatever happens to the buffer. The copy is part of the timed work.
        std::memcpy(recv.data(), ring[at].data(), recv.size());
        ++at;
        int size = 0;
        // The decoded tree is released at the end of each pass, so the time includes giving it
        // back.
        JsonPtr got = reader.Decode(recv.data(), 0, static_cast<int>(recv.size()), size);
        if (!got) state.SkipWithError("frame did not decode");
    }
    CountAllocations(state, allocations);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Ours_Decode);

// Writer and reader each handle one frame per pass and so advance in step, which is why no ring
// and no Reset are needed here.
void BM_Ours_RoundTrip(benchmark::State& state) {
    NetJsonMsg writer(NetGameClient::maxsendsize, 8);
    NetJsonMsg reader(NetGameClient::maxsendsize, 8, NetSide::Server);
    std::vector<uint8_t> wire(NetGameClient::maxsendsize + 8);
    JsonPtr msg = AllInfo(1);
    int bodysize = 0;
    size_t allocations = cats::testing::allocationCount();
    for (auto _ : state) {
        int headsize = 0;
        uint8_t* body = writer.EncodeBody(msg.get(), bodysize);
        uint8_t* head = writer.EncodeHead(bodysize, headsize);
        std::memcpy(wire.data(), head, headsize);
        std::memcpy(wire.data() + headsize, body, bodysize);
        int size = 0;
        // Gets the exact frame length, not the size of the larger wire buffer.
        JsonPtr got = reader.Decode(wire.data(), 0, headsize + bodysize, size);
        if (!got) state.SkipWithError("frame did not decode");
    }
    CountAllocations(state, allocations);
    state.counters["body_bytes"] = bodysize;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Ours_RoundTrip);

// ---- nlohmann-json ------------------------------------------------------------------------------

enum class Format { MsgPack, Cbor, Bson };

// Returns a new vector on each call, so its allocation is part of the encode time. BSON accepts
// only an object at the top level, which AllInfo's root is. A new Format value needs its own case,
// or it would be written as BSON.
std::vector<uint8_t> Write(Format f, const nlohmann::json& j) {
    switch (f) {
        case Format::MsgPack:
            return nlohmann::json::to_msgpack(j);
        case Format::Cbor:
            return nlohmann::json::to_cbor(j);
        default:
            return nlohmann::json::to_bson(j);
    }
}

// Must be given the same Format that Write used; nlohmann throws on bytes it cannot parse.
nlohmann::json Read(Format f, const std::vector<uint8_t>& b) {
    switch (f) {
        case Format::MsgPack:
            return nlohmann::json::from_msgpack(b);
        case Format::Cbor:
            return nlohmann::json::from_cbor(b);
        default:
            return nlohmann::json::from_bson(b);
    }
}

// The conversion to nlohmann's tree happens before the loop, so only the writing is timed.
void BM_Nlohmann_Encode(benchmark::State& state, Format f) {
    JsonPtr msg = AllInfo(1);
    nlohmann::json j = ToNlohmann(msg.get());
    size_t size = 0;
    for (auto _ : state) {
        std::vector<uint8_t> out = Write(f, j);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["body_bytes"] = static_cast<double>(size);
    state.SetItemsProcessed(state.iterations());
}

// Reading leaves the bytes unchanged, so one encoded message serves every pass without a copy.
// Destroying the parsed tree is timed as well.
void BM_Nlohmann_Decode(benchmark::State& state, Format f) {
    JsonPtr msg = AllInfo(1);
    std::vector<uint8_t> bytes = Write(f, ToNlohmann(msg.get()));
    for (auto _ : state) {
        nlohmann::json j = Read(f, bytes);
        benchmark::DoNotOptimize(j);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Nlohmann_RoundTrip(benchmark::State& state, Format f) {
    JsonPtr msg = AllInfo(1);
    nlohmann::json j = ToNlohmann(msg.get());
    for (auto _ : state) {
        // The vector from Write is a temporary that lives until the end of this statement, long
        // enough for Read to use it by reference.
        nlohmann::json back = Read(f, Write(f, j));
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations());
}

// The middle argument becomes the name suffix, as in BM_Nlohmann_Encode/msgpack, and the last is
// passed as the Format.
BENCHMARK_CAPTURE(BM_Nlohmann_Encode, msgpack, Format::MsgPack);
BENCHMARK_CAPTURE(BM_Nlohmann_Decode, msgpack, Format::MsgPack);
BENCHMARK_CAPTURE(BM_Nlohmann_RoundTrip, msgpack, Format::MsgPack);
BENCHMARK_CAPTURE(BM_Nlohmann_Encode, cbor, Format::Cbor);
BENCHMARK_CAPTURE(BM_Nlohmann_Decode, cbor, Format::Cbor);
BENCHMARK_CAPTURE(BM_Nlohmann_RoundTrip, cbor, Format::Cbor);
BENCHMARK_CAPTURE(BM_Nlohmann_Encode, bson, Format::Bson);
BENCHMARK_CAPTURE(BM_Nlohmann_Decode, bson, Format::Bson);
BENCHMARK_CAPTURE(BM_Nlohmann_RoundTrip, bson, Format::Bson);

// ---- msgpack-c ----------------------------------------------------------------------------------

// The same tree as msgpack-c's own objects, every string copied into the zone.
msgpack::object ToMsgpack(const JsonData* d, msgpack::zone& z) {
    // Starts as nil, which is what the default case returns.
    msgpack::object o;
    switch (d->Type()) {
        case JsonType::Object: {
            const auto& members = d->Members();
            o.type = msgpack::type::MAP;
            o.via.map.size = static_cast<uint32_t>(members.size());
            // The zone hands out raw memory and keeps ownership of it, so the loop must fill every
            // entry, and the object is valid only until the zone is cleared or destroyed.
            o.via.map.ptr = static_cast<msgpack::object_kv*>(
                z.allocate_align(sizeof(msgpack::object_kv) * members.size()));
            for (size_t i = 0; i < members.size(); ++i) {
                o.via.map.ptr[i].key = msgpack::object(members[i].first, z);
                o.via.map.ptr[i].val = ToMsgpack(members[i].second, z);
            }
            return o;
        }
        case JsonType::Array: {
            const auto& elements = d->Elements();
            o.type = msgpack::type::ARRAY;
            o.via.array.size = static_cast<uint32_t>(elements.size());
            o.via.array.ptr = static_cast<msgpack::object*>(
                z.allocate_align(sizeof(msgpack::object) * elements.size()));
            for (size_t i = 0; i < elements.size(); ++i)
                o.via.array.ptr[i] = ToMsgpack(elements[i], z);
            return o;
        }
        case JsonType::String:
            return msgpack::object(d->stringValue(), z);
        case JsonType::Int:
            return msgpack::object(d->intValue());
        case JsonType::Long:
            return msgpack::object(d->longValue());
        case JsonType::Double:
            return msgpack::object(d->doubleValue());
        case JsonType::Boolean:
            return msgpack::object(d->boolValue());
        default:
            return o;
    }
}

// Keeps the zone beside the root because the root's maps, arrays and strings point into it. The
// source message can be released when the constructor ends, since nothing in the root refers to
// it.
struct MsgpackTree {
    msgpack::zone zone;
    msgpack::object root;
    MsgpackTree() {
        JsonPtr msg = AllInfo(1);
        root = ToMsgpack(msg.get(), zone);
    }
};

void BM_MsgpackC_Encode(benchmark::State& state) {
    MsgpackTree tree;
    msgpack::sbuffer out;
    for (auto _ : state) {
        // Packing appends, so without this each pass would add another message and body_bytes
        // would report their sum.
        out.clear();
        msgpack::pack(out, tree.root);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["body_bytes"] = static_cast<double>(out.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MsgpackC_Encode);

void BM_MsgpackC_Decode(benchmark::State& state) {
    MsgpackTree tree;
    msgpack::sbuffer bytes;
    msgpack::pack(bytes, tree.root);
    msgpack::zone zone;
    for (auto _ : state) {
        // Drops the previous message's objects before the next unpack; otherwise the zone would
        // grow with every pass. An object unpacked earlier must not be used after this.
        zone.clear();
        msgpack::object got = msgpack::unpack(zone, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(got);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MsgpackC_Decode);

void BM_MsgpackC_RoundTrip(benchmark::State& state) {
    MsgpackTree tree;
    msgpack::sbuffer wire;
    msgpack::zone zone;
    // Each pass empties both the buffer and the zone, so wire holds exactly one message when its
    // size is read after the loop.
    for (auto _ : state) {
        wire.clear();
        msgpack::pack(wire, tree.root);
        zone.clear();
        msgpack::object back = msgpack::unpack(zone, wire.data(), wire.size());
        benchmark::DoNotOptimize(back);
    }
    state.counters["body_bytes"] = static_cast<double>(wire.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MsgpackC_RoundTrip);

// ---- JSON text ----------------------------------------------------------------------------------

// About 100 KB of JSON text: a stored reply with many player records in it.
std::string Document() {
    JsonPtr root = JsonData::Create();
    root->Set("ip", "127.0.0.1");
    root->Set("port", 7001);
    JsonPtr records = JsonData::Create();
    // Ownership of the list moves to root on the next line, so this plain pointer is kept for
    // adding records and is valid as long as root lives.
    JsonData* list = records.get();
    root->Set("records", std::move(records));
    int i = 0;
    std::string text;
    // Rewrites the whole document after each added record and stops at the first size of 102400
    // bytes or more, so it overshoots by less than one record. The repeated writing happens
    // outside the timed loops.
    while (text.size() < 100 * 1024) {
        list->Add(AllInfo(i++));
        text = root->toJson();
    }
    return text;
}

void BM_JsonExt_Parse(benchmark::State& state) {
    std::string text = Document();
    // The parsed tree is a temporary destroyed at the end of the statement, so its release is
    // timed, as it is in the nlohmann run.
    for (auto _ : state) benchmark::DoNotOptimize(JsonExt::Parse(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["doc_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_JsonExt_Parse);

// Document gives the same text on every call, so both parsers read identical input and their bytes
// per second can be compared directly.
void BM_Nlohmann_Parse(benchmark::State& state) {
    std::string text = Document();
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["doc_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Nlohmann_Parse);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
