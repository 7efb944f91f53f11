// Tests of src/net/NetJsonMsg.h and NetSpecial.h: heads, resumable decoding, limits and the
// scrambler with its key advance.
#include "src/net/NetJsonMsg.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the head out, because the pointer leads into the codec's own storage.
Bytes Head(NetJsonMsg& codec, int size) {
    int n = 0;
    uint8_t* h = codec.EncodeHead(size, n);
    return Bytes(h, h + n);
}

// One frame as the server end writes it.
Bytes Frame(NetJsonMsg& server, JsonPtr msg) {
    int bodysize = 0;
    // The body comes first, as its size is what the head encodes. Encoding the head leaves the
    // body's bytes in place, so both can be joined afterwards.
    uint8_t* body = server.EncodeBody(msg.get(), bodysize);
    Bytes frame = Head(server, bodysize);
    frame.insert(frame.end(), body, body + bodysize);
    return frame;
}

JsonPtr Msg(int id, const std::string& text) {
    JsonPtr m = JsonData::Create();
    m->Set("_id", id);
    m->Set("t", text);
    return m;
}

// A head holds the size in groups of seven bits, highest group first, with the top bit set on
// every byte but the last. 300 is 2 * 128 + 44, hence 82 2C. The codec's send size of 64 does not
// limit what EncodeHead() will write.
TEST(NetJsonMsgTest, HeadExamples) {
    NetJsonMsg codec(64, 8);
    EXPECT_EQ(Head(codec, 0), Bytes{0x00});
    EXPECT_EQ(Head(codec, 127), Bytes{0x7F});
    EXPECT_EQ(Head(codec, 128), (Bytes{0x81, 0x00}));
    EXPECT_EQ(Head(codec, 300), (Bytes{0x82, 0x2C}));
    EXPECT_EQ(Head(codec, 524288), (Bytes{0xA0, 0x80, 0x00}));
}

TEST(NetJsonMsgTest, ScramblerChainsOnOutputAndAdvancesKeys) {
    NetSpecial s;
    std::array<uint8_t, 16> keys{};
    // Gives 00, 11, 22 up to FF, so a key byte shows its own index. The first four are then
    // replaced to cover a plain step and both kinds of wrap.
    for (int i = 0; i < 16; ++i) keys[i] = static_cast<uint8_t>(i * 17);
    keys[0] = 0x10;
    keys[1] = 255;
    keys[2] = 1;
    keys[3] = 0;
    s.change_earr(keys);
    s.change_darr(keys);
    Bytes data = {0x01, 0x02, 0x03};
    // The first byte uses key 0; after that, the low four bits of each output byte pick the next
    // key, so FD leads to key 13. The keys stay fixed within the buffer and advance by one step
    // after it, however many bytes it had.
    s.e_buffer(data.data(), 0, 3);
    // 01^10=11 -> key[1]=ff; 02^ff=fd -> key[13]=dd; 03^dd=de
    EXPECT_EQ(data, (Bytes{0x11, 0xFD, 0xDE}));
    EXPECT_EQ(s.encodeKeys()[0], 0x11);
    EXPECT_EQ(s.encodeKeys()[1], 1);  // 255 wraps to 1
    EXPECT_EQ(s.encodeKeys()[2], 2);
    EXPECT_EQ(s.encodeKeys()[3], 1);
    Bytes plain = {0x11, 0x01};
    s.d_buffer(plain.data(), 0, 2);
    // 11^10=01 -> key[1]=ff; 01^ff=fe
    EXPECT_EQ(plain, (Bytes{0x01, 0xFE}));
    // Decode keys count down where encode keys count up. Both skip 0 when they wrap, so a key byte
    // runs through 1 to 255.
    EXPECT_EQ(s.decodeKeys()[0], 0x0F);
    EXPECT_EQ(s.decodeKeys()[2], 255);  // 1 wraps to 255
    EXPECT_EQ(s.decodeKeys()[3], 255);  // 0 wraps to 255
    // An empty body still moves the keys on; a short key array is ignored.
    s.e_buffer(data.data(), 0, 0);
    EXPECT_EQ(s.encodeKeys()[0], 0x12);
    Bytes shortKeys(15, 7);
    s.change_earr(shortKeys);
    EXPECT_EQ(s.encodeKeys()[0], 0x12);
    s.Reset();
    EXPECT_EQ(s.encodeKeys(), NetKeys::BuiltIn().encode);
    EXPECT_EQ(s.decodeKeys(), NetKeys::BuiltIn().decode);
}

