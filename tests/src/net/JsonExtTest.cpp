// Tests of src/net/JsonExt.h and the parser under it (JsonParser.h, Lexer.h).
#include "src/net/JsonExt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Returns the failure text of a parse, or "<parsed>" when there is none. The text is passed as a
// std::string so that a zero byte inside it reaches the parser.
std::string ParseError(const std::string& text) {
    try {
        (void)JsonExt::Parse(text);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<parsed>";
}

// A fraction or an exponent makes a Double, even for a whole value such as 2e3. Other numbers are
// Int when they fit 32 bits and Long beyond that: -2147483648 is still Int, -2147483649 is Long.
// Digits past even the unsigned 64-bit range read as Int 0.
TEST(JsonExtTest, NumberTyping) {
    struct Case {
        const char* text;
        JsonType type;
        double value;
    } cases[] = {
        {"1.5", JsonType::Double, 1.5},
        {"3000000000", JsonType::Long, 3e9},
        {"7", JsonType::Int, 7},
        {"-2147483648", JsonType::Int, -2147483648.0},
        {"-2147483649", JsonType::Long, -2147483649.0},
        {"2e3", JsonType::Double, 2000},
        {"-0.25E-2", JsonType::Double, -0.0025},
        {"99999999999999999999999", JsonType::Int, 0},
    };
    for (const auto& c : cases) {
        JsonPtr d = JsonExt::Parse(c.text);
        ASSERT_NE(d, nullptr) << c.text;
        EXPECT_EQ(d->Type(), c.type) << c.text;
        EXPECT_DOUBLE_EQ(d->toDouble(), c.value) << c.text;
    }
    // This is 2^64 - 1, which fits 64 bits unsigned but not signed. It is refused, unlike the
    // longer number in the table.
    EXPECT_THROW(JsonExt::Parse("18446744073709551615"), JsonInvalidCast);
}

TEST(JsonExtTest, NullElementsAreSkippedAndNullMembersKept) {
    JsonPtr arr = JsonExt::Parse("[1, null, 2]");
    ASSERT_EQ(arr->Count(), 2);
    // The null takes up no index, so 2 moves from the third place to the second.
    EXPECT_EQ((*arr)[1].toInt(), 2);
    JsonPtr obj = JsonExt::Parse(R"({"a":null,"b":[],"c":{}})");
    EXPECT_EQ(obj->Count(), 3);
    EXPECT_TRUE(obj->Contains("a"));
    // A null member is present but has no node: Contains says true while Get returns a null
    // pointer, which callers must check before use.
    EXPECT_EQ(obj->Get("a"), nullptr);
    EXPECT_EQ(obj->toJson(), R"({"a":null,"b":[],"c":{}})");
    // A document that is just null gives a null handle and no exception, so a null result does not
    // mean failure.
    EXPECT_EQ(JsonExt::Parse("null"), nullptr);
}

TEST(JsonExtTest, CommentsAndSingleQuotedStrings) {
    JsonPtr d = JsonExt::Parse(
        "// stored reply\n{ 'ip' : '127.0.0.1', /* port follows */ \"port\": 7001,\n"
        "'say': 'it\\'s \"fine\"' // end\n}");
    // The quote style of the input is not kept: output uses double quotes, so the double quotes
    // inside the last string now need escapes while the apostrophe loses its own.
    EXPECT_EQ(d->toJson(), R"({"ip":"127.0.0.1","port":7001,"say":"it's \"fine\""})");
}

TEST(JsonExtTest, StringEscapesAndUnicode) {
    // The raw literal leaves the escapes for the parser to decode. The first string gives
    // characters of two, three and four UTF-8 bytes, the last one from a surrogate pair.
    JsonPtr d = JsonExt::Parse(R"(["\u00e9\u4e2d\ud83d\ude00", "\ud800x", "a\/b\t"])");
    EXPECT_EQ((*d)[0].ToString(), "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // A high surrogate without its partner becomes U+FFFD, and the x after it is kept.
    EXPECT_EQ((*d)[1].ToString(), "\xEF\xBF\xBDx");
    EXPECT_EQ((*d)[2].ToString(), "a/b\t");
}

TEST(JsonExtTest, ErrorTexts) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"a\":1,}", "Invalid token '}' in input string"},
        {"[1 2]", "Invalid token '2' in input string"},
        {"{\"a\" 1}", "Invalid token '1' in input string"},
        {"{1:2}", "Invalid token '1' in input string"},
        {"[1,]", "Invalid token ']' in input string"},
        {"]", "Invalid token ']' in input string"},
        {"{} {}", "Invalid token '{' in input string"},
        {"[tru]", "Invalid character ']' in input string"},
        {"[#]", "Invalid character '#' in input string"},
        // Characters that are not printable are shown escaped, so the text stays whole.
        {"\"a\x01\"", "Invalid character '\\x01' in input string"},
        {"[\t\x7f]", "Invalid character '\\x7F' in input string"},
        {"\"a\nb\"", "Invalid character '\\x0A' in input string"},
        {"[\xC3\xA9]", "Invalid character '\\xC3' in input string"},
        {"[01]", "Invalid token '1' in input string"},
        {"", "Input doesn't evaluate to proper JSON text"},
        {"{\"a\":[1,2", "Input doesn't evaluate to proper JSON text"},
        {"\"open", "Input doesn't evaluate to proper JSON text"},
        {"/* open", "Input doesn't evaluate to proper JSON text"},
    };
    // The texts tell two levels apart: a well-formed token in the wrong place is an invalid token,
    // while input that cannot form a token is an invalid character. So [01] reads 0 as a complete
    // number and then complains about the token 1, and [tru] fails on the bracket found where the
    // e belongs.
    for (const auto& c : cases) EXPECT_EQ(ParseError(c.text), c.error) << c.text;
    // The explicit length keeps the zero byte. Built from a plain C string, the text would end
    // after the bracket.
    EXPECT_EQ(ParseError(std::string("[\0]", 3)), "Invalid character '\\x00' in input string");
}

