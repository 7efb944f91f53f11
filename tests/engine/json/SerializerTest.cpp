// Tests engine/json/Serializer.h: described structs to JSON text and back.
//
// Sections: fixture types, round trips and hooks, reading rules, errors and their paths, salvaging.
#include "engine/json/Serializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

// ---- fixture types ------------------------------------------------------------------------------

namespace fixture {

using engine::json::Document;

// The defaulted comparison is needed here too: the one in catData also compares its Tid base, and
// would be deleted if Tid had none.
struct Tid {
    int32_t ID = 0;
    bool operator==(const Tid&) const = default;
};
ENGINE_JSON_FIELDS(Tid, ID)

enum class BoxType { Shop = 0, Free = 1, Airdrop = 2 };

// Holds the scalar kinds under test: text, bool, float, double, an enum, signed integers of 16, 32
// and 64 bits and an unsigned one of 32.
struct catData : Tid {
    int32_t Lv = 0;
    std::string PriceGold;
    float PriceGoldGowthFactor = 0;
    int64_t ProduceGoldPreSecond = 0;
    bool Flag = false;
    BoxType Box = BoxType::Shop;
    int16_t Type = 0;
    uint32_t Count = 0;
    double Rate = 0;
    bool operator==(const catData&) const = default;
};
// The order of this list is the order of the keys in the text, after those of Tid, and each key is
// the member's name. Renaming or moving a member here changes the JSON, so the expected texts
// below have to follow.
ENGINE_JSON_FIELDS_DERIVED(catData, Tid, Lv, PriceGold, PriceGoldGowthFactor, ProduceGoldPreSecond,
                           Flag, Box, Type, Count, Rate)

struct CatAllData {
    int32_t Lv = 0;
    int64_t Guid = 0;
    bool IsBox = false;
    // An empty Cell is written as null and comes back empty; a filled one is written as the bare
    // number, as in "Cell":3.
    std::optional<int32_t> Cell;
    bool operator==(const CatAllData&) const = default;
};
ENGINE_JSON_FIELDS(CatAllData, Lv, Guid, IsBox, Cell)

// A colour kept as "#rrggbb": a type-level hook through argument-dependent lookup.
struct Colour {
    int rgb = 0;
    bool operator==(const Colour&) const = default;
};
inline void toJson(Document& out, const Colour& c) {
    // Eight bytes hold '#', six hex digits and the closing zero, so rgb must stay within 0 to
    // 0xffffff. Smaller values are padded: 0xff gives "#0000ff".
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", c.rgb);
    out = buf;
}
inline void fromJson(const Document& in, Colour& c) {
    // The kind is tested first because get_ref needs a value that really is a string. Seven
    // characters are '#' and six digits, so "red" already fails on its length.
    if (!in.is_string() || in.get_ref<const std::string&>().size() != 7 ||
        in.get_ref<const std::string&>()[0] != '#') {
        // The hook names only what it wanted. The reader puts the field and type in front, giving
        // "field 'Theme' of PlayerData: expected colour text, got string".
        throw engine::json::FieldError::expected("colour text", in);
    }
    // Drops the '#' and reads the rest in base 16, so "#12ab9f" becomes 0x12ab9f.
    c.rgb = std::stoi(in.get_ref<const std::string&>().substr(1), nullptr, 16);
}

struct Vec2 {
    float x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
};

// Covers the containers and hooks: lists of structs and of integers, maps with text and integer
// keys, two hooked types, a raw Document and a computed value. It is described further down, after
// the Codec for Vec2, because a specialization has to be declared before anything uses it.
struct PlayerData {
    std::string Name;
    // Kept as decimal text so that the amount may have more digits than int64_t can hold, while
    // the JSON still shows a plain number.
    std::string CurGoldString = "0";
    int32_t Lv = 0;
    std::vector<CatAllData> CatAllDataList;
    std::vector<int64_t> AirdropCatIdList;
    std::map<std::string, int32_t> Counters;
    // JSON keys are text, so the integer keys are written as "-1" and "10" and parsed back on
    // reading. A key such as "abc" is an error.
    std::map<int32_t, std::string> ByLevel;
    // std::vector<bool> hands out proxies instead of bool references, so its elements cannot be
    // filled in place like those of other vectors.
    std::vector<bool> Flags;
    Colour Theme;
    Vec2 Spot;
    Document Extra;

    // Widened before the multiplication, so even the largest Lv, 2147483647, gives 21474836470
    // without overflow.
    int64_t Profit() const { return static_cast<int64_t>(Lv) * 10; }
    bool operator==(const PlayerData&) const = default;
};

}  // namespace fixture

