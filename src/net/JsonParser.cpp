/*
 * Turns the lexer's tokens into a checked stream of JSON tokens, one per successful Read. m_expect
 * says what may come next and m_stack records whether each open container is an object or an
 * array; together they form the state machine that rejects misplaced tokens. Commas and colons are
 * consumed here and not reported. After a complete top-level value the state is back at its start,
 * so one input may hold several texts in a row, and a caller who wants exactly one has to call
 * Read again and get false.
 */
#include "src/net/JsonParser.h"

#include <charconv>

#include "src/net/JsonData.h"

void JsonParser::InvalidToken() const {
    throw engine::JsonError("Invalid token '" + std::string(m_lexer.TokenText()) +
                            "' in input string");
}

// Runs after a scalar or after a container has been popped. The pop has to come first, since an
// empty stack is what marks the end of a top-level text.
void JsonParser::AfterValue() {
    if (m_stack.empty()) {
        m_endOfJson = true;
        m_expect = Expect::Value;
    } else
        m_expect = Expect::CommaOrEnd;
}

// Picks the type by the text and then by size: 12 becomes Int, 2147483648 becomes Long, and 1e2
// becomes Double although it is whole. An attempt counts only if it ends exactly at e, because
// from_chars stops without an error at the first character it cannot use.
void JsonParser::TypeNumber(std::string_view text) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (text.find_first_of(".eE") != std::string_view::npos) {
        auto r = std::from_chars(b, e, m_double);
        if (r.ec == std::errc() && r.ptr == e) {
            m_token = JsonToken::Double;
            return;
        }
    }
    {
        auto r = std::from_chars(b, e, m_int);
        if (r.ec == std::errc() && r.ptr == e) {
            m_token = JsonToken::Int;
            return;
        }
    }
    {
        auto r = std::from_chars(b, e, m_long);
        if (r.ec == std::errc() && r.ptr == e) {
            m_token = JsonToken::Long;
            return;
        }
    }
    // 9223372036854775808, one past the Int64 maximum, gets here: it still fits 64 unsigned bits
    // and is refused with JsonInvalidCast.
    uint64_t u;
    auto r = std::from_chars(b, e, u);
    if (r.ec == std::errc() && r.ptr == e)
        throw JsonInvalidCast("Value was either too large or too small for an Int64");
    m_int = 0;
    m_token = JsonToken::Int;
}

bool JsonParser::Read() {
    if (m_endOfInput) return false;
    // Copied on each call, so a change to the public flags takes effect from the next token.
    m_lexer.AllowComments = AllowComments;
    m_lexer.AllowSingleQuotedStrings = AllowSingleQuotedStrings;
    for (;;) {
        LexToken t = m_lexer.NextToken();
        if (t == LexToken::End) {
            // Set before the check below, so once incomplete text has raised its error, further
            // calls just return false.
            m_endOfInput = true;
            m_token = JsonToken::None;
            if (!m_stack.empty() || m_expect != Expect::Value)
                throw engine::JsonError(Lexer::kIncomplete);
            return false;
        }
        // The next text of the same input starts afresh.
        m_endOfJson = false;
        switch (m_expect) {
            case Expect::Value:
            case Expect::ValueOrArrayEnd:
                switch (t) {
                    case LexToken::ObjectStart:
                        // Tested before the push: 512 open containers are allowed and the next one
                        // is refused. This also bounds the recursion in JsonExt::ReadValue.
                        if (m_stack.size() >= kMaxDepth)
                            throw engine::JsonError("Input nesting is too deep");
                        m_stack.push_back(true);
                        m_expect = Expect::NameOrObjectEnd;
                        m_token = JsonToken::ObjectStart;
                        return true;
                    case LexToken::ArrayStart:
                        if (m_stack.size() >= kMaxDepth)
                            throw engine::JsonError("Input nesting is too deep");
                        m_stack.push_back(false);
                        m_expect = Expect::ValueOrArrayEnd;
                        m_token = JsonToken::ArrayStart;
                        return true;
                    case LexToken::ArrayEnd:
                        // An array may end here only right after its opening bracket, so [] passes
                        // and [1,] is refused.
                        if (m_expect != Expect::ValueOrArrayEnd) InvalidToken();
                        m_stack.pop_back();
                        m_token = JsonToken::ArrayEnd;
                        AfterValue();
                        return true;
                    case LexToken::String:
                        m_token = JsonToken::String;
                        break;
                    case LexToken::Number:
                        TypeNumber(m_lexer.TokenText());
                        break;
                    case LexToken::True:
                        m_token = JsonToken::Boolean;
                        m_bool = true;
                        break;
                    case LexToken::False:
                        m_token = JsonToken::Boolean;
                        m_bool = false;
                        break;
                    case LexToken::Null:
                        m_token = JsonToken::Null;
                        break;
                    default:
                        InvalidToken();
                }
                AfterValue();
                return true;
            case Expect::NameOrObjectEnd:
            case Expect::Name:
                // The same rule for objects: {} passes, but a comma sets Expect::Name, so a
                // closing brace right after it is refused.
                if (t == LexToken::ObjectEnd && m_expect == Expect::NameOrObjectEnd) {
                    m_stack.pop_back();
                    m_token = JsonToken::ObjectEnd;
                    AfterValue();
                    return true;
                }
                if (t != LexToken::String) InvalidToken();
                m_token = JsonToken::PropertyName;
                {
                    // The name stays readable: the colon is a punctuation token with no text kept.
                    LexToken colon = m_lexer.NextToken();
                    if (colon == LexToken::End) throw engine::JsonError(Lexer::kIncomplete);
                    if (colon != LexToken::Colon) InvalidToken();
                }
                m_expect = Expect::Value;
                return true;
            case Expect::CommaOrEnd:
                if (t == LexToken::Comma) {
                    // The comma is not reported; the loop goes on to the next token, and a closing
                    // bracket or brace is no longer accepted there.
                    m_expect = m_stack.back() ? Expect::Name : Expect::Value;
                    continue;
                }
                // m_stack cannot be empty here, as AfterValue asks for CommaOrEnd only while a
                // container is open. The closing token has to match the innermost one, so [1} is
                // refused.
                if (t == LexToken::ObjectEnd && m_stack.back()) {
                    m_stack.pop_back();
                    m_token = JsonToken::ObjectEnd;
                    AfterValue();
                    return true;
                }
                if (t == LexToken::ArrayEnd && !m_stack.back()) {
                    m_stack.pop_back();
                    m_token = JsonToken::ArrayEnd;
                    AfterValue();
                    return true;
                }
                InvalidToken();
        }
    }
}