TEST(NetJsonMsgTest, ServerEndReadsClientFramesAndBack) {
    NetJsonMsg client(4096, 8, NetSide::Client);
    NetJsonMsg server(4096, 8, NetSide::Server);
    // A key byte repeats after 255 steps, so 300 rounds take all of them past the wrap in both
    // directions. One missed step at either end would garble the following frames.
    for (int round = 0; round < 300; ++round) {
        Bytes up = Frame(client, Msg(round, "up" + std::to_string(round)));
        int size = 0;
        JsonPtr got = server.Decode(up.data(), 0, static_cast<int>(up.size()), size);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(size, static_cast<int>(up.size()));
        // Built again, because the first message was handed over to Frame() and is gone.
        JsonPtr expected = Msg(round, "up" + std::to_string(round));
        EXPECT_EQ(got->toJson(), expected->toJson());
        Bytes down = Frame(server, Msg(round, "down"));
        got = client.Decode(down.data(), 0, static_cast<int>(down.size()), size);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ((*got)["_id"].toInt(), round);
    }
}

TEST(NetJsonMsgTest, SplitHeadIsResumedWithoutRereading) {
    NetJsonMsg server(4096, 8, NetSide::Server);
    NetJsonMsg client(4096, 8);
    Bytes frame = Frame(server, Msg(1, std::string(150, 'x')));
    ASSERT_EQ(frame[0] & 0x80, 0x80);  // a two-byte head
    int size = 0;
    // The second head byte is still to come. The codec keeps what it has read and reports size 0,
    // so the caller must offer the frame again from the same start.
    EXPECT_EQ(client.Decode(frame.data(), 0, 1, size), nullptr);
    EXPECT_EQ(size, 0);
    // Once the head is read its bytes may change; they are not looked at again.
    Bytes copy = frame;
    EXPECT_EQ(client.Decode(copy.data(), 0, 2, size), nullptr);
    // Read again, these bytes would no longer give the real size, so the decode below can succeed
    // only from the remembered head.
    copy[0] = 0xFF;
    copy[1] = 0xFF;
    EXPECT_EQ(client.Decode(copy.data(), 0, 100, size), nullptr);
    JsonPtr got = client.Decode(copy.data(), 0, static_cast<int>(copy.size()), size);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(size, static_cast<int>(frame.size()));
    EXPECT_EQ((*got)["t"].ToString(), std::string(150, 'x'));
}

