// Sections: document builder, text writer, parse and dump, integers and kinds.

#include "engine/json/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Hex.h"
#include "engine/json/Utf8.h"

namespace engine::json {

// ---- document builder ---------------------------------------------------------------------------

namespace {

// Accepts an optional minus followed by digits alone. "", "-", "+5", "1.0" and "1e3" fail, while
// leading zeros pass, so "007" counts and rawInteger strips it.
bool isIntegerLiteral(std::string_view s) {
    size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
    }
    return true;
}

// The digits travel as the bytes of a binary node, and the subtype is what tells them from
// ordinary binary data. Takes the text as it is, so the caller must have checked and normalised
// it.
Document makeRaw(std::string_view digits) {
    return Document::binary(std::vector<std::uint8_t>(digits.begin(), digits.end()),
                            kRawIntegerSubtype);
}

// Builds the document like nlohmann's own DOM parser, except that integer literals the lexer
// could only read as a double are kept with their exact digits (in the ordered document; the
// plain one, for readers that only take numbers as numbers, keeps nlohmann's double).
template <class Document>
class DomBuilder {
public:
    using number_integer_t = typename Document::number_integer_t;
    using number_unsigned_t = typename Document::number_unsigned_t;
    using number_float_t = typename Document::number_float_t;
    using string_t = typename Document::string_t;
    using binary_t = typename Document::binary_t;

    Document root;
    std::string error;

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(number_integer_t v) { return put(v); }
    bool number_unsigned(number_unsigned_t v) { return put(v); }
    // nlohmann's lexer also lands here when an integer fits no 64-bit type. 18446744073709551616
    // (2^64) arrives as a rounded double, but `text` still has its 20 digits, which rawInteger
    // keeps. "1e3" is not an integer literal and stays a double.
    bool number_float(number_float_t v, const string_t& text) {
        if constexpr (std::is_same_v<Document, engine::json::Document>) {
            if (isIntegerLiteral(text)) return put(rawInteger(text));
        }
        return put(v);
    }
    bool string(string_t& v) { return put(std::move(v)); }
    bool binary(binary_t& v) { return put(Document::binary(std::move(v))); }

    bool start_object(std::size_t) { return open(Document::object()); }
    // The key is only remembered here; place() uses it when the value arrives. One field is enough
    // for nested objects, because a container gets its slot in the parent on opening, before its
    // own keys overwrite key_.
    bool key(string_t& k) {
        key_ = std::move(k);
        return true;
    }
    bool end_object() {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return open(Document::array()); }
    bool end_array() {
        stack_.pop_back();
        return true;
    }

    // Returning false makes sax_parse give up and return false, and parseAs then throws with the
    // text kept in `error`.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        std::string_view what = ex.what();
        // Drop nlohmann's "[json.exception.parse_error.101] " tag; the rest says where and why.
        if (auto close = what.find("] ");
            what.starts_with("[json.exception") && close != std::string_view::npos) {
            what.remove_prefix(close + 2);
        }
        error = std::string(what);
        return false;
    }

private:
    // Puts a value at the root, at the end of the open array, or under key_ in the open object,
    // and returns where it now lives. A repeated key reuses its slot, so the last value wins:
    // {"a":1,"a":2} gives a = 2.
    template <typename V>
    Document* place(V&& v) {
        if (stack_.empty()) {
            root = Document(std::forward<V>(v));
            return &root;
        }
        Document& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(Document(std::forward<V>(v)));
            return &top.back();
        }
        Document& slot = top[key_];
        slot = Document(std::forward<V>(v));
        return &slot;
    }
    template <typename V>
    bool put(V&& v) {
        place(std::forward<V>(v));
        return true;
    }
    bool open(Document&& container) {
        // Tested before the push, so exactly kMaxDepth containers may be open at once and one more
        // fails. This also bounds the recursion of Writer::value for parsed documents.
        if (static_cast<int>(stack_.size()) >= kMaxDepth) {
            error = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
            return false;
        }
        stack_.push_back(place(std::move(container)));
        return true;
    }

    // Path from the root to the innermost open container. The pointers stay valid because values
    // are added only to the last one: a parent's storage cannot grow until its open child has been
    // popped.
    std::vector<Document*> stack_;
    std::string key_;
};

