// Tests of src/net/BsonMsg.h: the byte layout, decoding kinds, tolerance and every error.
//
// Sections: codes and numbers, keys, tolerance and errors, texts.
#include "src/net/BsonMsg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The wire format is checked in both directions: small JsonData trees are encoded and compared
// byte by byte, and hand-written bodies are decoded and compared as trees, JSON text or error
// text. A body starts with 0xBC, followed by keys with their values; a key is sent literally the
// first time and by its number afterwards. Nested objects end with two 0xFF bytes and arrays with
// one, while the root needs no end mark. Single and WithKeyV build the same {"v": value} frame, so
// the value's code is at index 3. Tree owns its root node and offers it as a plain pointer.
struct Tree {
    JsonPtr owner;
    JsonData* root;
    explicit Tree(JsonPtr r = JsonData::Create()) : owner(std::move(r)), root(owner.get()) {}
    JsonData* operator->() { return root; }
};

// Serialize writes from offset 3 and returns the end position in the buffer, not a length. The
// limit passed in is likewise an absolute position, hence capacity + 3.
Bytes Encode(BsonMsg& bson, JsonData* tree, int capacity = 4096) {
    Bytes buf(capacity + 3, 0xEE);
    int end = bson.Serialize(tree, buf.data(), capacity + 3, 3);
    return Bytes(buf.begin() + 3, buf.begin() + end);
}

// The body of a message {"v": value}.
Bytes Single(JsonPtr value) {
    // A new encoder and a new tree for each value, so nothing carries over between the compared
    // bodies.
    BsonMsg bson;
    Tree t;
    t->Set("v", std::move(value));
    return Encode(bson, t.root);
}

// The last argument is the body's length counted from the offset, not an end position.
JsonPtr Decode(BsonMsg& bson, const Bytes& body) {
    return bson.Deserialize(body.data(), 0, static_cast<int>(body.size()));
}

// Returns the error text, or a marker when the body decodes. A body wrongly accepted therefore
// fails the comparison with the expected text, and any other exception type still fails the test.
std::string DecodeError(const Bytes& body) {
    BsonMsg bson;
    try {
        (void)Decode(bson, body);
    } catch (const BsonException& e) {
        return e.what();
    }
    return "<decoded>";
}

// The root's head, the key length 1 and the key itself, three bytes in all.
const Bytes kKeyV = {0xBC, 0x01, 'v'};

Bytes WithKeyV(Bytes value) {
    Bytes b = kKeyV;
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

// ---- codes and numbers --------------------------------------------------------------------------

TEST(BsonMsgTest, IntegersUseTheNarrowestCode) {
    // Codes 0x07, 0x08 and 0x09 carry values from 0 up in 1, 2 and 4 bytes, and 0x04, 0x05 and
    // 0x06 carry negative ones in the same widths. The low byte comes first: 256 is 00 01, and
    // -129 is 7F FF. The values sit on both sides of the width changes.
    struct Case {
        int64_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x07, 0x00}},
        {255, {0x07, 0xFF}},
        {256, {0x08, 0x00, 0x01}},
        {65535, {0x08, 0xFF, 0xFF}},
        {65536, {0x09, 0x00, 0x00, 0x01, 0x00}},
        {2147483647, {0x09, 0xFF, 0xFF, 0xFF, 0x7F}},
        {-1, {0x04, 0xFF}},
        {-128, {0x04, 0x80}},
        {-129, {0x05, 0x7F, 0xFF}},
        {-32768, {0x05, 0x00, 0x80}},
        {-32769, {0x06, 0xFF, 0x7F, 0xFF, 0xFF}},
        {INT32_MIN, {0x06, 0x00, 0x00, 0x00, 0x80}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Single(JsonData::Create(static_cast<int64_t>(c.value))), WithKeyV(c.bytes))
            << c.value;
        // The same number held in a 32-bit node must give the same bytes, so the code depends on
        // the value and not on the node's type.
        if (c.value >= INT32_MIN && c.value <= INT32_MAX) {
            EXPECT_EQ(Single(JsonData::Create(static_cast<int32_t>(c.value))), WithKeyV(c.bytes))
                << c.value;
        }
    }
}

