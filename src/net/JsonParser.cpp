/*
 * Turns the lexer's tokens into a checked stream of JSON tokens, one for each successful Read. A
 * small state machine drives it: expect_ says what may come next, and stack_ has one entry per
 * open container, true for an object and false for an array. A finished value goes through
 * afterValue, which picks the next state from the stack, and typeNumber decides the type of a
 * number.
 */
#include "src/net/JsonParser.h"

#include <charconv>

#include "src/net/JsonData.h"

void JsonParser::invalidToken() const {
    throw engine::JsonError("Invalid token '" + std::string(lexer_.tokenText()) +
                            "' in input string");
}

// Runs after a scalar is read or a container is popped, so stack_ already describes the parent.
// CommaOrEnd is set only while a container is open, which is why Read can use stack_.back() in
// that state without a check.
void JsonParser::afterValue() {
    if (stack_.empty()) {
        endOfJson_ = true;
        expect_ = Expect::Value;
    } else
        expect_ = Expect::CommaOrEnd;
}

// Text with a point or exponent is tried as a double first, other text as the narrower integer and
// then the wider: 1.0 is Double, 7 is Int, 3000000000 is Long. An attempt counts only if it uses
// up the whole text.
void JsonParser::typeNumber(std::string_view text) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (text.find_first_of(".eE") != std::string_view::npos) {
        auto r = std::from_chars(b, e, double_);
        if (r.ec == std::errc() && r.ptr == e) {
            token_ = JsonToken::Double;
            return;
        }
    }
    {
        auto r = std::from_chars(b, e, int_);
        if (r.ec == std::errc() && r.ptr == e) {
            token_ = JsonToken::Int;
            return;
        }
    }
    {
        auto r = std::from_chars(b, e, long_);
        if (r.ec == std::errc() && r.ptr == e) {
            token_ = JsonToken::Long;
            return;
        }
    }
    uint64_t u;
    auto r = std::from_chars(b, e, u);
    // Reached by whole numbers from 9223372036854775808 to 18446744073709551615, which fit only
    // the unsigned type.
    if (r.ec == std::errc() && r.ptr == e)
        throw JsonInvalidCast("Value was either too large or too small for an Int64");
    // A failed attempt can leave a partial result in int_, such as the 1 of 1e400, so it is set
    // again; such text is reported as Int 0.
    int_ = 0;
    token_ = JsonToken::Int;
}

bool JsonParser::Read() {
    if (endOfInput_) return false;
    lexer_.AllowComments = AllowComments;
    lexer_.AllowSingleQuotedStrings = AllowSingleQuotedStrings;
    for (;;) {
        LexToken t = lexer_.nextToken();
        if (t == LexToken::End) {
            endOfInput_ = true;
            token_ = JsonToken::None;
            // An end inside an open container is an error. endOfInput_ is already set, so a later
            // call just returns false.
            if (!stack_.empty() || expect_ != Expect::Value)
                throw engine::JsonError(Lexer::kIncomplete);
            return false;
        }
        // The next text of the same input starts afresh.
        endOfJson_ = false;
        switch (expect_) {
            case Expect::Value:
            case Expect::ValueOrArrayEnd:
                switch (t) {
                    case LexToken::ObjectStart:
                        // Checked before the push, so at most kMaxDepth containers are open; this
                        // also bounds the recursion in JsonExt::readValue.
                        if (stack_.size() >= kMaxDepth)
                            throw engine::JsonError("Input nesting is too deep");
                        stack_.push_back(true);
                        expect_ = Expect::NameOrObjectEnd;
                        token_ = JsonToken::ObjectStart;
                        return true;
                    case LexToken::ArrayStart:
                        if (stack_.size() >= kMaxDepth)
                            throw engine::JsonError("Input nesting is too deep");
                        stack_.push_back(false);
                        expect_ = Expect::ValueOrArrayEnd;
                        token_ = JsonToken::ArrayStart;
                        return true;
                    case LexToken::ArrayEnd:
                        // Accepted only straight after the opening bracket, as in [].
                        if (expect_ != Expect::ValueOrArrayEnd) invalidToken();
                        stack_.pop_back();
                        token_ = JsonToken::ArrayEnd;
                        afterValue();
                        return true;
                    case LexToken::String:
                        token_ = JsonToken::String;
                        break;
                    case LexToken::Number:
                        typeNumber(lexer_.tokenText());
                        break;
                    case LexToken::True:
                        token_ = JsonToken::Boolean;
                        bool_ = true;
                        break;
                    case LexToken::False:
                        token_ = JsonToken::Boolean;
                        bool_ = false;
                        break;
                    case LexToken::Null:
                        token_ = JsonToken::Null;
                        break;
                    default:
                        invalidToken();
                }
                afterValue();
                return true;
            case Expect::NameOrObjectEnd:
            case Expect::Name:
                if (t == LexToken::ObjectEnd && expect_ == Expect::NameOrObjectEnd) {
                    stack_.pop_back();
                    token_ = JsonToken::ObjectEnd;
                    afterValue();
                    return true;
                }
                if (t != LexToken::String) invalidToken();
                token_ = JsonToken::PropertyName;
                {
                    // The name stays readable: the colon is a punctuation token with no text kept.
                    LexToken colon = lexer_.nextToken();
                    if (colon == LexToken::End) throw engine::JsonError(Lexer::kIncomplete);
                    if (colon != LexToken::Colon) invalidToken();
                }
                expect_ = Expect::Value;
                return true;
            case Expect::CommaOrEnd:
                if (t == LexToken::Comma) {
                    // Neither state accepts a closing token, so [1,] is refused. The comma itself
                    // is not reported; the loop reads on.
                    expect_ = stack_.back() ? Expect::Name : Expect::Value;
                    continue;
                }
                // The closing token has to match the innermost container, so [1} falls through to
                // invalidToken.
                if (t == LexToken::ObjectEnd && stack_.back()) {
                    stack_.pop_back();
                    token_ = JsonToken::ObjectEnd;
                    afterValue();
                    return true;
                }
                if (t == LexToken::ArrayEnd && !stack_.back()) {
                    stack_.pop_back();
                    token_ = JsonToken::ArrayEnd;
                    afterValue();
                    return true;
                }
                invalidToken();
        }
    }
}