// A type-level hook through a Codec specialization (for types whose namespace we don't own).
template <>
struct engine::json::Codec<fixture::Vec2> {
    static constexpr bool custom = true;
    static void write(Document& out, const fixture::Vec2& v) {
        // Each part goes through writeValue, so a nan in x or y is refused here just as it is in a
        // plain float field.
        out = Document::array({writeValue(v.x), writeValue(v.y)});
    }
    static void read(const Document& in, fixture::Vec2& v) {
        // The size is checked before the elements are touched, so [1] is refused as a whole
        // instead of reading a missing y.
        if (!in.is_array() || in.size() != 2) throw FieldError::expected("[x,y]", in);
        readValue(in[0], v.x);
        readValue(in[1], v.y);
    }
};

namespace fixture {

// CurGold is given by hand because its key differs from the member's name and its value is text in
// memory but a number in JSON. Profit comes last in the list and so ends the written object, which
// the hook test relies on.
ENGINE_JSON_DESCRIBE(
    PlayerData, ENGINE_JSON_MEMBER(PlayerData, Name),
    engine::json::custom(
        "CurGold", [](const PlayerData& p) { return engine::json::rawInteger(p.CurGoldString); },
        [](const Document& in, PlayerData& p) {
            // Yields the digits as text whatever their number, so nothing passes through a 64-bit
            // integer or a double. It is empty for other kinds of value, so the quoted "12" is
            // refused although it looks like a number.
            auto text = engine::json::integerText(in);
            if (!text) throw engine::json::FieldError::expected("integer", in);
            p.CurGoldString = *text;
        }),
    ENGINE_JSON_MEMBER(PlayerData, Lv), ENGINE_JSON_MEMBER(PlayerData, CatAllDataList),
    ENGINE_JSON_MEMBER(PlayerData, AirdropCatIdList), ENGINE_JSON_MEMBER(PlayerData, Counters),
    ENGINE_JSON_MEMBER(PlayerData, ByLevel), ENGINE_JSON_MEMBER(PlayerData, Flags),
    ENGINE_JSON_MEMBER(PlayerData, Theme), ENGINE_JSON_MEMBER(PlayerData, Spot),
    ENGINE_JSON_MEMBER(PlayerData, Extra),
    engine::json::computed("Profit", [](const PlayerData& p) { return p.Profit(); }))

class Sealed {
public:
    // Reading starts from a default-built object and fills in its fields, so the type needs this
    // constructor.
    Sealed() = default;
    Sealed(int a, std::string b) : a_(a), b_(std::move(b)) {}
    bool operator==(const Sealed&) const = default;

private:
    int a_ = 0;
    std::string b_;
    // Placed inside the class so that it can reach the private members. The keys keep the trailing
    // underscore: "a_" and "b_".
    ENGINE_JSON_FIELDS_INTRUSIVE(Sealed, a_, b_)
};

}  // namespace fixture