// The node's own type does not travel; the decoder derives a type from the code. A 64-bit 5 comes
// back as Int because it was sent in one byte, and true comes back as Int as well, which is why
// Boolean is exempt from the equality check.
TEST(BsonMsgTest, DecodedKindsOfEachCode) {
    BsonMsg bson;
    struct Case {
        JsonPtr node;
        JsonType decoded;
    } cases[] = {
        {JsonData::Create(int64_t{5}), JsonType::Int},
        {JsonData::Create(int64_t{3000000000LL}), JsonType::Long},
        {JsonData::Create(int64_t{-9007199254740991LL}), JsonType::Long},
        {JsonData::Create(int32_t{70000}), JsonType::Long},  // Uint4 always gives a Long
        {JsonData::Create(true), JsonType::Int},
        {JsonData::Create(0.5), JsonType::Double},
        {JsonData::Create(1234.56789), JsonType::Double},
        {JsonData::Create("text"), JsonType::String},
    };
    for (auto& c : cases) {
        Tree src;
        // Taken before the move. The node then belongs to src, so the pointer stays valid through
        // the comparison.
        JsonData* value = c.node.get();
        src->Set("v", std::move(c.node));
        Bytes body = Encode(bson, src.root);
        Tree back(Decode(bson, body));
        EXPECT_EQ(back->Get("v")->Type(), c.decoded) << value->toJson();
        EXPECT_TRUE(JsonData::deepEquals(back->Get("v"), value) ||
                    value->Type() == JsonType::Boolean)
            << value->toJson();
    }
    Tree b(Decode(bson, WithKeyV({0x07, 0x01})));
    EXPECT_EQ(b->Get("v")->toInt(), 1);
}

TEST(BsonMsgTest, LongAndDoubleForms) {
    Bytes threeBillion = Single(JsonData::Create(int64_t{3000000000LL}));
    // Three bytes of head and key, one code byte and the eight bytes of a double.
    ASSERT_EQ(threeBillion.size(), 3u + 9u);
    EXPECT_EQ(threeBillion[3], BsonMsg::Long);
    EXPECT_EQ(Single(JsonData::Create(int64_t{5})), WithKeyV({0x07, 0x05}));
    // A double may travel as decimal text with a length byte. The 7 characters of -12.375 still go
    // as text, while 1234.5678 with 9 characters goes as the raw eight bytes.
    EXPECT_EQ(Single(JsonData::Create(0.5)), WithKeyV({0x0B, 0x03, '0', '.', '5'}));
    EXPECT_EQ(Single(JsonData::Create(-12.375)),
              WithKeyV({0x0B, 0x07, '-', '1', '2', '.', '3', '7', '5'}));
    Bytes eight = Single(JsonData::Create(1234.5678));
    EXPECT_EQ(eight[3], BsonMsg::Double);
    EXPECT_EQ(eight.size(), 3u + 9u);
    // A short text that would round the value is not used.
    Bytes third = Single(JsonData::Create(0.1 + 0.2));
    EXPECT_EQ(third[3], BsonMsg::Double);
    BsonMsg bson;
    Tree back(Decode(bson, third));
    EXPECT_EQ(back->Get("v")->doubleValue(), 0.1 + 0.2);
}

// "inf" would be a short text that reads back, but not one a peer's number reader must take.
TEST(BsonMsgTest, EveryNonFiniteDoubleGoesAsTheRawDouble) {
    for (double v : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        Bytes body = Single(JsonData::Create(v));
        ASSERT_EQ(body.size(), 3u + 9u) << v;
        EXPECT_EQ(body[3], BsonMsg::Double) << v;
        BsonMsg bson;
        Tree back(Decode(bson, body));
        const double got = back->Get("v")->doubleValue();
        // NaN compares unequal to itself, so it needs a test of its own.
        if (std::isnan(v)) {
            EXPECT_TRUE(std::isnan(got));
        } else {
            EXPECT_EQ(got, v);
        }
    }
}

