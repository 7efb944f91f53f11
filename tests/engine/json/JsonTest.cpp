// Tests engine/json/Json.h and Utf8.h: parsing, compact writing, integers of any length and
// the decoding and repair of text that is not UTF-8.
#include "engine/json/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/json/Utf8.h"

namespace engine::json {
namespace {

TEST(JsonTest, IntegersOfAnyLengthSurviveParseAndDump) {
    const char* cases[] = {
        "123456789012345678901234567890", "-98765432109876543210987654321",
        "18446744073709551616",  // one past uint64
        "18446744073709551615",           "9223372036854775807",
        "-9223372036854775808",           "0",
    };
    for (const char* digits : cases) {
        // Built without spaces and with the number both as a member and as an array item, so that
        // dump() can be compared with the input character by character.
        std::string text = std::string("{\"gold\":") + digits + ",\"list\":[" + digits + "]}";
        Document doc = parse(text);
        EXPECT_TRUE(isInteger(doc["gold"])) << digits;
        // Compared as text, because the longer cases fit no built-in integer and a detour through
        // double would lose digits.
        EXPECT_EQ(integerText(doc["gold"]), digits);
        EXPECT_EQ(integerText(doc["list"][0]), digits);
        EXPECT_EQ(dump(doc), text);
        EXPECT_EQ(kindName(doc["gold"]), "number");
    }
}

TEST(JsonTest, FractionsAndExponentsStayDoubles) {
    Document doc = parse(R"([1.5,1e3,-0.25,2.0])");
    for (const auto& item : doc) {
        EXPECT_TRUE(item.is_number_float());
        EXPECT_FALSE(integerText(item).has_value());
    }
    // 1e3 comes back as 1000.0: the notation may change, but the fraction part stays, so the
    // number is read as a double again next time.
    EXPECT_EQ(dump(doc), "[1.5,1000.0,-0.25,2.0]");
}

TEST(JsonTest, RawIntegerNormalisesAndRejectsOtherText) {
    // Text that fits a built-in integer becomes an ordinary number, equal to one made from an int;
    // leading zeros and the sign of zero are dropped.
    EXPECT_EQ(rawInteger("007"), Document(7));
    EXPECT_EQ(rawInteger("-0"), Document(0));
    EXPECT_EQ(rawInteger("18446744073709551615"), Document(UINT64_MAX));
    // Too long for 64 bits, so the digits themselves are kept, yet the leading zeros still go.
    EXPECT_EQ(integerText(rawInteger("000123456789012345678901234567890")),
              "123456789012345678901234567890");
    EXPECT_TRUE(isRawInteger(rawInteger("-123456789012345678901234567890")));
    // Accepted text is an optional minus followed by digits and nothing else. A space, a plus
    // sign, a fraction or an exponent is refused, and so is a minus with no digit after it.
    for (const char* bad : {"", "-", "1.5", "12a", " 12", "+5", "1e5", "--1"}) {
        EXPECT_THROW(rawInteger(bad), JsonError) << '"' << bad << '"';
    }
}

TEST(JsonTest, DumpIsCompactAndKeepsInsertionOrder) {
    Document doc = Document::object();
    doc["zeta"] = 1;
    doc["alpha"] = Document::array({true, nullptr, "t\"x\n"});
    doc["mid"] = Document::object();
    // "zeta" stays ahead of "alpha": members come out in the order they were added, not sorted.
    EXPECT_EQ(dump(doc), R"({"zeta":1,"alpha":[true,null,"t\"x\n"],"mid":{}})");
    EXPECT_EQ(dump(parse(dump(doc))), dump(doc));
}

TEST(JsonTest, BadTextIsRefusedWithAClearError) {
    // One level deeper than allowed. The brackets are balanced, so depth is the only reason to
    // refuse it; the same text with exactly kMaxDepth levels is accepted at the end of this test.
    std::string deep(kMaxDepth + 1, '[');
    deep += std::string(kMaxDepth + 1, ']');
    // The strings with a NUL give their length explicitly, since a string built from a plain
    // literal would stop at the NUL. The long one is 10 + 1 + 12 = 23 bytes.
    const std::string cases[] = {"", "{", R"({"a":})", "[1,]", "{} x", "tru", R"({"a" 1})", deep,
                                 // A NUL ends the input for the lexer; nothing may hide behind it.
                                 std::string("{\"gold\":1}\0{\"gold\":999}", 23),
                                 std::string("[1]\0", 4), std::string("\0", 1)};
    for (const auto& text : cases) {
        try {
            parse(text);
            ADD_FAILURE() << "accepted: " << text.substr(0, 20);
        } catch (const JsonError& e) {
            // Callers see one prefix for every kind of bad text, and the parsing library's own
            // "[json.exception" tag must not show through.
            EXPECT_TRUE(std::string(e.what()).starts_with("invalid JSON: ")) << e.what();
            EXPECT_EQ(std::string(e.what()).find("[json.exception"), std::string::npos);
        }
    }
    std::string fine(kMaxDepth, '[');
    fine += std::string(kMaxDepth, ']');
    EXPECT_NO_THROW(parse(fine));
}