TEST(NetJsonMsgTest, OversizeHeadFailsBeforeTheBody) {
    // The first head is 524289, one above the limit. The second carries 63 bits of ones, which
    // still fits a signed 64-bit number and fails on its value. The third stands for just 1 but
    // takes ten bytes, so it fails on its length.
    struct Case {
        Bytes head;
        const char* error;
    } cases[] = {
        {{0xA0, 0x80, 0x01}, "msg body size more than max when decode"},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         "msg body size more than max when decode"},
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
         "msg head size more than max when decode"},
    };
    for (const auto& c : cases) {
        // A new codec for each case, because progress within a head is kept from one call to the
        // next.
        NetJsonMsg codec(64, 8);
        Bytes buf = c.head;
        int size = 0;
        try {
            JsonPtr m = codec.Decode(buf.data(), 0, static_cast<int>(buf.size()), size);
            ADD_FAILURE() << c.error;
        } catch (const NetFrameException& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    // Exactly the limit is accepted and waits for its body.
    NetJsonMsg codec(64, 8);
    Bytes limit = {0xA0, 0x80, 0x00};
    int size = 0;
    EXPECT_EQ(codec.Decode(limit.data(), 0, 3, size), nullptr);
}

TEST(NetJsonMsgTest, ResetForgetsAPartialFrameAndRestoresKeys) {
    NetJsonMsg server(4096, 8, NetSide::Server);
    NetJsonMsg client(4096, 8);
    Bytes first = Frame(server, Msg(1, "a"));
    int size = 0;
    EXPECT_EQ(client.Decode(first.data(), 0, 1, size), nullptr);
    client.Reset();
    // Making the first frame moved the server's keys on. Both ends have to start over together, or
    // the second frame would not decode.
    server.Reset();
    Bytes second = Frame(server, Msg(2, "b"));
    JsonPtr got = client.Decode(second.data(), 0, static_cast<int>(second.size()), size);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ((*got)["_id"].toInt(), 2);
}

TEST(NetJsonMsgTest, TooLargeMessageIsAnEncodeError) {
    NetJsonMsg codec(32, 8);
    // 40 letters cannot fit into a 32-byte send buffer. The encoder throws instead of cutting the
    // message short.
    JsonPtr m = Msg(1, std::string(40, 'x'));
    int size = 0;
    EXPECT_THROW(codec.EncodeBody(m.get(), size), BsonException);
}

TEST(NetJsonMsgTest, KeyFileProblemsAreNamedClearly) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("netkeys-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string good = "00112233445566778899aabbccddeeff";
    struct Case {
        const char* name;
        std::string text;  // empty: no file at all
        const char* error;
    } cases[] = {
        {"missing.json", "", "cannot read"},
        {"broken.json", "{\"encode\": ", "invalid JSON"},
        // The text reader once stopped at a NUL and took the keys before it.
        {"nul.json",
         "{\"encode\":\"" + good + "\",\"decode\":\"" + good + "\"}" + std::string(1, '\0') +
             "junk",
         "NUL byte"},
        {"array.json", "[1,2]", "is not a JSON object"},
        {"nodecode.json", "{\"encode\":\"" + good + "\"}",
         "\"decode\" must be a text of 32 hex digits"},
        {"short.json", "{\"encode\":\"0011\",\"decode\":\"" + good + "\"}",
         "\"encode\" must be a text of 32 hex digits"},
        {"nothex.json", "{\"encode\":\"" + good + "\",\"decode\":\"zz" + good.substr(2) + "\"}",
         "\"decode\" must be a text of 32 hex digits"},
    };
    for (const auto& c : cases) {
        fs::path p = dir / c.name;
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // Load() opens the file.
        if (!c.text.empty()) std::ofstream(p) << c.text;
        try {
            NetKeys::Load(p.string());
            ADD_FAILURE() << c.name;
        } catch (const std::runtime_error& e) {
            std::string what = e.what();
            // The message has to name the file as well as the problem.
            EXPECT_NE(what.find(p.string()), std::string::npos) << what;
            EXPECT_NE(what.find(c.error), std::string::npos) << what;
        }
    }
    fs::path ok = dir / "ok.json";
    std::ofstream(ok) << "{\"encode\":\"" << good
                      << "\",\"decode\":\"FFEEDDCCBBAA99887766554433221100\"}";
    NetKeys keys = NetKeys::Load(ok.string());
    // Each pair of hex digits is one key byte, in order, so index 1 comes from the second pair,
    // "11". The decode text shows that capital digits are accepted too.
    EXPECT_EQ(keys.encode[1], 0x11);
    EXPECT_EQ(keys.decode[0], 0xFF);
    EXPECT_EQ(keys.decode[15], 0x00);
    fs::remove_all(dir);
}

}  // namespace