TEST(BsonMsgTest, LongCodeDecodesAnyWholeNumberOfSixtyFourBits) {
    auto body = [](double v) {
        Bytes b = WithKeyV({BsonMsg::Long});
        b.resize(b.size() + 8);
        // Index 4 follows the three bytes of head and key and the code byte, so the double fills
        // exactly the eight bytes added by the resize.
        BsonMsg::WriteDouble(b.data(), 4, v);
        return b;
    };
    // The Long code carries a double, and a fraction is cut towards zero, so 3.9 gives 3 and -3.9
    // gives -3. The value -2^63 is exactly INT64_MIN and is still accepted.
    struct Case {
        double wire;
        int64_t value;
    } cases[] = {
        {9007199254740992.0, 9007199254740992LL},  // beyond what we would send, still a Long
        {0x1p62, int64_t{1} << 62},
        {-0x1p63, INT64_MIN},
        {3.9, 3},
        {-3.9, -3},
    };
    for (const auto& c : cases) {
        BsonMsg bson;
        Tree t(Decode(bson, body(c.wire)));
        EXPECT_EQ(t->Get("v")->Type(), JsonType::Long) << c.wire;
        EXPECT_EQ(t->Get("v")->longValue(), c.value) << c.wire;
    }
    // 2^63 is one more than the largest int64_t and is the first positive value refused.
    // Converting any of these to an integer would be undefined, so they must be caught beforehand.
    for (double bad : {0x1p63, -0x1p64, std::nan(""), -HUGE_VAL})
        EXPECT_EQ(DecodeError(body(bad)), "bson long value is invalid when deserialize") << bad;
}

TEST(BsonMsgTest, WideIntegersOutsideTheSafeRangeFail) {
    // 2^53 = 9007199254740992 is the first magnitude refused on either side, since from there on a
    // double no longer tells neighbouring integers apart. One less, 9007199254740991, is still
    // sent as a Long.
    for (int64_t v : {int64_t{9007199254740992LL}, int64_t{-9007199254740992LL}, INT64_MAX}) {
        BsonMsg bson;
        Tree t;
        t->Set("v", JsonData::Create(v));
        Bytes buf(64);
        try {
            bson.Serialize(t.root, buf.data(), 64, 0);
            ADD_FAILURE() << v;
        } catch (const BsonException& e) {
            EXPECT_STREQ(e.what(), "bson object number is exceed double safe value");
        }
    }
}

// ---- keys ---------------------------------------------------------------------------------------

TEST(BsonMsgTest, EmptyRootAndKeyDictionary) {
    BsonMsg bson;
    Tree empty;
    EXPECT_EQ(Encode(bson, empty.root), Bytes{0xBC});
    Tree back(Decode(bson, Bytes{0xBC}));
    EXPECT_EQ(back->Type(), JsonType::Object);
    EXPECT_EQ(back->Count(), 0);

    // The inner object repeats the key of the outer one, so the two share one dictionary: the
    // second "_id" is written as 0xFB 01, the number it got in the root. The root itself ends
    // without 0xFF bytes.
    Tree msg;
    msg->Set("_id", 1);
    JsonPtr inner = JsonData::Create();
    inner->Set("_id", 2);
    msg->Set("o", std::move(inner));
    EXPECT_EQ(Encode(bson, msg.root), (Bytes{0xBC, 3, '_', 'i', 'd', 0x07, 1, 1, 'o', 0x1E, 0xFB,
                                             0x01, 0x07, 2, 0xFF, 0xFF}));
}

// Keys are numbered from 1, so k254 has number 255, the last that fits the one-byte form 0xFB.
// k255 has number 256 and goes as 0xFC 00 01; k299 has number 300, which is 0xFC 2C 01. The last
// 20 bytes hold these four members and the end of the inner object.
TEST(BsonMsgTest, KeysBeyondTheShortIndexUseTheLongForm) {
    BsonMsg bson;
    Tree t;
    for (int i = 0; i < 300; ++i) t->Set(std::string("k").append(std::to_string(i)), i);
    JsonPtr again = JsonData::Create();
    again->Set("k0", 1);
    again->Set("k254", 2);
    again->Set("k255", 3);
    again->Set("k299", 4);
    t->Set("again", std::move(again));
    Bytes body = Encode(bson, t.root, 8192);
    Bytes tail(body.end() - 20, body.end());
    EXPECT_EQ(tail, (Bytes{0xFB, 1,    0x07, 1,    0xFB, 255,  0x07, 2, 0xFC, 0x00,
                           0x01, 0x07, 3,    0xFC, 0x2C, 0x01, 0x07, 4, 0xFF, 0xFF}));
    Tree back(Decode(bson, body));
    EXPECT_TRUE(JsonData::deepEquals(back.root, t.root));
}

