/*
 * Builds the error texts and does the number conversions that the serializer's templates call. A
 * FieldError starts with just a problem; as it travels outward, each enter call puts one segment
 * in front of the path. prepend() then rebuilds the message, so what() is current after each step.
 */
#include "engine/json/Serializer.h"

#include <charconv>
#include <cstdlib>

namespace engine::json {
namespace {

std::string shorten(std::string_view text) {
    constexpr size_t kMax = 40;
    if (text.size() <= kMax) return std::string(text);
    return std::string(text.substr(0, kMax)) + "...";
}

// Built by appending: g++ 12 at -O3 flags `"[" + std::string(...)` with a false -Wrestrict.
std::string bracketed(std::string_view inside) {
    std::string out;
    out.reserve(inside.size() + 2);
    out += '[';
    out += inside;
    out += ']';
    return out;
}

}  // namespace

// message_ copies problem_, which is declared earlier and therefore already set.
FieldError::FieldError(std::string problem)
    : JsonError(problem), problem_(std::move(problem)), message_(problem_) {}

FieldError FieldError::expected(std::string_view what, const Document& got) {
    return FieldError("expected " + std::string(what) + ", got " + kindName(got));
}

FieldError FieldError::outOfRange(std::string_view what, std::string_view gotText) {
    return FieldError("expected " + std::string(what) + ", got " + shorten(gotText));
}

void FieldError::prepend(std::string segment) {
    if (path_.empty()) {
        path_ = std::move(segment);
    } else if (path_.front() == '[') {
        path_ = std::move(segment) + path_;
    } else {
        path_ = std::move(segment) + "." + path_;
    }
    if (owner_.empty()) {
        message_ = "value at '" + path_ + "': " + problem_;
    } else if (path_ == field_) {
        message_ = "field '" + field_ + "' of " + owner_ + ": " + problem_;
    } else {
        message_ = "field '" + field_ + "' of " + owner_ + " at '" + path_ + "': " + problem_;
    }
}

void FieldError::enterField(std::string_view owner, std::string_view field) {
    // The first field entered is the innermost and stays the one named; outer fields only lengthen
    // the path.
    if (owner_.empty()) {
        owner_ = owner;
        field_ = field;
    }
    prepend(std::string(field));
}

void FieldError::enterIndex(size_t index) {
    prepend(bracketed(std::to_string(index)));
}

void FieldError::enterKey(std::string_view key) {
    prepend(bracketed(shorten(key)));
}

std::string FieldError::describe(std::string_view topName) const {
    if (owner_.empty() && path_.empty()) return std::string(topName) + ": " + problem_;
    return message_;
}

namespace detail {

std::string numberText(const Document& doc) {
    if (auto text = integerText(doc)) return *text;
    return doc.dump();
}

double rawIntegerToDouble(const Document& doc) {
    // The optional is read unchecked, so doc must be an integer node.
    std::string text = *integerText(doc);
    return std::strtod(text.c_str(), nullptr);  // HUGE_VAL past the double range
}

// Goes through text because widening 1.1f directly gives about 1.10000002, while its shortest text
// "1.1" reads back as the double nearest 1.1.
double shortestFloat(float value) {
    char buf[32];
    auto written = std::to_chars(buf, buf + sizeof buf, value);
    double out = value;
    std::from_chars(buf, written.ptr, out);
    return out;
}

}  // namespace detail
}  // namespace engine::json