namespace engine::json {
namespace {

using fixture::BoxType;
using fixture::catData;
using fixture::PlayerData;

catData sampleCat() {
    catData c;
    c.ID = 3;
    c.Lv = 3;
    c.PriceGold = "1500";
    // Widened to double this is about 1.10000002384, yet the expected text is 1.1, so a float has
    // to be written with the digits a float needs.
    c.PriceGoldGowthFactor = 1.1f;
    // Above 2147483647, so a writer or reader that narrows to 32 bits would be noticed. Count
    // below does the same for signed 32-bit handling.
    c.ProduceGoldPreSecond = 9'000'000'000;
    c.Flag = true;
    c.Box = BoxType::Airdrop;
    c.Type = -2;
    c.Count = 4'000'000'000u;
    c.Rate = 0.125;
    return c;
}

PlayerData samplePlayer() {
    PlayerData p;
    // The three escaped bytes are one character in UTF-8, so text outside ASCII takes part in the
    // round trip.
    p.Name = "Mao \xe5\x96\xb5";
    // 39 digits, far beyond int64_t and beyond what a double keeps exactly.
    p.CurGoldString = "-123456789012345678901234567890123456789";
    p.Lv = 12;
    p.CatAllDataList = {{5, 77, false, 3}, {1, -9, true, std::nullopt}};
    // Both ends of the range. A detour through double, with its 53 bits of precision, would change
    // INT64_MAX.
    p.AirdropCatIdList = {INT64_MIN, 0, INT64_MAX};
    p.Counters = {{"merge", 4}, {"ad", 0}};
    p.ByLevel = {{-1, "neg"}, {10, "ten"}};
    p.Flags = {true, false, true};
    p.Theme = {0x12ab9f};
    p.Spot = {0.5f, -2.25f};
    p.Extra = parse(R"({"any":[1,"two",{"three":3}]})");
    return p;
}

// ---- round trips and hooks ----------------------------------------------------------------------

TEST(SerializerTest, WritesEveryFieldInOrderBaseFirstWithoutWhiteSpace) {
    EXPECT_EQ(serialize(sampleCat()),
              R"({"ID":3,"Lv":3,"PriceGold":"1500","PriceGoldGowthFactor":1.1,)"
              R"("ProduceGoldPreSecond":9000000000,"Flag":true,"Box":2,"Type":-2,)"
              R"("Count":4000000000,"Rate":0.125})");
    // Default values are written too, not left out. Zero shows as 0.0 for float and double but as
    // 0 for integers.
    EXPECT_EQ(serialize(catData{}),
              R"({"ID":0,"Lv":0,"PriceGold":"","PriceGoldGowthFactor":0.0,)"
              R"("ProduceGoldPreSecond":0,"Flag":false,"Box":0,"Type":0,"Count":0,"Rate":0.0})");
}

TEST(SerializerTest, EveryKindOfFieldRoundTrips) {
    PlayerData p = samplePlayer();
    std::string text = serialize(p);
    EXPECT_EQ(deserialize<PlayerData>(text), p) << text;
    EXPECT_EQ(deserialize<catData>(serialize(sampleCat())), sampleCat());
    // The expected vector stands in its own parentheses because the preprocessor would otherwise
    // split the macro's arguments at the comma inside the braces.
    EXPECT_EQ(deserialize<std::vector<catData>>(serialize(std::vector{sampleCat(), catData{}})),
              (std::vector{sampleCat(), catData{}}));

    fixture::Sealed sealed(7, "inside");
    EXPECT_EQ(serialize(sealed), R"({"a_":7,"b_":"inside"})");
    EXPECT_EQ(deserialize<fixture::Sealed>(serialize(sealed)), sealed);
}

TEST(SerializerTest, HooksShapeTheirFields) {
    std::string text = serialize(samplePlayer());
    // The missing quotes around the digits are the point: the text member has to come out as a
    // bare number.
    EXPECT_NE(text.find(R"("CurGold":-123456789012345678901234567890123456789,)"),
              std::string::npos);
    EXPECT_NE(text.find(R"("Theme":"#12ab9f")"), std::string::npos);
    EXPECT_NE(text.find(R"("Spot":[0.5,-2.25])"), std::string::npos);
    EXPECT_NE(text.find(R"("ByLevel":{"-1":"neg","10":"ten"})"), std::string::npos);
    EXPECT_NE(text.find(R"("CatAllDataList":[{"Lv":5,"Guid":77,"IsBox":false,"Cell":3},)"
                        R"({"Lv":1,"Guid":-9,"IsBox":true,"Cell":null}])"),
              std::string::npos);
    // Computed values are written but never read back.
    EXPECT_TRUE(text.ends_with(R"("Profit":120})")) << text;
    // The 99999 is ignored, and Profit() works out 2 * 10 from the Lv that was read.
    PlayerData back = deserialize<PlayerData>(R"({"Lv":2,"Profit":99999})");
    EXPECT_EQ(back.Profit(), 20);
}

// ---- reading rules ------------------------------------------------------------------------------

TEST(SerializerTest, MissingKeysKeepValuesUnknownKeysAndNullsAreIgnored) {
    // Only Lv and Rate take effect. PriceGold is null and keeps its empty text, Extra is no field
    // of catData, and the integer 1 is accepted for a double.
    catData c = deserialize<catData>(
        R"({"Unknown":{"deep":[1,2,{"x":null}]},"Lv":4,"PriceGold":null,"Rate":1,"Extra":"x"})");
    catData expected;
    expected.Lv = 4;
    expected.Rate = 1.0;
    EXPECT_EQ(c, expected);

    // Reading into an existing record only replaces what the text holds.
    catData existing = sampleCat();
    fromDocument(parse(R"({"Lv":9,"Box":1})"), existing);
    catData changed = sampleCat();
    changed.Lv = 9;
    changed.Box = BoxType::Free;
    EXPECT_EQ(existing, changed);

    EXPECT_EQ(deserialize<PlayerData>("{}"), PlayerData{});
}

TEST(SerializerTest, NumbersConvertOnlyWithoutLoss) {
    // 2.0 is accepted because it is whole; 1.5 is refused in the error cases below.
    EXPECT_EQ(deserialize<catData>(R"({"Lv":2.0})").Lv, 2);
    EXPECT_EQ(deserialize<catData>(R"({"Count":4294967295})").Count, 4294967295u);
    // The lowest int64_t has no positive counterpart, so a reader that parsed the digits first and
    // negated them afterwards would overflow.
    EXPECT_EQ(deserialize<catData>(R"({"ProduceGoldPreSecond":-9223372036854775808})")
                  .ProduceGoldPreSecond,
              INT64_MIN);
    EXPECT_DOUBLE_EQ(deserialize<catData>(R"({"Rate":7})").Rate, 7.0);
    // Too large for any 64-bit integer, but a double field takes it as the nearest double.
    EXPECT_DOUBLE_EQ(deserialize<catData>(R"({"Rate":100000000000000000000000})").Rate, 1e23);
    EXPECT_FLOAT_EQ(deserialize<catData>(R"({"PriceGoldGowthFactor":3})").PriceGoldGowthFactor,
                    3.0f);
}

// ---- errors and their paths ---------------------------------------------------------------------

TEST(SerializerTest, WrongKindsNameTheFieldAndWhatWasExpected) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Messages are compared whole, so their wording is part of what is tested. The range cases lie
    // outside the field's type: 1e19 is above the int64_t limit of about 9.22e18, and 1e39 above
    // the float limit of about 3.4e38. The last case fails before any field is reached, so it
    // names only the type.
    const Case cases[] = {
        {R"({"PriceGold":12})", "field 'PriceGold' of catData: expected string, got number"},
        {R"({"ID":"3"})", "field 'ID' of catData: expected integer, got string"},
        {R"({"Lv":1.5})", "field 'Lv' of catData: expected integer, got 1.5"},
        {R"({"Lv":true})", "field 'Lv' of catData: expected integer, got boolean"},
        {R"({"Lv":3000000000})",
         "field 'Lv' of catData: expected integer from -2147483648 to 2147483647, got 3000000000"},
        {R"({"Type":70000})",
         "field 'Type' of catData: expected integer from -32768 to 32767, got 70000"},
        {R"({"Count":-1})",
         "field 'Count' of catData: expected integer from 0 to 4294967295, got -1"},
        {R"({"ProduceGoldPreSecond":123456789012345678901234567890})",
         "field 'ProduceGoldPreSecond' of catData: expected integer from -9223372036854775808 to "
         "9223372036854775807, got 123456789012345678901234567890"},
        {R"({"ProduceGoldPreSecond":1e19})",
         "field 'ProduceGoldPreSecond' of catData: expected integer from -9223372036854775808 to "
         "9223372036854775807, got 1e+19"},
        {R"({"Flag":1})", "field 'Flag' of catData: expected boolean, got number"},
        {R"({"Box":"Free"})", "field 'Box' of catData: expected integer, got string"},
        {R"({"Rate":"0.5"})", "field 'Rate' of catData: expected number, got string"},
        {R"({"PriceGoldGowthFactor":1e39})",
         "field 'PriceGoldGowthFactor' of catData: expected number in float range, got 1e+39"},
        {R"([1])", "catData: expected object, got array"},
    };
    for (const auto& c : cases) {
        try {
            deserialize<catData>(c.text);
            // Reached only if the bad text was accepted. It records the failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const JsonError& e) {
            EXPECT_STREQ(e.what(), c.error) << c.text;
        }
    }
}

TEST(SerializerTest, ErrorsInsideNestedValuesGiveTheirPath) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The path appears only when the fault lies deeper than the field itself, with zero-based
    // indexes for lists and the key for maps. The type named is the innermost described one, so a
    // bad Lv is reported for CatAllData. A null is ignored as a field's value but refused as a
    // list element. Hooked types add no index: the bad y in Spot is reported for Spot alone.
    const Case cases[] = {
        {R"({"CatAllDataList":[{},{"Lv":"x"}]})",
         "field 'Lv' of CatAllData at 'CatAllDataList[1].Lv': expected integer, got string"},
        {R"({"CatAllDataList":{}})",
         "field 'CatAllDataList' of PlayerData: expected array, got object"},
        {R"({"CatAllDataList":[7]})",
         "field 'CatAllDataList' of PlayerData at 'CatAllDataList[0]': expected object, got "
         "number"},
        {R"({"CatAllDataList":[null]})",
         "field 'CatAllDataList' of PlayerData at 'CatAllDataList[0]': expected object, got null"},
        {R"({"Counters":{"merge":"many"}})",
         "field 'Counters' of PlayerData at 'Counters[merge]': expected integer, got string"},
        {R"({"ByLevel":{"abc":"x"}})",
         "field 'ByLevel' of PlayerData at 'ByLevel[abc]': expected integer key, got 'abc'"},
        {R"({"Flags":[true,0]})",
         "field 'Flags' of PlayerData at 'Flags[1]': expected boolean, got number"},
        {R"({"CurGold":"12"})", "field 'CurGold' of PlayerData: expected integer, got string"},
        {R"({"Theme":"red"})", "field 'Theme' of PlayerData: expected colour text, got string"},
        {R"({"Spot":[1]})", "field 'Spot' of PlayerData: expected [x,y], got array"},
        {R"({"Spot":[1,"2"]})", "field 'Spot' of PlayerData: expected number, got string"},
    };
    for (const auto& c : cases) {
        try {
            deserialize<PlayerData>(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const JsonError& e) {
            EXPECT_STREQ(e.what(), c.error) << c.text;
        }
    }
    try {
        // With a list at the top there is no outer field, so the path starts at the index.
        deserialize<std::vector<catData>>(R"([{},{"Lv":[]}])");
        ADD_FAILURE();
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(), "field 'Lv' of catData at '[1].Lv': expected integer, got array");
    }
}

TEST(SerializerTest, UnwritableValuesFailInsteadOfWritingNull) {
    catData c;
    c.Rate = std::nan("");
    try {
        serialize(c);
        ADD_FAILURE();
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(), "field 'Rate' of catData: cannot write nan as a JSON number");
    }
    PlayerData p;
    p.CurGoldString = "12 cats";
    try {
        serialize(p);
        ADD_FAILURE();
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(), "field 'CurGold' of PlayerData: not a decimal integer: '12 cats'");
    }
    // Text that breaks off is reported with the same exception type as a wrong value, so callers
    // need one handler.
    EXPECT_THROW(deserialize<catData>(R"({"Lv":)"), JsonError);
}