// Both extensions are on by default. The switches are set before the first Read, which is the call
// that reports the failure.
TEST(JsonExtTest, ExtensionsCanBeTurnedOff) {
    JsonParser strict("'a'");
    strict.AllowSingleQuotedStrings = false;
    EXPECT_THROW(strict.Read(), engine::JsonError);
    JsonParser noComments("// x\n1");
    noComments.AllowComments = false;
    EXPECT_THROW(noComments.Read(), engine::JsonError);
}

TEST(JsonExtTest, PullParserTokensInOrder) {
    JsonParser p(R"({"a":[1,3000000000,2.5,"s",true,null],"b":{}})");
    std::vector<JsonToken> tokens;
    while (p.Read()) tokens.push_back(p.Token());
    using T = JsonToken;
    // Commas and colons produce no tokens, a key is a PropertyName and not a String, and each
    // number already carries its kind. The parentheses around the vector keep the commas of its
    // list from splitting the macro's arguments.
    EXPECT_EQ(tokens,
              (std::vector<T>{T::ObjectStart, T::PropertyName, T::ArrayStart, T::Int, T::Long,
                              T::Double, T::String, T::Boolean, T::Null, T::ArrayEnd,
                              T::PropertyName, T::ObjectStart, T::ObjectEnd, T::ObjectEnd}));
    // Read returned false at the end of the input instead of throwing, and both end flags are then
    // set.
    EXPECT_TRUE(p.EndOfInput());
    EXPECT_TRUE(p.EndOfJson());
}

TEST(JsonExtTest, FailedParseGivesEveryNodeBack) {
    auto& pool = JsonData::pool();
    (void)JsonExt::Parse(R"({"a":[1,2,3,{"b":[4,5]}],"c":6})");
    // The complete text above made ten nodes and gave them back, so the pool can serve the cut
    // text below, which needs fewer.
    size_t free = pool.freeCount();
    size_t made = pool.madeCount();
    // The input ends where the value of "c" should start, when the nested containers are already
    // built. All of their nodes must return to the pool as the exception leaves the parser.
    EXPECT_THROW(JsonExt::Parse(R"({"a":[1,2,3,{"b":[4,5]}],"c":)"), engine::JsonError);
    EXPECT_EQ(pool.freeCount(), free);
    EXPECT_EQ(pool.madeCount(), made);
}

TEST(JsonExtTest, DeepNestingIsRefusedNotOverflowed) {
    // Deep enough to exhaust the stack of a parser that recurses without a limit, so the depth
    // must be refused with an ordinary error.
    std::string deep(100000, '[');
    EXPECT_EQ(ParseError(deep), "Input nesting is too deep");
    // The limit must still leave room for 200 levels.
    std::string ok(200, '[');
    ok += std::string(200, ']');
    EXPECT_EQ(ParseError(ok), "<parsed>");
}

