/*
 * Splits JSON text into tokens, with one position, pos_, shared by all the readers. nextToken()
 * skips white space and comments, picks a reader by the first character and leaves the token's
 * text in token_. Strings are decoded into string_, while numbers are only checked for form and
 * left to the caller to convert. A text that ends inside a token raises kIncomplete; a character
 * that cannot stand where it is raises the message of invalidCharacter().
 */
#include "src/net/Lexer.h"

#include "engine/core/Hex.h"
#include "engine/json/Utf8.h"

const char* const Lexer::kIncomplete = "Input doesn't evaluate to proper JSON text";

std::string Lexer::invalidCharacter(char c) {
    // Shown escaped unless printable: a NUL would end the message, a newline split the log line.
    const auto b = static_cast<unsigned char>(c);
    std::string out = "Invalid character '";
    // DEL and the bytes from 0x80 up are escaped too: one byte of a multi-byte UTF-8 character
    // would not be valid text by itself.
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
// A plain comparison also takes negative chars, which std::isdigit must not be given.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

// Loops because spaces and comments may alternate. With comments switched off the slash is left in
// place, and nextToken() rejects it.
void Lexer::skipSpaceAndComments() {
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++pos_;
        } else if (c == '/' && AllowComments) {
            if (pos_ + 1 >= text_.size()) throw engine::JsonError(kIncomplete);
            char n = text_[pos_ + 1];
            if (n == '/') {
                // Stops at the newline, which the next round skips as space; the end of the text
                // closes the comment as well.
                pos_ += 2;
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (n == '*') {
                size_t close = text_.find("*/", pos_ + 2);
                if (close == std::string_view::npos) throw engine::JsonError(kIncomplete);
                pos_ = close + 2;
            } else {
                throw engine::JsonError(invalidCharacter(n));
            }
        } else {
            return;
        }
    }
}

LexToken Lexer::nextToken() {
    skipSpaceAndComments();
    if (pos_ >= text_.size()) {
        token_ = {};
        return LexToken::End;
    }
    size_t start = pos_;
    char c = text_[pos_];
    // The lambda steps over the one-character token and views it in the source text.
    auto punct = [&](LexToken t) {
        ++pos_;
        token_ = text_.substr(start, 1);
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
            if (!AllowSingleQuotedStrings) throw engine::JsonError(invalidCharacter(c));
            ReadString('\'');
            break;
        case 't':
            // What follows the word is not looked at: "truex" gives True here, and the next call
            // fails on the x.
            readLiteral("true");
            token_ = text_.substr(start, 4);
            return LexToken::True;
        case 'f':
            readLiteral("false");
            token_ = text_.substr(start, 5);
            return LexToken::False;
        case 'n':
            readLiteral("null");
            token_ = text_.substr(start, 4);
            return LexToken::Null;
        default:
            if (c == '-' || IsDigit(c)) {
                readNumber();
                token_ = text_.substr(start, pos_ - start);
                return LexToken::Number;
            }
            throw engine::JsonError(invalidCharacter(c));
    }
    // Unlike the other tokens, a string is viewed in its decoded form, without quotes. The view
    // points into string_, so it holds only until the next string is read.
    token_ = string_;
    return LexToken::String;
}

// Starts again at the first letter, which the switch has already matched. "tru" at the end of the
// text is incomplete, while "trux" reports the x.
void Lexer::readLiteral(std::string_view word) {
    for (char w : word) {
        if (pos_ >= text_.size()) throw engine::JsonError(kIncomplete);
        if (text_[pos_] != w) throw engine::JsonError(invalidCharacter(text_[pos_]));
        ++pos_;
    }
}

// Moves pos_ over the longest number that starts here and converts nothing. "-0.5e+3" is taken
// whole; "1e" is incomplete because an exponent needs a digit.
void Lexer::readNumber() {
    auto need = [&]() {
        if (pos_ >= text_.size()) throw engine::JsonError(kIncomplete);
        return text_[pos_];
    };
    auto digits = [&]() {
        char d = need();
        if (!IsDigit(d)) throw engine::JsonError(invalidCharacter(d));
        while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    };
    if (text_[pos_] == '-') ++pos_;
    // A leading zero stands alone: "01" ends after the 0, and the 1 starts another token.
    if (need() == '0')
        ++pos_;
    else
        digits();
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        digits();
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        char s = need();
        if (s == '+' || s == '-') ++pos_;
        digits();
    }
}

// Expects pos_ just behind the 'u' and takes exactly four digits, most significant first: "00e9"
// gives 0xE9.
uint32_t Lexer::readHex4() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos_ >= text_.size()) throw engine::JsonError(kIncomplete);
        const char h = text_[pos_++];
        const int digit = engine::hexDigit(h);
        if (digit < 0) throw engine::JsonError(invalidCharacter(h));
        v = v << 4 | static_cast<uint32_t>(digit);
    }
    return v;
}

// Appends one code point as one to four bytes: 0xE9 becomes 0xC0 | 3 and 0x80 | 0x29, that is C3
// A9. The caller must have replaced surrogates already, since they are not checked here.
void Lexer::appendUtf8(uint32_t cp) {
    if (cp < 0x80) {
        string_.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        string_.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        string_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        string_.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        string_.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        string_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        string_.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        string_.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        string_.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        string_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Expects pos_ on the opening quote and leaves it behind the closing one. The other kind of quote
// is ordinary text inside.
void Lexer::ReadString(char quote) {
    string_.clear();
    ++pos_;
    for (;;) {
        if (pos_ >= text_.size()) throw engine::JsonError(kIncomplete);
        char c = text_[pos_++];
        if (c == quote) {
            // Raw bytes are taken as they stand; text that is not UTF-8 must not reach a record.
            if (!engine::json::isValidUtf8(string_)) string_ = engine::json::repairUtf8(string_);
            return;
        }
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and
        // non-ASCII text would be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20) throw engine::JsonError(invalidCharacter(c));
        if (c != '\\') {
            string_.push_back(c);
            continue;
        }
        if (pos_ >= text_.size()) throw engine::JsonError(kIncomplete);
        char e = text_[pos_++];
        switch (e) {
            case '"':
            case '\\':
            case '/':
                string_.push_back(e);
                break;
            case '\'':
                // This escape goes with the single-quote extension, so a double-quoted string
                // refuses it.
                if (quote != '\'') throw engine::JsonError(invalidCharacter(e));
                string_.push_back(e);
                break;
            case 'b':
                string_.push_back('\b');
                break;
            case 'f':
                string_.push_back('\f');
                break;
            case 'n':
                string_.push_back('\n');
                break;
            case 'r':
                string_.push_back('\r');
                break;
            case 't':
                string_.push_back('\t');
                break;
            case 'u': {
                uint32_t cp = readHex4();
                if (cp >= 0xD800 && cp <= 0xDBFF && pos_ + 1 < text_.size() &&
                    text_[pos_] == '\\' && text_[pos_ + 1] == 'u') {
                    size_t save = pos_;
                    pos_ += 2;
                    uint32_t low = readHex4();
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200
                        // = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        pos_ = save;
                    }
                }
                // A lone surrogate has no UTF-8 form.
                if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
                appendUtf8(cp);
                break;
            }
            default:
                throw engine::JsonError(invalidCharacter(e));
        }
    }
}
