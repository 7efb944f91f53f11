// Tests of src/net/JsonData.h: structure, the pool, conversions and toJson.
#include "src/net/JsonData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Releases a tree at the end of a test.
struct Tree {
    // The owning handle. Destroying or resetting it gives the whole tree under it back to the
    // pool, which the tests that count pool nodes rely on.
    JsonPtr root;
    // The default argument runs anew for each Tree, so a plain `Tree t;` starts on its own fresh
    // node of kind None.
    explicit Tree(JsonPtr r = JsonData::Create()) : root(std::move(r)) {}
    JsonData* operator->() { return root.get(); }
};

// Runs f and returns the text of what it threw. A call that throws nothing yields "<no failure>",
// so a missing exception shows up as a text mismatch instead of passing unnoticed.
template <typename F>
std::string FailureText(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no failure>";
}

// A null given to a fresh node neither fixes its kind nor counts as an element: after two nulls
// and a 7 the array holds one element, not three.
TEST(JsonDataTest, AddOnFreshNodeDecidesTheKindOnlyForRealValues) {
    Tree t;
    t->Add(nullptr);
    EXPECT_EQ(t->Type(), JsonType::None);
    // The cast makes the argument a typed node pointer. A bare nullptr has a type of its own and
    // may reach another overload, so both are tried.
    t->Add(static_cast<JsonData*>(nullptr));
    EXPECT_EQ(t->Type(), JsonType::None);
    t->Add(7);
    ASSERT_EQ(t->Type(), JsonType::Array);
    ASSERT_EQ(t->Count(), 1);
    EXPECT_EQ((*t.root)[0].Type(), JsonType::Int);
    EXPECT_EQ((*t.root)[0].toInt(), 7);
}

// Integers that fit 32 bits signed become Int and the wider ones Long, with one exception:
// uint64_t goes to Double. The expected kinds are listed in the order of the Add calls, so the two
// lists must be changed together.
TEST(JsonDataTest, WrappingRuleGivesTheKindOfEachPlainType) {
    Tree t;
    t->Add(true);
    t->Add(1.5f);
    t->Add(2.5);
    t->Add(uint64_t{3});
    t->Add(uint8_t{4});
    t->Add(int8_t{-5});
    t->Add(int16_t{-6});
    t->Add(uint16_t{7});
    t->Add(int32_t{8});
    // 4000000000 is above the Int maximum of 2147483647, so an unsigned 32-bit value needs Long to
    // keep its value and sign.
    t->Add(uint32_t{4000000000u});
    t->Add(int64_t{-9});
    t->Add("text");
    t->Add(std::string("more"));
    const JsonType expected[] = {
        JsonType::Boolean, JsonType::Double, JsonType::Double, JsonType::Double, JsonType::Int,
        JsonType::Int,     JsonType::Int,    JsonType::Int,    JsonType::Int,    JsonType::Long,
        JsonType::Long,    JsonType::String, JsonType::String};
    ASSERT_EQ(t->Count(), 13);
    for (int i = 0; i < 13; ++i) EXPECT_EQ((*t.root)[i].Type(), expected[i]) << i;
    EXPECT_EQ((*t.root)[9].toLong(), 4000000000LL);
    // A type that cannot be wrapped still compiles and fails when run. The failure comes before
    // anything is appended, so the count stays 13.
    EXPECT_EQ(FailureText([&] { t->Add(std::vector<int>{1}); }),
              "Unable to wrap the given object with JsonData");
    EXPECT_EQ(t->Count(), 13);
}

// The kind of a node is fixed once it is set: even naming the same kind again is refused, not
// ignored.
TEST(JsonDataTest, TypeMayBeSetOnlyOnce) {
    Tree t;
    t->setType(JsonType::Object);
    // A kind without content is enough for Count to answer 0.
    EXPECT_EQ(t->Count(), 0);
    EXPECT_EQ(FailureText([&] { t->setType(JsonType::Object); }),
              "The JsonData should be null when set type");
    EXPECT_EQ(FailureText([&] { t->setType(JsonType::Array); }),
              "The JsonData should be null when set type");
}