// ---- text writer --------------------------------------------------------------------------------

// Writes compact text. Strict, it refuses what JSON cannot hold; salvaging (problems set), it
// writes the nearest thing it can instead and notes what it changed: U+FFFD for ill-formed
// text, null for a number that is not finite or a foreign binary node.
struct Writer {
    std::string& out;
    std::vector<std::string>* problems = nullptr;

    // Writing null in place of the value keeps the text around it well formed: when salvaging, an
    // array of 1, NaN, 2 comes out as [1,null,2].
    void refuse(const char* problem) {
        if (!problems) throw JsonError(problem);
        note(problem);
        out += "null";
    }
    // Needs a non-null `problems`. Each distinct message is listed once, however many values cause
    // it.
    void note(std::string problem) {
        if (std::find(problems->begin(), problems->end(), problem) == problems->end())
            problems->push_back(std::move(problem));
    }
    void string(std::string_view s) {
        if (problems && !isValidUtf8(s)) {
            note("a text that is not valid UTF-8 was repaired with U+FFFD");
            escaped(repairUtf8(s));
            return;
        }
        escaped(s);
    }
    void escaped(std::string_view s);
    // Record ids have 19 digits: written in place, not through a temporary text.
    template <class Int>
    void number(Int v) {
        // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so to_chars
        // cannot run out of room and its error code needs no test.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        out.append(digits, end);
    }
    void value(const Document& doc);
};

// The strict mode's UTF-8 check happens here, since appendQuoted does none. Text repaired by
// string() passes through it as well.
void Writer::escaped(std::string_view s) {
    if (!isValidUtf8(s)) throw JsonError("string is not valid UTF-8");
    appendQuoted(out, s);
}

void Writer::value(const Document& doc) {
    switch (doc.type()) {
        case Document::value_t::null:
            out += "null";
            return;
        case Document::value_t::boolean:
            out += doc.get<bool>() ? "true" : "false";
            return;
        case Document::value_t::number_integer:
            number(doc.get<std::int64_t>());
            return;
        case Document::value_t::number_unsigned:
            number(doc.get<std::uint64_t>());
            return;
        case Document::value_t::number_float: {
            double v = doc.get<double>();
            // Must come before dump(), which would silently write null for NaN or infinity. For
            // finite values dump() keeps the decimal point, so 1.0 does not turn into an integer
            // when read back.
            if (!std::isfinite(v)) {
                refuse("cannot write a number that is not finite");
                return;
            }
            out += doc.dump();
            return;
        }
        case Document::value_t::string:
            string(doc.get_ref<const std::string&>());
            return;
        case Document::value_t::binary: {
            if (!isRawInteger(doc)) {
                refuse("cannot write a binary value as JSON");
                return;
            }
            // The stored digits go out bare, without quotes, so an integer too large for 64 bits
            // is written as a JSON number with no digit lost.
            const auto& bytes = doc.get_binary();
            out.append(bytes.begin(), bytes.end());
            return;
        }
        case Document::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : doc) {
                if (!first) out += ',';
                first = false;
                value(item);
            }
            out += ']';
            return;
        }
        case Document::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : doc.items()) {
                if (!first) out += ',';
                first = false;
                string(key);
                out += ':';
                value(item);
            }
            out += '}';
            return;
        }
        case Document::value_t::discarded:
            refuse("cannot write a discarded value");
            return;
    }
}

}  // namespace

void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    // Unescaped stretches are copied whole. For a, newline, b: at i = 1 the run "a" is copied,
    // `clean` becomes 2 and \n is written; the append after the loop adds "b".
    size_t clean = 0;  // start of the run not yet copied
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a signed char would make UTF-8 bytes from 0x80 up negative, and they
        // would be taken for control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.substr(clean, i - clean));
        clean = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                appendHex(out, c);
        }
    }
    out.append(text.substr(clean));
    out += '"';
}

// ---- parse and dump -----------------------------------------------------------------------------