// Every ASCII character, alone and between others, and text beyond the ASCII range up to
// U+10FFFF: the writer's escapes and the reader's must match exactly.
TEST(JsonExtTest, EveryCharacterSurvivesWriterAndReader) {
    std::vector<std::string> texts;
    std::string all;
    // Starts at zero on purpose: the strings are built by count, so the zero byte is part of the
    // text and has to survive too.
    for (int c = 0; c < 0x80; ++c) {
        texts.push_back(std::string(1, static_cast<char>(c)));
        texts.push_back(std::string("a").append(1, static_cast<char>(c)).append("z"));
        all += static_cast<char>(c);
    }
    texts.push_back(all);
    texts.push_back("\xC3\xA9 \xE4\xB8\xAD \xEF\xBF\xBF");  // U+00E9 U+4E2D U+FFFF
    texts.push_back(
        "\xF0\x90\x80\x80 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF");  // U+10000 U+1F600 U+10FFFF
    for (const std::string& text : texts) {
        JsonPtr node = JsonData::Create(text);
        const std::string written = node->toJson();
        // Declared outside the macro, which runs its statement in a scope of its own, so that the
        // checks below can still use it.
        JsonPtr back;
        ASSERT_NO_THROW(back = JsonExt::Parse(written)) << testing::PrintToString(written);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Type(), JsonType::String);
        EXPECT_EQ(back->stringValue(), text) << testing::PrintToString(written);
    }
    // Escaped forms of what lies past U+FFFF read as the same text, keys included.
    JsonPtr escaped = JsonExt::Parse(R"({"\ud83d\ude00":"\udbff\udfff\ud800\udc00"})");
    ASSERT_EQ(escaped->Keys(), (std::vector<std::string>{"\xF0\x9F\x98\x80"}));
    EXPECT_EQ((*escaped)["\xF0\x9F\x98\x80"].ToString(), "\xF4\x8F\xBF\xBF\xF0\x90\x80\x80");
}

// Bad input is replaced, not refused. A valid start that is cut short gives one U+FFFD for the
// whole piece, while in the overlong, surrogate and out-of-range forms each byte gives its own.
TEST(JsonExtTest, TextThatIsNotUtf8IsRepaired) {
    struct Case {
        const char* raw;
        const char* repaired;
    } cases[] = {
        {"\xFF", "\xEF\xBF\xBD"},
        {"a\xC3", "a\xEF\xBF\xBD"},                                                // cut short
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
        {"\xE4\xB8x\xC3\xA9", "\xEF\xBF\xBDx\xC3\xA9"},  // one U+FFFD for the cut sequence
    };
    for (const auto& c : cases) {
        // The closing quote directly follows the raw bytes, so a cut sequence such as \xC3 must
        // not swallow it as a missing continuation byte.
        JsonPtr d = JsonExt::Parse(std::string("[\"").append(c.raw).append("\"]"));
        EXPECT_EQ((*d)[0].stringValue(), c.repaired) << testing::PrintToString(c.raw);
    }
}

TEST(JsonExtTest, WrittenTextReadsBackEqual) {
    // The numbers include both ends of the 64-bit range, the smallest and the largest positive
    // double, and a whole double too large for 64 bits.
    const char* texts[] = {
        R"({"ip":"127.0.0.1","port":7001,"conf":{"a":[1,2.5,-300,"x\n"],"b":null},"ok":true})",
        R"([1e300,-0.1,123456789012,9223372036854775807,-9223372036854775808])",
        R"([1.2345678901234567e19, 5e-324, 1.7976931348623157e308])",
    };
    for (const char* text : texts) {
        JsonPtr a = JsonExt::Parse(text);
        std::string written = a->toJson();
        JsonPtr b = JsonExt::Parse(written);
        // Trees are compared, not texts, since spacing and number forms may differ from the input.
        // The written text goes into the message to show which step lost the value.
        EXPECT_TRUE(JsonData::deepEquals(a.get(), b.get())) << text << " -> " << written;
    }
}

// The wire's own number text, not the engine's (which keeps ".0" on whole numbers and refuses
// what is not finite): a message must always go out, and its reader only needs the value back.
TEST(JsonExtTest, DoublesGoAsTheirShortestTextAndNonFiniteOnesAsNull) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {2.0, "2"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {1e-4, "1e-04"},
        {3e10, "3e+10"},
        {-1e300, "-1e+300"},
        // Past the 64-bit range an integer text would not read back: it keeps a fraction.
        {9223372036854775808.0, "9223372036854775808.0"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        JsonPtr d = JsonData::Create(c.value);
        const std::string written = d->toJson();
        EXPECT_EQ(written, c.text) << c.value;
        // These values were written as null, so there is no number to read back.
        if (!std::isfinite(c.value)) continue;
        JsonPtr back = JsonExt::Parse(written);
        ASSERT_NE(back, nullptr) << written;
        EXPECT_EQ(back->toDouble(), c.value) << written;
    }
}

}  // namespace
