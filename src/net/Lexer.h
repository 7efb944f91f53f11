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
    explicit Lexer(std::string_view text) : text_(text) {}

    bool AllowComments = true;
    bool AllowSingleQuotedStrings = true;

    // Next token; End once only white space (and comments) remain.
    LexToken nextToken();
    bool EndOfInput() const { return pos_ >= text_.size(); }

    // The decoded text of the last String token.
    const std::string& stringValue() const { return string_; }
    // The source text of the last token (a number's digits, a literal, a punctuation mark).
    std::string_view tokenText() const { return token_; }

    static std::string invalidCharacter(char c);
    static const char* const kIncomplete;

private:
    void skipSpaceAndComments();
    void ReadString(char quote);
    void readNumber();
    void readLiteral(std::string_view word);
    void appendUtf8(uint32_t cp);
    uint32_t readHex4();

    std::string_view text_;
    size_t pos_ = 0;
    std::string string_;
    std::string_view token_;
};