// Using a node as the wrong kind has a fixed text for each expected container, while a missing key
// or a bad index is a JsonAccessError whose text names the key, or the index and the count.
TEST(JsonDataTest, StructuralFailuresHaveTheirTexts) {
    Tree arr;
    arr->Add(1);
    Tree obj;
    obj->Set("a", 1);
    Tree num(JsonData::Create(3));
    EXPECT_EQ(FailureText([&] { arr->Get("a"); }), "Instance of JsonData is not a dictionary");
    EXPECT_EQ(FailureText([&] { arr->Set("a", 1); }), "Instance of JsonData is not a dictionary");
    EXPECT_EQ(FailureText([&] { obj->At(0); }), "Instance of JsonData is not a list");
    EXPECT_EQ(FailureText([&] { obj->Add(1); }), "Instance of JsonData is not a list");
    EXPECT_EQ(FailureText([&] { num->Count(); }),
              "The JsonData instance has to be initialized first");
    EXPECT_THROW(obj->Get("missing"), JsonAccessError);
    EXPECT_THROW(arr->At(1), JsonAccessError);
    EXPECT_THROW(arr->At(-1), JsonAccessError);
    EXPECT_EQ(FailureText([&] { obj->Get("missing"); }), "The given key 'missing' was not present");
    EXPECT_EQ(FailureText([&] { arr->At(-1); }), "Index -1 was out of range (count 1)");
    // A failed read on a fresh node still leaves it an object.
    Tree fresh;
    EXPECT_THROW(fresh->Get("x"), JsonAccessError);
    EXPECT_EQ(fresh->Type(), JsonType::Object);
    // Contains and TryGetValue are the lenient lookups: on a number they answer false where Get
    // would throw.
    EXPECT_FALSE(num->Contains("a"));
    // The pointer starts out non-null so that the check below proves a failed TryGetValue clears
    // it.
    JsonData* out = num.root.get();
    EXPECT_FALSE(num->TryGetValue("a", out));
    EXPECT_EQ(out, nullptr);
}