TEST(BsonMsgTest, ManyDifferentKeysRoundTripAndTheIndexLimitHolds) {
    BsonMsg bson;
    Tree t;
    // Keys k0 to k65535 take the numbers 1 to 65536. Passing 65535 is no error by itself, because
    // a key sent for the first time is written out in full.
    for (int i = 0; i < 65536; ++i) t->Set(std::string("k").append(std::to_string(i)), i % 3);
    JsonPtr innerNode = JsonData::Create();
    // The raw pointer outlives the move into the tree and is used further down to add one more
    // member to the same object.
    JsonData* inner = innerNode.get();
    inner->Set("k3000", 1);   // a long index
    inner->Set("k65534", 2);  // index 65535, the last one the format can name
    t->Set("o", std::move(innerNode));
    Bytes buf(2000000);
    int end = bson.Serialize(t.root, buf.data(), static_cast<int>(buf.size()), 0);
    Tree back(bson.Deserialize(buf.data(), 0, end));
    EXPECT_TRUE(JsonData::deepEquals(back.root, t.root));
    // "o" took index 65537; repeating a key with an index beyond 65535 cannot be written.
    inner->Set("o", 3);
    try {
        bson.Serialize(t.root, buf.data(), static_cast<int>(buf.size()), 0);
        ADD_FAILURE();
    } catch (const BsonException& e) {
        EXPECT_STREQ(e.what(), "bson object total different key is more than max : 65535");
    }
}

TEST(BsonMsgTest, NoneMembersAreSkippedWithoutAnIndex) {
    BsonMsg bson;
    Tree t;
    t->Set("a", 1);
    JsonPtr conf = JsonData::Create();
    conf->Set("x", 1);
    t->Set("conf", std::move(conf));
    t->Set("b", 2);
    // The removed member must leave nothing in the body: the bytes of "a" are followed directly by
    // those of "b".
    t->Remove("conf");
    JsonPtr arr = JsonData::Create();
    arr->Add(JsonData::Create());  // a None element travels as an empty object
    t->Set("b", std::move(arr));
    EXPECT_EQ(Encode(bson, t.root),
              (Bytes{0xBC, 1, 'a', 0x07, 1, 1, 'b', 0x14, 0x1E, 0xFF, 0xFF, 0xFF}));
}

// ---- tolerance and errors -----------------------------------------------------------------------

TEST(BsonMsgTest, TerminatorAfterTheRootIsTolerated) {
    BsonMsg bson;
    Tree plain(Decode(bson, Bytes{0xBC, 1, 'a', 0x07, 9}));
    // The two 0xFF bytes after the root must be neither refused nor taken for a member, hence the
    // count of 1.
    Tree terminated(Decode(bson, Bytes{0xBC, 1, 'a', 0x07, 9, 0xFF, 0xFF}));
    EXPECT_TRUE(JsonData::deepEquals(plain.root, terminated.root));
    EXPECT_EQ(terminated->Count(), 1);
    // An array that runs to the end of the body needs no terminator either.
    Tree open(Decode(bson, Bytes{0xBC, 1, 'a', 0x14, 0x07, 1, 0x07, 2}));
    EXPECT_EQ(open->Get("a")->Count(), 2);
}

TEST(BsonMsgTest, RepeatedKeyReplacesTheValueWithoutLosingNodes) {
    BsonMsg bson;
    auto& pool = JsonData::pool();
    // The key "a" first holds an array with one element and is then sent again by number with the
    // value 2, so the array's nodes have to be given back.
    Bytes body = {0xBC, 1, 'a', 0x14, 0x07, 1, 0xFF, 0xFB, 1, 0x07, 2};
    (void)Decode(bson, body);
    // The first decode has already made the pool grow as far as this body needs. The second can
    // then run on free nodes, and an array lost during the replacement would leave the final count
    // lower.
    size_t free = pool.freeCount();
    Tree t(Decode(bson, body));
    EXPECT_EQ(t->toJson(), R"({"a":2})");
    // root points at the node held by owner, so it is cleared too and does not dangle after the
    // release.
    t.owner.reset();
    t.root = nullptr;
    EXPECT_EQ(pool.freeCount(), free);
}

