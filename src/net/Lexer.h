// Character reader of the JSON text parser: standard JSON tokens plus two tolerated extensions
// (comments and single-quoted strings), each switchable. Malformed text raises engine::JsonError,
// the one error type for bad JSON text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/json/JsonError.h"

enum class LexToken {
    End,
    ObjectStart,
    ObjectEnd,
    ArrayStart,
    ArrayEnd,
    Colon,
    Comma,
    String,
    Number,
    True,
    False,
    Null
};

class Lexer {
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    bool AllowComments = true;
    bool AllowSingleQuotedStrings = true;

    // Next token; End once only white space (and comments) remain.
    LexToken NextToken();
    bool EndOfInput() const { return m_pos >= m_text.size(); }

    // The decoded text of the last String token.
    const std::string& StringValue() const { return m_string; }
    // The source text of the last token (a number's digits, a literal, a punctuation mark).
    std::string_view TokenText() const { return m_token; }

    static std::string InvalidCharacter(char c);
    static const char* const kIncomplete;

private:
    void SkipSpaceAndComments();
    void ReadString(char quote);
    void ReadNumber();
    void ReadLiteral(std::string_view word);
    void AppendUtf8(uint32_t cp);
    uint32_t ReadHex4();

    std::string_view m_text;
    size_t m_pos = 0;
    std::string m_string;
    std::string_view m_token;
};