namespace {
template <class Doc>
Doc parseAs(std::string_view text) {
    // The lexer takes a NUL for the end of the input, which would hide whatever follows it.
    if (size_t nul = text.find('\0'); nul != std::string_view::npos) {
        throw JsonError("invalid JSON: a NUL byte at offset " + std::to_string(nul));
    }
    DomBuilder<Doc> builder;
    // Runs in strict mode, so anything but whitespace after the first value is an error too.
    bool ok = Doc::sax_parse(text.begin(), text.end(), &builder);
    if (!ok) {
        throw JsonError("invalid JSON: " +
                        (builder.error.empty() ? std::string("unreadable text") : builder.error));
    }
    return std::move(builder.root);
}
}  // namespace

Document parse(std::string_view text) {
    return parseAs<Document>(text);
}

nlohmann::json parsePlain(std::string_view text) {
    return parseAs<nlohmann::json>(text);
}

namespace {
// The same records are written again and again (a store every second): a text starts with room
// for the longest one written so far (up to a limit), so it grows in one allocation instead of a
// dozen.
constexpr size_t kMaxReserve = 64 * 1024;
thread_local size_t tLongestText = 0;
std::string reservedText() {
    std::string out;
    out.reserve(tLongestText);
    return out;
}
void noteLength(const std::string& out) {
    // The mark only rises, up to the limit: after a 200 KB text, the thread's next one starts with
    // 64 KB reserved and grows from there.
    tLongestText = std::min(kMaxReserve, std::max(tLongestText, out.size()));
}
}  // namespace

std::string dump(const Document& doc) {
    std::string out = reservedText();
    Writer{out}.value(doc);
    noteLength(out);
    return out;
}

std::string dumpSalvaging(const Document& doc, std::vector<std::string>& problems) {
    std::string out = reservedText();
    Writer{out, &problems}.value(doc);
    noteLength(out);
    return out;
}

// ---- integers and kinds -------------------------------------------------------------------------

Document rawInteger(std::string_view text) {
    // Picks the narrowest form that holds the value exactly: int64, then uint64, then raw digits.
    // 9223372036854775807 is an int64, 9223372036854775808 a uint64, and 18446744073709551616
    // stays raw.
    if (!isIntegerLiteral(text)) {
        throw JsonError("not a decimal integer: '" + std::string(text.substr(0, 64)) + "'");
    }
    bool negative = text[0] == '-';
    std::string_view digits = text.substr(negative ? 1 : 0);
    while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
    // Catches "-0" and "-000" as well, so zero has a single form without a sign.
    if (digits == "0") return Document(std::int64_t{0});

    std::string normal = negative ? "-" + std::string(digits) : std::string(digits);
    std::int64_t i = 0;
    auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), i);
    if (ec == std::errc() && end == normal.data() + normal.size()) return Document(i);
    // A negative number below the int64 range skips this step, as no unsigned type can hold it,
    // and is kept as raw digits.
    if (!negative) {
        std::uint64_t u = 0;
        auto [uend, uec] = std::from_chars(normal.data(), normal.data() + normal.size(), u);
        if (uec == std::errc() && uend == normal.data() + normal.size()) return Document(u);
    }
    return makeRaw(normal);
}

bool isRawInteger(const Document& doc) {
    return doc.is_binary() && doc.get_binary().has_subtype() &&
           doc.get_binary().subtype() == kRawIntegerSubtype;
}

bool isInteger(const Document& doc) {
    return doc.is_number_integer() || isRawInteger(doc);
}

std::optional<std::string> integerText(const Document& doc) {
    // Must be asked before is_number_integer(), which is true for unsigned values too; read as
    // int64, 18446744073709551615 would come out as -1.
    if (doc.is_number_unsigned()) return std::to_string(doc.get<std::uint64_t>());
    if (doc.is_number_integer()) return std::to_string(doc.get<std::int64_t>());
    if (isRawInteger(doc)) {
        const auto& bytes = doc.get_binary();
        return std::string(bytes.begin(), bytes.end());
    }
    return std::nullopt;
}

std::string kindName(const Document& doc) {
    // Without this test a raw integer would be reported as "binary", its storage type, in place of
    // the kind the reader of the JSON sees.
    if (isRawInteger(doc)) return "number";
    return doc.type_name();
}

}  // namespace engine::json