// ---- salvaging ----------------------------------------------------------------------------------

// What a store uses: one field that cannot be written must not cost the rest of the record.
TEST(SerializerTest, SalvagingLeavesOutOrRepairsOnlyTheFieldsThatCannotBeWritten) {
    PlayerData p = samplePlayer();
    p.Name = "Mao \xff";          // not UTF-8
    p.CurGoldString = "12 cats";  // the hook refuses it
    p.CatAllDataList[1].Cell = 4;
    p.Spot = {std::nanf(""), 1.0f};  // inside a hooked type
    p.Counters["broken \xc3"] = 1;   // a key that is not UTF-8
    std::vector<std::string> problems;
    const std::string text = serializeSalvaging(p, problems);

    // Reading the result back strictly also proves that the salvaged text is valid JSON.
    PlayerData back = deserialize<PlayerData>(text);
    // The bytes ef bf bd are U+FFFD in UTF-8, put in place of the single bad byte; the rest of the
    // name stays.
    EXPECT_EQ(back.Name, "Mao \xef\xbf\xbd");
    EXPECT_EQ(back.CurGoldString, "0");  // left out: the fresh value
    // The field is left out as a whole, so the good y of 1.0 is gone as well and both parts are
    // back at 0.
    EXPECT_EQ(back.Spot, fixture::Vec2{});
    EXPECT_EQ(back.Counters.count("broken \xef\xbf\xbd"), 1u);
    EXPECT_EQ(back.Lv, p.Lv);
    EXPECT_EQ(back.CatAllDataList, p.CatAllDataList);
    EXPECT_EQ(back.Extra, p.Extra);
    // Both Name and the key in Counters were repaired, yet the repair is noted once, after the
    // fields that were left out.
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  "field 'CurGold' of PlayerData left out: not a decimal integer: '12 cats'",
                  "field 'Spot' of PlayerData left out: cannot write nan as a JSON number",
                  "a text that is not valid UTF-8 was repaired with U+FFFD"}));

    // A record that can be written comes out as serialize() writes it, with nothing noted, and
    // the strict writer is strict again afterwards.
    problems.clear();
    EXPECT_EQ(serializeSalvaging(samplePlayer(), problems), serialize(samplePlayer()));
    EXPECT_TRUE(problems.empty());
    EXPECT_THROW(serialize(p), JsonError);
}

}  // namespace
}  // namespace engine::json
