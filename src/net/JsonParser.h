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

    explicit JsonParser(std::string_view text) : lexer_(text) {}

    bool AllowComments = true;
    bool AllowSingleQuotedStrings = true;
    bool SkipNonMembers = true;

    bool Read();
    JsonToken Token() const { return token_; }
    bool EndOfInput() const { return endOfInput_; }
    bool EndOfJson() const { return endOfJson_; }

    // Value of the current token: the property name or text, the number, the bool.
    const std::string& stringValue() const { return lexer_.stringValue(); }
    int32_t intValue() const { return int_; }
    int64_t longValue() const { return long_; }
    double doubleValue() const { return double_; }
    bool boolValue() const { return bool_; }
    // Source text of the current token.
    std::string_view tokenText() const { return lexer_.tokenText(); }

private:
    enum class Expect { Value, ValueOrArrayEnd, NameOrObjectEnd, Name, CommaOrEnd };

    void typeNumber(std::string_view text);
    void afterValue();
    [[noreturn]] void invalidToken() const;

    Lexer lexer_;
    std::vector<bool> stack_;  // true: object, false: array
    Expect expect_ = Expect::Value;
    JsonToken token_ = JsonToken::None;
    bool endOfInput_ = false;
    bool endOfJson_ = false;
    int32_t int_ = 0;
    int64_t long_ = 0;
    double double_ = 0;
    bool bool_ = false;
};