TEST(JsonTest, StringsAreEscapedLikeTheLibraryDoes) {
    std::string controls;
    // Covers every control character from 1 to 31; NUL has a case of its own because it needs an
    // explicit length.
    for (char c = 1; c < 0x20; ++c) controls += c;
    const std::string cases[] = {
        "",
        controls,
        std::string("nul\0inside", 10),
        "quote \" backslash \\ slash / del \x7f",
        "\xc2\xa9 \xe5\x96\xb5 \xf0\x9f\x90\x88 \xef\xbf\xbf \xf4\x8f\xbf\xbf",
    };
    for (const auto& text : cases) {
        // The library's own dump serves as the reference, so any difference in escaping shows up
        // here. The next line adds that the escaped text reads back as the same string.
        EXPECT_EQ(dump(Document(text)), Document(text).dump()) << text;
        EXPECT_EQ(parse(dump(Document(text))), Document(text));
    }
    // Each entry breaks UTF-8 somewhere: stray or missing continuation bytes, overlong forms, a
    // surrogate, values past the last code point. The writer, the library and the validity check
    // must all agree in refusing them.
    const char* invalid[] = {"\x80",
                             "\xc0\x80",
                             "\xc1\xbf",
                             "\xe0\x80\x80",
                             "\xed\xa0\x80",
                             "\xf0\x80\x80\x80",
                             "\xf4\x90\x80\x80",
                             "\xf5\x80\x80\x80",
                             "\xe5\x96",
                             "ok\xe5"};
    for (const char* text : invalid) {
        EXPECT_THROW(dump(Document(std::string(text))), JsonError) << text;
        EXPECT_THROW(Document(std::string(text)).dump(), nlohmann::json::exception) << text;
        EXPECT_FALSE(isValidUtf8(text)) << text;
        // The prefix is exactly eight bytes long, so the bad byte lies just beyond the first eight
        // and is missed if checking stops after a word of plain ASCII.
        EXPECT_FALSE(isValidUtf8(std::string("eight ok") + text)) << text;  // past a word
        EXPECT_TRUE(isValidUtf8(repairUtf8(text))) << text;
    }
    // Repair must be the identity on valid text, control characters and NUL included.
    for (const auto& text : cases) {
        EXPECT_TRUE(isValidUtf8(text));
        EXPECT_EQ(repairUtf8(text), text);
    }
}

TEST(JsonTest, RepairGivesOneReplacementPerIllFormedPart) {
    // U+FFFD, the replacement character, in UTF-8.
    const std::string r = "\xef\xbf\xbd";
    const std::pair<std::string, std::string> cases[] = {
        {"\x80", r},
        {"a\xe5\x96", "a" + r},  // cut short: one for the whole prefix
        {"\xe5\x96z\xe5\x96\xb5", r + "z\xe5\x96\xb5"},
        {"\xc0\x80", r + r},                                    // never a lead byte
        {"\xed\xa0\x80", r + r + r},                            // a surrogate
        {"\xf4\x90\x80\x80", r + r + r + r},                    // past U+10FFFF
        {"\xf0\x9f\x90", r},                                    // cut short
        {"abcdefgh\xffijklmnop", "abcdefgh" + r + "ijklmnop"},  // past the ASCII fast path
    };
    // A sequence that began properly and was cut short counts as one part, so two bytes can give
    // one replacement. Where the second byte can't follow the first, no sequence ever began and
    // each byte is replaced by itself, which is why the surrogate gives three.
    for (const auto& [in, out] : cases) EXPECT_EQ(repairUtf8(in), out) << in;
}

TEST(JsonTest, LengthCountsCharactersAndEachStrayByteOnce) {
    // Stray bytes count singly here: "a" and a character cut short after two bytes make 3, whereas
    // the repaired text has only 2 characters. Code that needs the drawn length must therefore
    // measure the repaired text.
    const std::pair<std::string, size_t> cases[] = {{"", 0},          {"cat", 3},
                                                    {"名字喵", 3},    {"\xf0\x9f\x90\xb1!", 2},
                                                    {"a\xe5\x96", 3}, {"\xff\xfe", 2}};
    for (const auto& [in, n] : cases) EXPECT_EQ(engine::json::utf8Length(in), n) << in;
}