// Replacing "a" changes its value from Int to String but leaves it second. Keys and toJson both
// follow the order of first insertion.
TEST(JsonDataTest, KeysKeepInsertionOrderAndReplacementKeepsThePlace) {
    Tree t;
    t->Set("z", 1);
    t->Set("a", 2);
    t->Set("m", 3);
    t->Set("a", "two");
    EXPECT_EQ(t->Keys(), (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_EQ(t->toJson(), R"({"z":1,"a":"two","m":3})");
}

// The tree owns its children: what Set replaces, a whole subtree too, goes back to the pool,
// so a record updated key by key (the server adds gold and diamonds this way) leaks nothing.
TEST(JsonDataTest, SetGivesTheReplacedValueBackToThePool) {
    // The pool is shared by all tests in the process, so its counts mean something only as
    // differences from a value read earlier in the same test.
    auto& pool = JsonData::pool();
    Tree t;
    // Builds five nodes, the list and its four numbers, so a replacement that released just the
    // top node would lose four each time.
    auto subtree = [] {
        JsonPtr list = JsonData::Create();
        for (int i = 0; i < 4; ++i) list->Add(i);
        return list;
    };
    // The new value is made before the old one goes back: the first round fills the pool.
    for (int round = 0; round < 2; ++round) {
        // Round 0 has nothing to replace. In round 1 the old and new values exist side by side,
        // which leaves enough free nodes for any later round.
        t->Set("gold", "1");
        t->Set("cats", subtree());
    }
    const size_t made = pool.madeCount();
    const size_t free = pool.freeCount();
    // Each round takes one node for "gold" and five for "cats" and gives as many back, so neither
    // count may move.
    for (int round = 0; round < 100; ++round) {
        t->Set("gold", std::to_string(round));
        t->Set("cats", subtree());
    }
    EXPECT_EQ(pool.madeCount(), made);
    EXPECT_EQ(pool.freeCount(), free);
    EXPECT_EQ(t->toJson(), R"({"gold":"99","cats":[0,1,2,3]})");

    // Setting the value a key already holds keeps it.
    JsonData* cats = t->Get("cats");
    // Old and new value are the same node here. Releasing the old one before noticing that would
    // leave the key holding a node that is back in the pool.
    t->Set("cats", cats);
    EXPECT_EQ(t->Get("cats"), cats);
    EXPECT_EQ(cats->Count(), 4);
    EXPECT_EQ(pool.freeCount(), free);
}

TEST(JsonDataTest, LargeObjectsFindEveryKey) {
    Tree t;
    for (int i = 0; i < 200; ++i) t->Set(std::string("k").append(std::to_string(i)), i);
    // Overwrites a key in the middle of a large object: the lookup must find the existing entry,
    // so the count stays 200 and the order is unchanged.
    t->Set("k150", -1);
    EXPECT_EQ(t->Count(), 200);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(t->Get(std::string("k").append(std::to_string(i)))->toInt(), i == 150 ? -1 : i);
    EXPECT_EQ(t->Keys().front(), "k0");
    EXPECT_EQ(t->Keys().back(), "k199");
}

TEST(JsonDataTest, RemoveKeepsTheKeyWithANoneValue) {
    Tree t;
    t->Set("_id", 1);
    JsonPtr confNode = JsonData::Create();
    // Kept because the handle is moved away below. It lets the test check that Remove returns the
    // very same node, not a copy.
    JsonData* conf = confNode.get();
    conf->Set("ip", "127.0.0.1");
    t->Set("conf", std::move(confNode));
    t->Set("z", 2);
    JsonPtr taken = t->Remove("conf");
    // Remove hands ownership to the caller and leaves the key in place, so the count is still 3
    // and the member is written as null.
    ASSERT_EQ(taken.get(), conf);
    EXPECT_TRUE(t->Contains("conf"));
    EXPECT_EQ(t->Count(), 3);
    EXPECT_EQ(t->toJson(), R"({"_id":1,"conf":null,"z":2})");
    // Removing an unknown key gives a null handle and does not throw.
    EXPECT_EQ(t->Remove("absent"), nullptr);
    t.root.reset();
    // The detached subtree is still whole after its message is gone.
    EXPECT_EQ(taken->toJson(), R"({"ip":"127.0.0.1"})");
}

// Fractions are cut toward zero, so -12.7 gives -12. A Long read as Int keeps its low 32 bits, so
// 0x100000005 gives 5, while a double out of range stops at the type's maximum.
TEST(JsonDataTest, ConversionsAcrossKinds) {
    struct Case {
        JsonPtr node;
        int32_t asInt;
        int64_t asLong;
        double asDouble;
    };
    Case cases[] = {
        {JsonData::Create("12.7"), 12, 12, 12.7},
        {JsonData::Create("-12.7"), -12, -12, -12.7},
        {JsonData::Create(int32_t{-5}), -5, -5, -5.0},
        {JsonData::Create(int64_t{0x100000005LL}), 5, 0x100000005LL, 4294967301.0},
        {JsonData::Create(-3.99), -3, -3, -3.99},
        {JsonData::Create(1e300), INT32_MAX, INT64_MAX, 1e300},
        {JsonData::Create(true), 1, 1, 1.0},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.node->toInt(), c.asInt) << c.node->toJson();
        EXPECT_EQ(c.node->toLong(), c.asLong) << c.node->toJson();
        EXPECT_DOUBLE_EQ(c.node->toDouble(), c.asDouble) << c.node->toJson();
    }
    Tree big(JsonData::Create(int64_t{70000}));
    // Narrowing wraps around: 70000 - 65536 leaves 4464.
    EXPECT_EQ(big->toUInt16(), 70000 % 65536);
    // Truth is a test against zero on the value itself. Cutting 0.5 to an integer first would give
    // false.
    EXPECT_TRUE(Tree(JsonData::Create(0.5))->toBool());
    EXPECT_FALSE(Tree(JsonData::Create(int64_t{0}))->toBool());
    EXPECT_EQ(Tree(JsonData::Create(int64_t{-7}))->ToString(), "-7");
    // ToString writes booleans with a capital letter, unlike toJson, which writes false.
    EXPECT_EQ(Tree(JsonData::Create(false))->ToString(), "False");
}

TEST(JsonDataTest, ConversionFailureTexts) {
    Tree letters(JsonData::Create("abc"));
    Tree obj;
    // The kind must be set: a node left as None would convert like null and raise nothing.
    obj->setType(JsonType::Object);
    EXPECT_EQ(FailureText([&] { letters->toInt(); }),
              "Instance of JsonData doesn't hold a double string to Int32");
    EXPECT_EQ(FailureText([&] { letters->toLong(); }),
              "Instance of JsonData doesn't hold a double string to Int64");
    EXPECT_EQ(FailureText([&] { letters->toDouble(); }),
              "Instance of JsonData doesn't hold a double string");
    // Strings do not convert to a boolean, not even "1" or "true", although numeric strings do
    // convert to numbers.
    for (const char* text : {"abc", "1", "true"}) {
        Tree s(JsonData::Create(text));
        EXPECT_EQ(FailureText([&] { s->toBool(); }), "Instance of JsonData doesn't hold a Boolean");
    }
    EXPECT_EQ(FailureText([&] { obj->toInt(); }), "Instance of JsonData doesn't hold a int");
    EXPECT_EQ(FailureText([&] { obj->toLong(); }), "Instance of JsonData doesn't hold a long");
    EXPECT_EQ(FailureText([&] { obj->toDouble(); }), "Instance of JsonData doesn't hold a double");
    EXPECT_EQ(FailureText([&] { obj->toBool(); }), "Instance of JsonData doesn't hold a Boolean");
    EXPECT_EQ(FailureText([&] { obj->ToString(); }), "Instance of JsonData doesn't hold a string");
}

// The reader keeps a JSON null member as no node; a server may send one in any field.
TEST(JsonDataTest, ANullMemberConvertsLikeNull) {
    Tree t;
    t->Set("name", nullptr);
    t->Set("n", 5);
    // Indexing a null member yields a usable None node, so a caller can convert it without a null
    // check.
    JsonData& name = (*t.root)["name"];
    EXPECT_EQ(name.Type(), JsonType::None);
    EXPECT_EQ(name.ToString(), "");
    EXPECT_EQ(name.toInt(), 0);
    EXPECT_EQ(name.toLong(), 0);
    EXPECT_EQ(name.toDouble(), 0.0);
    EXPECT_FALSE(name.toBool());
    EXPECT_EQ(name.toUInt16(), 0u);
    // Still null to everything else: the text, a comparison, a second reading.
    EXPECT_EQ(t->toJson(), R"({"name":null,"n":5})");
    // A second lookup gives the same node, so a reference taken earlier still refers to the
    // member.
    EXPECT_EQ(&(*t.root)["name"], &name);
    EXPECT_EQ(Tree(JsonData::Create())->ToString(), "");
    // Writing through it builds the member in place.
    (*t.root)["name"].Set("first", "Tom");
    EXPECT_EQ(t->toJson(), R"({"name":{"first":"Tom"},"n":5})");
    // Indexing does not create members: a key that was not set still throws.
    EXPECT_THROW((*t.root)["absent"], JsonAccessError);
}

TEST(JsonDataTest, ToJsonWritesNoWhiteSpaceAndEscapes) {
    Tree t;
    t->Set("q\"k", "a\"b\\c\n\x01/");
    JsonPtr list = JsonData::Create();
    list->Add(int64_t{-9007199254740991LL});
    list->Add(0.1);
    list->Add(1e21);
    list->Add(false);
    // A None node given by handle is stored as an element and written as null, while a null
    // pointer adds nothing.
    list->Add(JsonData::Create());
    t->Set("list", std::move(list));
    t->Set("empty", JsonData::Create());
    // Without a kind this member would be written as null instead of [].
    t->Get("empty")->setType(JsonType::Array);
    EXPECT_EQ(t->toJson(),
              R"({"q\"k":"a\"b\\c\n\u0001/","list":[-9007199254740991,0.1,1e+21,false,null],)"
              R"("empty":[]})");
}