// The decoder finds a repeated key by its dictionary number; a nested object taking the same
// key in between must neither hide a repeat nor make a new key look repeated.
TEST(BsonMsgTest, RepeatedKeysAcrossNestingAndSpellings) {
    // Each literal key takes a new number, even if its text was sent before. In the third body "a"
    // holds numbers 1 and 3, and 0xFB 3 must still find the one member "a". A replaced member
    // keeps its first position in the JSON text.
    struct Case {
        Bytes body;
        const char* json;
    } cases[] = {
        // "a" again after a nested object that also has "a"
        {{0xBC, 1, 'a', 0x07, 1, 1, 'o', 0x1E, 0xFB, 1, 0x07, 2, 0xFF, 0xFF, 0xFB, 1, 0x07, 3},
         R"({"a":3,"o":{"a":2}})"},
        // "a" first met inside the nested object, then new in the outer one
        {{0xBC, 1, 'o', 0x1E, 1, 'a', 0x07, 2, 0xFF, 0xFF, 0xFB, 2, 0x07, 3},
         R"({"o":{"a":2},"a":3})"},
        // the same text sent twice as a literal is still one key
        {{0xBC, 1, 'a', 0x07, 1, 1, 'b', 0x07, 2, 1, 'a', 0x07, 3, 0xFB, 3, 0x07, 4},
         R"({"a":4,"b":2})"},
        // repeats inside objects within an array, each object on its own
        {{0xBC, 1,    'l',  0x14, 0x1E, 1, 'x',  0x07, 1,    0xFB, 2,   0x07,
          2,    0xFF, 0xFF, 0x1E, 0xFB, 2, 0x07, 3,    0xFF, 0xFF, 0xFF},
         R"({"l":[{"x":2},{"x":3}]})"},
    };
    BsonMsg bson;
    for (const auto& c : cases) {
        Tree t(Decode(bson, c.body));
        EXPECT_EQ(t->toJson(), c.json);
    }
}

TEST(BsonMsgTest, MalformedBodiesFailWithTheirTexts) {
    // Key number 0 is invalid because numbering starts at 1, and a number is valid only once that
    // many keys have been sent. The string length of four 0xFF bytes checks that a huge length is
    // not mistaken for a negative one. The Long case carries the bytes of positive infinity. In
    // the last body a single 0xFF does not end the object, so a member without a key is reported.
    struct Case {
        Bytes body;
        const char* error;
    } cases[] = {
        {{}, "invalid bson head"},
        {{0xBD, 1, 'a', 0x07, 1}, "invalid bson head"},
        {{0xBC, 0xFB, 1, 0x07, 1}, "bson key index1 is invalid when deserialize"},
        {{0xBC, 1, 'a', 0x07, 1, 0xFB, 2, 0x07, 1}, "bson key index1 is invalid when deserialize"},
        {{0xBC, 0xFB, 0, 0x07, 1}, "bson key index1 is invalid when deserialize"},
        {{0xBC, 0xFC, 1, 0, 0x07, 1}, "bson key index2 is invalid when deserialize"},
        {{0xBC, 0xFD, 0x07, 1}, "bson key len is invalid when deserialize"},
        {{0xBC, 0xFE, 0x07, 1}, "bson key len is invalid when deserialize"},
        {{0xBC, 1, 'a', 0x00}, "bson unkowned value type when deserialize"},
        {{0xBC, 1, 'a', 0x0D}, "bson unkowned value type when deserialize"},
        {{0xBC, 1, 'a', 0x15}, "bson unkowned value type when deserialize"},
        {{0xBC, 5, 'a'}, "bson body is truncated when deserialize"},
        {{0xBC, 1, 'a'}, "bson body is truncated when deserialize"},
        {{0xBC, 1, 'a', 0x06, 1, 2}, "bson body is truncated when deserialize"},
        {{0xBC, 1, 'a', 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 'x'},
         "bson body is truncated when deserialize"},
        {{0xBC, 1, 'a', 0x01, 2, 'x'}, "bson body is truncated when deserialize"},
        {{0xBC, 1, 'a', 0x0B, 3, 'a', 'b', 'c'}, "bson double string is invalid when deserialize"},
        {{0xBC, 1, 'a', 0x0C, 0, 0, 0, 0, 0, 0, 0xF0, 0x7F},
         "bson long value is invalid when deserialize"},
        {{0xBC, 1, 'a', 0x1E, 0xFF, 0x07, 1}, "bson object member has no key when deserialize"},
    };
    for (const auto& c : cases) {
        // The body's bytes in decimal, to tell the cases apart in a failure message, since several
        // expect the same error text.
        std::string shown;
        for (uint8_t b : c.body) shown += std::to_string(b) + " ";
        EXPECT_EQ(DecodeError(c.body), c.error) << shown;
    }
}

