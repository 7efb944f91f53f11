#include "src/net/Lexer.h"

#include "engine/core/Hex.h"
#include "engine/json/Utf8.h"

const char* const Lexer::kIncomplete = "Input doesn't evaluate to proper JSON text";

std::string Lexer::InvalidCharacter(char c) {
    // Shown escaped unless printable: a NUL would end the message, a newline split the log line.
    const auto b = static_cast<unsigned char>(c);
    std::string out = "Invalid character '";
    if (b >= 0x20 && b < 0x7F) {
        out += c;
    } else {
        out += "\\x";
        engine::appendHex(out, b, engine::HexCase::Upper);
    }
    out += "' in input string";
    return out;
}

namespace {
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

void Lexer::SkipSpaceAndComments() {
    while (m_pos < m_text.size()) {
        char c = m_text[m_pos];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++m_pos;
        } else if (c == '/' && AllowComments) {
            if (m_pos + 1 >= m_text.size()) throw engine::JsonError(kIncomplete);
            char n = m_text[m_pos + 1];
            if (n == '/') {
                m_pos += 2;
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
            } else if (n == '*') {
                size_t close = m_text.find("*/", m_pos + 2);
                if (close == std::string_view::npos) throw engine::JsonError(kIncomplete);
                m_pos = close + 2;
            } else {
                throw engine::JsonError(InvalidCharacter(n));
            }
        } else {
            return;
        }
    }
}

LexToken Lexer::NextToken() {
    SkipSpaceAndComments();
    if (m_pos >= m_text.size()) {
        m_token = {};
        return LexToken::End;
    }
    size_t start = m_pos;
    char c = m_text[m_pos];
    auto punct = [&](LexToken t) {
        ++m_pos;
        m_token = m_text.substr(start, 1);
        return t;
    };
    switch (c) {
        case '{':
            return punct(LexToken::ObjectStart);
        case '}':
            return punct(LexToken::ObjectEnd);
        case '[':
            return punct(LexToken::ArrayStart);
        case ']':
            return punct(LexToken::ArrayEnd);
        case ':':
            return punct(LexToken::Colon);
        case ',':
            return punct(LexToken::Comma);
        case '"':
            ReadString('"');
            break;
        case '\'':
            if (!AllowSingleQuotedStrings) throw engine::JsonError(InvalidCharacter(c));
            ReadString('\'');
            break;
        case 't':
            ReadLiteral("true");
            m_token = m_text.substr(start, 4);
            return LexToken::True;
        case 'f':
            ReadLiteral("false");
            m_token = m_text.substr(start, 5);
            return LexToken::False;
        case 'n':
            ReadLiteral("null");
            m_token = m_text.substr(start, 4);
            return LexToken::Null;
        default:
            if (c == '-' || IsDigit(c)) {
                ReadNumber();
                m_token = m_text.substr(start, m_pos - start);
                return LexToken::Number;
            }
            throw engine::JsonError(InvalidCharacter(c));
    }
    m_token = m_string;
    return LexToken::String;
}

void Lexer::ReadLiteral(std::string_view word) {
    for (char w : word) {
        if (m_pos >= m_text.size()) throw engine::JsonError(kIncomplete);
        if (m_text[m_pos] != w) throw engine::JsonError(InvalidCharacter(m_text[m_pos]));
        ++m_pos;
    }
}

void Lexer::ReadNumber() {
    auto need = [&]() {
        if (m_pos >= m_text.size()) throw engine::JsonError(kIncomplete);
        return m_text[m_pos];
    };
    auto digits = [&]() {
        char d = need();
        if (!IsDigit(d)) throw engine::JsonError(InvalidCharacter(d));
        while (m_pos < m_text.size() && IsDigit(m_text[m_pos])) ++m_pos;
    };
    if (m_text[m_pos] == '-') ++m_pos;
    if (need() == '0')
        ++m_pos;
    else
        digits();
    if (m_pos < m_text.size() && m_text[m_pos] == '.') {
        ++m_pos;
        digits();
    }
    if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
        ++m_pos;
        char s = need();
        if (s == '+' || s == '-') ++m_pos;
        digits();
    }
}

uint32_t Lexer::ReadHex4() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (m_pos >= m_text.size()) throw engine::JsonError(kIncomplete);
        const char h = m_text[m_pos++];
        const int digit = engine::hexDigit(h);
        if (digit < 0) throw engine::JsonError(InvalidCharacter(h));
        v = v << 4 | static_cast<uint32_t>(digit);
    }
    return v;
}

void Lexer::AppendUtf8(uint32_t cp) {
    if (cp < 0x80) {
        m_string.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        m_string.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        m_string.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        m_string.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        m_string.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        m_string.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        m_string.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        m_string.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        m_string.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        m_string.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void Lexer::ReadString(char quote) {
    m_string.clear();
    ++m_pos;
    for (;;) {
        if (m_pos >= m_text.size()) throw engine::JsonError(kIncomplete);
        char c = m_text[m_pos++];
        if (c == quote) {
            // Raw bytes are taken as they stand; text that is not UTF-8 must not reach a record.
            if (!engine::json::isValidUtf8(m_string)) m_string = engine::json::repairUtf8(m_string);
            return;
        }
        if (static_cast<unsigned char>(c) < 0x20) throw engine::JsonError(InvalidCharacter(c));
        if (c != '\\') {
            m_string.push_back(c);
            continue;
        }
        if (m_pos >= m_text.size()) throw engine::JsonError(kIncomplete);
        char e = m_text[m_pos++];
        switch (e) {
            case '"':
            case '\\':
            case '/':
                m_string.push_back(e);
                break;
            case '\'':
                if (quote != '\'') throw engine::JsonError(InvalidCharacter(e));
                m_string.push_back(e);
                break;
            case 'b':
                m_string.push_back('\b');
                break;
            case 'f':
                m_string.push_back('\f');
                break;
            case 'n':
                m_string.push_back('\n');
                break;
            case 'r':
                m_string.push_back('\r');
                break;
            case 't':
                m_string.push_back('\t');
                break;
            case 'u': {
                uint32_t cp = ReadHex4();
                if (cp >= 0xD800 && cp <= 0xDBFF && m_pos + 1 < m_text.size() &&
                    m_text[m_pos] == '\\' && m_text[m_pos + 1] == 'u') {
                    size_t save = m_pos;
                    m_pos += 2;
                    uint32_t low = ReadHex4();
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        m_pos = save;
                    }
                }
                // A lone surrogate has no UTF-8 form.
                if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
                AppendUtf8(cp);
                break;
            }
            default:
                throw engine::JsonError(InvalidCharacter(e));
        }
    }
}