TEST(JsonDataTest, ReleaseReturnsEveryNodeToThePool) {
    auto& pool = JsonData::pool();
    Tree warm;
    // Fills the pool with 51 nodes so that the tree built below needs no new ones.
    for (int i = 0; i < 50; ++i) warm->Add(i);
    warm.root.reset();
    size_t made = pool.madeCount();
    size_t free = pool.freeCount();
    JsonPtr t = JsonData::Create();
    JsonPtr inner = JsonData::Create();
    inner->Set("a", 1);
    inner->Set("b", "x");
    t->Add(std::move(inner));
    t->Add(2.5);
    // Five nodes are in use: the outer array, the inner object, its two members and the 2.5.
    EXPECT_EQ(pool.freeCount(), free - 5);
    t.reset();
    EXPECT_EQ(pool.freeCount(), free);
    EXPECT_EQ(pool.madeCount(), made);
    JsonPtr again = JsonData::Create();
    // A node from the pool must come out as None, with no trace of the value it held before.
    EXPECT_EQ(again->Type(), JsonType::None);
    again.reset();
    // Releasing null is allowed and leaves the pool as it was.
    JsonData::Release(nullptr);
    EXPECT_EQ(pool.freeCount(), free);
}

}  // namespace

namespace {

TEST(JsonDataTest, HandleGivenToANodeOfTheWrongKindIsStillReleased) {
    auto& pool = JsonData::pool();
    Tree arr;
    arr->Add(1);
    Tree obj;
    obj->Set("a", 1);
    // Warm the pool so the nodes below are taken from it, not made.
    { JsonPtr a = JsonData::Create(), b = JsonData::Create(); }
    // Both handles above were alive at once, so at least two nodes are free here: one for value
    // and one for element.
    size_t free = pool.freeCount();
    size_t made = pool.madeCount();
    JsonPtr value = JsonData::Create("x");
    EXPECT_THROW(arr->Set("k", std::move(value)), JsonInvalidOperation);
    JsonPtr element = JsonData::Create(2);
    EXPECT_THROW(obj->Add(std::move(element)), JsonInvalidOperation);
    // The resets cover both outcomes of a failed call, whether it had taken the handle or left it
    // with the caller. Either way each node must go back exactly once.
    value.reset();
    element.reset();
    EXPECT_EQ(pool.freeCount(), free);
    EXPECT_EQ(pool.madeCount(), made);
    EXPECT_EQ(arr->Count(), 1);
    EXPECT_EQ(obj->Count(), 1);
}

}  // namespace