TEST(BsonMsgTest, DecoderReadsOnlyItsBody) {
    // The body sits inside a larger buffer; bytes behind it must not be taken in.
    Bytes buffer = {0x00, 0xBC, 1, 'a', 0x01, 3, 'x', 'y', 'z'};
    BsonMsg bson;
    // Six bytes from offset 1 end after 'x', although the string claims three characters. The
    // missing two are present in the buffer, so a decoder checking against anything but the given
    // length would succeed.
    try {
        (void)bson.Deserialize(buffer.data(), 1, 6);
        ADD_FAILURE();
    } catch (const BsonException& e) {
        EXPECT_STREQ(e.what(), "bson body is truncated when deserialize");
    }
    // Eight bytes cover the whole body, which shows that the failure above came from the length
    // alone.
    Tree whole(bson.Deserialize(buffer.data(), 1, 8));
    EXPECT_EQ(whole->Get("a")->ToString(), "xyz");
}

// Keys chosen to share a hash slot must not make one body cost quadratic time.
TEST(BsonMsgTest, KeysMadeToCollideAreRefused) {
    // Keeps the keys whose hashes have their lowest ten bits at zero, so they meet in one slot of
    // a table indexed by those bits. Roughly one candidate in 1024 qualifies, so the loop tries
    // several hundred thousand.
    std::vector<std::string> keys;
    for (int i = 0; keys.size() < 300; ++i) {
        std::string k = "x" + std::to_string(i);
        if ((KeyDictionary::Hash(k) & 1023) == 0) keys.push_back(k);
    }
    auto bodyOf = [&](size_t count) {
        Bytes body = {0xBC};
        for (size_t i = 0; i < count; ++i) {
            body.push_back(static_cast<uint8_t>(keys[i].size()));
            body.insert(body.end(), keys[i].begin(), keys[i].end());
            body.insert(body.end(), {0x07, 1});
        }
        return body;
    };
    // 300 colliding keys are refused while the 200 below are accepted, so the limit has to lie
    // between the two.
    EXPECT_EQ(DecodeError(bodyOf(keys.size())), "bson keys collide too often");
    // Fewer of them are only slower to look up.
    BsonMsg bson;
    Tree back(Decode(bson, bodyOf(200)));
    EXPECT_EQ(back->Count(), 200);
}

TEST(BsonMsgTest, DeepNestingIsRefused) {
    // Every 0x14 opens another array inside the last. Arrays left open at the end of a body are
    // tolerated, so it is the depth that is refused here and not the missing end marks.
    Bytes body = {0xBC, 1, 'a'};
    body.insert(body.end(), 100000, 0x14);
    EXPECT_EQ(DecodeError(body), "bson message nesting is too deep");
}

TEST(BsonMsgTest, EncodeFailuresLeaveTheTablesEmpty) {
    BsonMsg bson;
    Tree bad;
    // This key is entered in the encoder's dictionary before the next one fails, so the same
    // encoder has something to clean up.
    bad->Set("first", 1);
    // 251 bytes is one over the limit; the 250-byte key at the end of the test still passes.
    bad->Set(std::string(251, 'k'), 1);
    Bytes buf(1024);
    try {
        bson.Serialize(bad.root, buf.data(), 1024, 0);
        ADD_FAILURE();
    } catch (const BsonException& e) {
        EXPECT_STREQ(e.what(), "bson object key length is more than max");
    }
    // A dictionary left over from the failed call would make the encoder send "first" by number,
    // which a decoder starting on a new body could not resolve.
    Tree next;
    next->Set("first", 1);
    next->Set("o", JsonData::Create());
    next->Get("o")->Set("first", 2);
    // "first" is literal again and gets index 1.
    EXPECT_EQ(Encode(bson, next.root), (Bytes{0xBC, 5, 'f', 'i', 'r', 's', 't', 0x07, 1, 1, 'o',
                                              0x1E, 0xFB, 1, 0x07, 2, 0xFF, 0xFF}));
    Tree longKey;
    longKey->Set(std::string(250, 'k'), 1);
    // One byte of head, one of key length, 250 of key and two for the value.
    EXPECT_EQ(Encode(bson, longKey.root).size(), 1u + 1u + 250u + 2u);
}

