// Tests of src/net/NetJsonMsg.h as a whole: the exact frames written for a mixed tree, and
// the scrambler against the plain per-byte form its output is defined by. Peers and stored
// captures read these bytes, so a faster codec must write the very same ones.
#include "src/net/NetJsonMsg.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

JsonPtr Empty(JsonType type) {
    JsonPtr d = JsonData::Create();
    d->setType(type);
    return d;
}

// Every value code, both key index forms, repeated keys at several depths, a skipped None
// member, empty containers and the three string length forms. `decoded` gives the tree the
// reader makes of it: no None member, booleans as numbers.
JsonPtr MixedTree(int seed, bool decoded = false) {
    JsonPtr m = JsonData::Create();
    m->Set("_id", 1004);
    m->Set("gid", int64_t{100000000000LL + seed});
    m->Set("name", "Whiskers \xE7\x8C\xAB");
    m->Set("empty", "");
    if (decoded) {
        m->Set("flag", 1);
        m->Set("off", 0);
    } else {
        m->Set("flag", true);
        m->Set("off", false);
    }
    for (int64_t v : {int64_t{-1}, int64_t{-200}, int64_t{-40000}, int64_t{255}, int64_t{65535},
                      int64_t{70000}, int64_t{-5000000000LL}, int64_t{9007199254740991LL}})
        m->Set("n" + std::to_string(v), v);
    JsonPtr doubles = JsonData::Create();
    for (double d : {0.5, -12.375, 1.25, 0.1, 1e300, -0.0, std::nan(""), HUGE_VAL, 3.0})
        doubles->Add(d);
    m->Set("doubles", std::move(doubles));
    m->Set("s255", std::string(255, 'a'));
    m->Set("s256", std::string(256, 'b'));
    m->Set("s70000", std::string(70000, 'c'));
    if (!decoded) m->Set("gone", JsonData::Create());
    m->Set("emptyObj", Empty(JsonType::Object));
    JsonPtr cats = JsonData::Create();
    for (int i = 0; i < 30; ++i) {
        JsonPtr c = JsonData::Create();
        c->Set("Guid", std::to_string(7234567890123456789LL - i * 7919 - seed));
        c->Set("Index", i);
        c->Set("CatId", 1 + (i * 7) % 30);
        JsonPtr nested = JsonData::Create();
        nested->Set("Index", -i);
        nested->Set("list", Empty(JsonType::Array));
        c->Set("inner", std::move(nested));
        cats->Add(std::move(c));
    }
    m->Set("CatAllDataList", std::move(cats));
    // Enough different keys that the later ones need the two-byte index.
    JsonPtr wide = JsonData::Create();
    for (int i = 0; i < 300; ++i) wide->Set("k" + std::to_string(i), i * 37 % 1000);
    m->Set("wide", std::move(wide));
    JsonPtr again = JsonData::Create();
    for (int i : {299, 0, 254, 255, 256})
        again->Set("k" + std::to_string(i), JsonData::Create(std::to_string(i)));
    again->Set("Guid", 7);
    m->Set("again", std::move(again));
    return m;
}

uint64_t Fnv1a(const Bytes& b) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
    return h;
}

Bytes Frame(NetJsonMsg& codec, const JsonData* msg) {
    int bodysize = 0, headsize = 0;
    uint8_t* body = codec.EncodeBody(msg, bodysize);
    uint8_t* head = codec.EncodeHead(bodysize, headsize);
    Bytes f(head, head + headsize);
    f.insert(f.end(), body, body + bodysize);
    return f;
}

std::array<uint8_t, 16> TestKeys(uint8_t salt) {
    std::array<uint8_t, 16> k{};
    for (int i = 0; i < 16; ++i) k[i] = static_cast<uint8_t>(i * 53 + salt);
    k[3] = 0;  // a zero key byte and one at 255 take the advance's wrap on both sides
    k[9] = 255;
    return k;
}

// The sums were taken from the encoder as it stood before the codec was made faster; they
// must not move.
TEST(CodecGoldenTest, MixedTreeFramesAreByteForByteTheSame) {
    struct Case {
        NetSide side;
        size_t bytes;
        uint64_t sum;
    } cases[] = {
        {NetSide::Client, 298020, 0x2a789ee23ed12598},
        {NetSide::Server, 298020, 0x6a0f4f08acdc690a},
    };
    for (const Case& c : cases) {
        NetJsonMsg writer(200000, 8, c.side);
        NetJsonMsg reader(200000, 8, c.side == NetSide::Client ? NetSide::Server : NetSide::Client);
        writer.crypto().change_earr(TestKeys(11));
        reader.crypto().change_darr(TestKeys(11));
        Bytes all;
        // Several frames, so the keys' advance between frames is covered too.
        for (int seed = 0; seed < 4; ++seed) {
            JsonPtr msg = MixedTree(seed);
            Bytes f = Frame(writer, msg.get());
            all.insert(all.end(), f.begin(), f.end());
            int size = 0;
            JsonPtr back = reader.Decode(f.data(), 0, static_cast<int>(f.size()), size);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(size, static_cast<int>(f.size()));
            EXPECT_TRUE(JsonData::deepEquals(back.get(), MixedTree(seed, true).get())) << seed;
        }
        EXPECT_EQ(all.size(), c.bytes);
        EXPECT_EQ(Fnv1a(all), c.sum);
    }
}

// The scrambler's definition: byte i is XORed with the key byte that the low four bits of
// byte i - 1 pick (the output byte on the client, the input byte on the server; key[0] for
// the first byte), and every key byte moves one step after each buffer.
void ReferenceScramble(std::array<uint8_t, 16>& key, Bytes& p, bool chainOnOutput, bool up) {
    uint8_t k = key[0];
    for (uint8_t& b : p) {
        uint8_t in = b;
        b = in ^ k;
        k = key[(chainOnOutput ? b : in) & 15];
    }
    for (uint8_t& x : key) x = up ? (x == 255 ? 1 : x + 1) : (x <= 1 ? 255 : x - 1);
}

TEST(CodecGoldenTest, ScramblerMatchesThePerByteDefinition) {
    std::mt19937 rng(20261223);
    for (NetSide side : {NetSide::Client, NetSide::Server}) {
        bool client = side == NetSide::Client;
        NetSpecial s(side);
        std::array<uint8_t, 16> ekey = TestKeys(3), dkey = TestKeys(200);
        s.change_earr(ekey);
        s.change_darr(dkey);
        // Lengths around every block size a faster loop might use, and the buffer at an
        // offset so unaligned starts are covered.
        for (int len = 0; len < 200; ++len) {
            Bytes data(len + 5);
            for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
            Bytes want(data.begin() + 5, data.end());
            ReferenceScramble(ekey, want, client, client);
            Bytes got = data;
            s.e_buffer(got.data(), 5, len);
            EXPECT_EQ(Bytes(got.begin() + 5, got.end()), want) << len;
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + 5, data.begin())) << len;
            EXPECT_EQ(s.encodeKeys(), ekey) << len;

            want.assign(data.begin() + 5, data.end());
            ReferenceScramble(dkey, want, client, !client);
            got = data;
            s.d_buffer(got.data(), 5, len);
            EXPECT_EQ(Bytes(got.begin() + 5, got.end()), want) << len;
            EXPECT_EQ(s.decodeKeys(), dkey) << len;
        }
    }
}

}  // namespace
