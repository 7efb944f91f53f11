// Pull parser over JSON text: Read() advances one token at a time, Token and the value
// accessors describe it. Numbers are typed Double / Int / Long by their text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/net/Lexer.h"

enum class JsonToken : int32_t {
    None = 0,
    ObjectStart = 1,
    PropertyName = 2,
    ObjectEnd = 3,
    ArrayStart = 4,
    ArrayEnd = 5,
    Int = 6,
    Long = 7,
    Double = 8,
    String = 9,
    Boolean = 10,
    Null = 11,
};

class JsonParser {
public:
    // Deeper documents are refused rather than risking the stack on hostile text.
    static constexpr int kMaxDepth = 512;

    explicit JsonParser(std::string_view text) : m_lexer(text) {}

    bool AllowComments = true;
    bool AllowSingleQuotedStrings = true;
    bool SkipNonMembers = true;

    bool Read();
    JsonToken Token() const { return m_token; }
    bool EndOfInput() const { return m_endOfInput; }
    bool EndOfJson() const { return m_endOfJson; }

    // Value of the current token: the property name or text, the number, the bool.
    const std::string& StringValue() const { return m_lexer.StringValue(); }
    int32_t IntValue() const { return m_int; }
    int64_t LongValue() const { return m_long; }
    double DoubleValue() const { return m_double; }
    bool BoolValue() const { return m_bool; }
    // Source text of the current token.
    std::string_view TokenText() const { return m_lexer.TokenText(); }

private:
    enum class Expect { Value, ValueOrArrayEnd, NameOrObjectEnd, Name, CommaOrEnd };

    void TypeNumber(std::string_view text);
    void AfterValue();
    [[noreturn]] void InvalidToken() const;

    Lexer m_lexer;
    std::vector<bool> m_stack;  // true: object, false: array
    Expect m_expect = Expect::Value;
    JsonToken m_token = JsonToken::None;
    bool m_endOfInput = false;
    bool m_endOfJson = false;
    int32_t m_int = 0;
    int64_t m_long = 0;
    double m_double = 0;
    bool m_bool = false;
};