TEST(BsonMsgTest, TooSmallBufferIsAnErrorNotAnOverrun) {
    BsonMsg bson;
    Tree t;
    t->Set("s", std::string(100, 'x'));
    t->Set("n", 1);
    Bytes full = Encode(bson, t.root);
    // The full body takes 109 bytes, so the capacities 0 to 108 cut it at each possible place,
    // including inside keys, lengths and the long string. The extra byte behind the capacity must
    // keep its 0xEE, which proves that nothing was written past the limit.
    for (int cap = 0; cap < static_cast<int>(full.size()); ++cap) {
        Bytes buf(cap + 1, 0xEE);
        EXPECT_THROW(bson.Serialize(t.root, buf.data(), cap, 0), BsonException) << cap;
        EXPECT_EQ(buf[cap], 0xEE) << cap;
    }
    // An exactly fitting buffer must work, so the limit check may not demand a spare byte.
    Bytes exact(full.size());
    EXPECT_EQ(bson.Serialize(t.root, exact.data(), static_cast<int>(exact.size()), 0),
              static_cast<int>(full.size()));
}

// ---- texts --------------------------------------------------------------------------------------

// A peer's text goes on into the player's records, whose writer refuses what is not UTF-8.
// (Keys stay as sent: a handler looks them up, a record never stores them.)
TEST(BsonMsgTest, TextThatIsNotUtf8IsRepaired) {
    // The UTF-8 form of U+FFFD, the replacement character.
    const std::string fffd = "\xEF\xBF\xBD";
    BsonMsg bson;
    // 0xC3 starts a two-byte sequence whose second byte is missing, so the text ends in one
    // replacement character.
    Tree cut(Decode(bson, WithKeyV({0x01, 0x04, 'T', 'o', 'm', 0xC3})));
    EXPECT_EQ(cut->Get("v")->stringValue(), "Tom" + fffd);
    // Bytes that cannot start a character are replaced one for one: 0xFF gives one replacement and
    // the two 0x80 bytes give two, with the letters between them kept.
    Tree stray(Decode(bson, WithKeyV({0x01, 0x05, 0xFF, 'a', 0x80, 0x80, 'b'})));
    EXPECT_EQ(stray->Get("v")->stringValue(), fffd + "a" + fffd + fffd + "b");
    // Valid text, including the largest code point, is taken as it is.
    Tree ok(Decode(bson, WithKeyV({0x01, 0x06, 'a', 0xF4, 0x8F, 0xBF, 0xBF, 'z'})));
    EXPECT_EQ(ok->Get("v")->stringValue(), "a\xF4\x8F\xBF\xBFz");
}

TEST(BsonMsgTest, StringLengthForms) {
    // Codes 1, 2 and 3 announce lengths of 1, 2 and 4 bytes, and the cases lie on both sides of
    // each change. A string of 256 characters makes a body of 3 + 1 + 2 + 256 = 262 bytes.
    struct Case {
        size_t length;
        uint8_t code;
        size_t lengthBytes;
    } cases[] = {{0, 1, 1}, {255, 1, 1}, {256, 2, 2}, {65535, 2, 2}, {65536, 3, 4}};
    for (const auto& c : cases) {
        BsonMsg bson;
        Tree t;
        t->Set("v", std::string(c.length, 'q'));
        Bytes body = Encode(bson, t.root, 70000);
        EXPECT_EQ(body[3], c.code) << c.length;
        EXPECT_EQ(body.size(), 3 + 1 + c.lengthBytes + c.length) << c.length;
        Tree back(Decode(bson, body));
        EXPECT_EQ(back->Get("v")->ToString().size(), c.length);
    }
}

}  // namespace