// Text is drawn through this decoder: it must show as many replacement characters as the
// repaired text holds, so a caret counted with utf8Length lands where the glyphs are.
TEST(JsonTest, DecodingReplacesEachIllFormedPartOnceAsRepairDoes) {
    // Some inputs are written as two adjacent literals, because an "a" directly after a hex escape
    // would be read as another hex digit.
    struct Case {
        std::string in;
        std::vector<char32_t> want;
    } cases[] = {
        {"aZ", {U'a', U'Z'}},
        {"\xe7\x8c\xab", {0x732B}},
        {"\xf0\x9f\x90\xb1", {0x1F431}},
        {"\xc3\xa9", {0xE9}},
        {"\xff"
         "a",
         {0xFFFD, U'a'}},
        {"\xe7\x8c", {0xFFFD}},                      // cut short: one for the whole prefix
        {"\xc0\x80", {0xFFFD, 0xFFFD}},              // overlong: never a lead byte
        {"\xed\xa0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // surrogate
        {"\xe7"
         "a",
         {0xFFFD, U'a'}},  // lead byte without its tail
    };
    for (const Case& c : cases) {
        std::vector<char32_t> got;
        // nextCodePoint takes the index by reference and moves it past what it read. It has to
        // advance by at least one byte even on bad input, or the loop below would not end.
        size_t i = 0;
        while (i < c.in.size()) got.push_back(nextCodePoint(c.in, i));
        EXPECT_EQ(got, c.want) << c.in;
        // The length is taken after repair on purpose: a character cut short after two bytes
        // decodes to one replacement, but utf8Length on the raw bytes would give 2.
        EXPECT_EQ(got.size(), utf8Length(repairUtf8(c.in))) << c.in;
    }
}

TEST(JsonTest, SalvagingDumpWritesTheNearestThingAndSaysWhat) {
    Document doc = Document::object();
    doc["name"] = std::string("\xff ok");
    doc["n"] = std::nan("");
    doc["list"] = Document::array({INFINITY, std::string("\xe5\x96")});
    doc["bin"] = Document::binary({1, 2, 3});
    doc["fine"] = rawInteger("123456789012345678901234567890");
    std::vector<std::string> problems;
    // Bad text is repaired in place, while a number that is not finite and a binary value both
    // become null. The long integer is valid and passes through digit for digit.
    EXPECT_EQ(dumpSalvaging(doc, problems),
              "{\"name\":\"\xef\xbf\xbd ok\",\"n\":null,\"list\":[null,\"\xef\xbf\xbd\"],"
              "\"bin\":null,\"fine\":123456789012345678901234567890}");
    // Five values are at fault but only three messages come out: each kind is reported once, in
    // the order it was first met.
    EXPECT_EQ(problems,
              (std::vector<std::string>{"a text that is not valid UTF-8 was repaired with U+FFFD",
                                        "cannot write a number that is not finite",
                                        "cannot write a binary value as JSON"}));
    problems.clear();
    doc = parse(R"({"a":[1,2.5,"x\u00e9"],"b":null})");
    // With nothing to salvage the output equals that of the strict dump(), and no problem is
    // noted.
    EXPECT_EQ(dumpSalvaging(doc, problems), dump(doc));
    EXPECT_TRUE(problems.empty());
}

TEST(JsonTest, DumpRefusesWhatJsonCannotHold) {
    EXPECT_THROW(dump(Document(std::nan(""))), JsonError);
    EXPECT_THROW(dump(Document(INFINITY)), JsonError);
    // The bad text is the second item of an array, so the refusal must also come from nested
    // values, not just from the top one.
    EXPECT_THROW(dump(Document::array({"ok", std::string("\xff\xfe")})), JsonError);
    EXPECT_THROW(dump(Document::binary({1, 2, 3})), JsonError);
}

TEST(JsonTest, AByteOrderMarkBeforeTheTextIsSkipped) {
    EXPECT_EQ(parse("\xEF\xBB\xBF{\"JsonUtility\":[]}")["JsonUtility"], Document::array());
    // Only the complete three-byte mark is skipped; its first two bytes alone are invalid text
    // like any other.
    EXPECT_THROW(parse("\xEF\xBB{}"), JsonError);
}

TEST(JsonTest, DuplicateKeysKeepTheLastValue) {
    Document doc = parse(R"({"a":1,"b":2,"a":3})");
    // The repeated "a" replaces the earlier value and adds no second member, so a and b make two.
    EXPECT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc["a"], 3);
}

}  // namespace
}  // namespace engine::json
