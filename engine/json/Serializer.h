// The object serializer: a struct names its fields once and gets JSON text out and back in.
//
//   struct Item : Row { int32_t Level = 0; std::string Price; float Speed = 0; };
//   ENGINE_JSON_FIELDS_DERIVED(Item, Row, Level, Price, Speed)   // after the struct
//   std::string text = engine::json::serialize(item);    // {"ID":3,"Level":3,...}
//   auto back = engine::json::deserialize<Item>(text);    // throws engine::JsonError
//   text = engine::json::serializeSalvaging(item, problems);  // for stores: never fails on a
//                                                             // field, notes what it changed
//
// Writing emits every listed field in the listed order (base fields first). Reading is
// forgiving about shape and strict about types: keys that are missing or null leave the field
// as it was (zero for a fresh object), unknown keys are ignored, and a value of the wrong kind
// fails with a text naming the field, e.g. "field 'Price' of Item: expected string, got
// number". Integer fields take JSON integers only (2.0 passes, 1.5 does not) within the
// field's range; float and double fields take any number; strings take only strings; enums
// travel as their integer value.
//
// Supported field types: bool, every integer type, float, double, std::string, enums,
// std::optional<T> (null when empty), std::vector<T>, std::map<std::string or integer, T>,
// engine::json::Document (kept as it is), other described structs, and any type with a hook.
//
// Hooks, from the narrowest:
//  - one field: ENGINE_JSON_DESCRIBE lists descriptors instead of names, so a field can be
//      engine::json::field("Key", &T::m_key)             // a member under another name
//      engine::json::custom("Total", getter, setter)     // getter(const T&) -> any writable
//                                                        // setter(const Document&, T&)
//      engine::json::computed("Profit", getter)          // written, ignored when read
//    A setter reading an integer of any length uses engine::json::integerText(); to write
//    one, the getter returns engine::json::rawInteger(text).
//  - one type: free functions toJson(Document&, const T&) / fromJson(const Document&, T&)
//    found by argument-dependent lookup, or a specialization of engine::json::Codec<T> with
//    `static constexpr bool custom = true` and static write/read of the same shape.
// A hook reads and writes nested values with engine::json::readValue / writeValue and reports
// a value of the wrong kind by throwing engine::json::FieldError::expected("what it wanted",
// value); the serializer adds the field's name.
//
// Sections: errors and hook points, field descriptors, the codec of each kind, entry points,
// declaration macros.
#pragma once

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/json/Json.h"

namespace engine::json {

// ---- errors and hook points ---------------------------------------------------------------------

// A failure at one place inside a value; the path grows as it travels out through the fields
// and elements that contain it, and the top turns it into a JsonError.
class FieldError : public JsonError {
public:
    explicit FieldError(std::string problem);
    static FieldError expected(std::string_view what, const Document& got);
    static FieldError outOfRange(std::string_view what, std::string_view gotText);

    void enterField(std::string_view owner, std::string_view field);
    void enterIndex(size_t index);
    void enterKey(std::string_view key);

    const std::string& path() const { return path_; }
    // The full text, naming the top-level type when no field was entered.
    std::string describe(std::string_view topName) const;
    const char* what() const noexcept override { return message_.c_str(); }

private:
    void prepend(std::string segment);

    std::string problem_;
    std::string path_;
    std::string owner_;
    std::string field_;
    std::string message_;
};

template <typename T>
struct Tag {};

// Specialize with `static constexpr bool custom = true;` and static
// `void write(Document&, const T&)` / `void read(const Document&, T&)`.
template <typename T>
struct Codec {
    static constexpr bool custom = false;
};

// ---- field descriptors --------------------------------------------------------------------------

template <typename C, typename M>
struct MemberField {
    std::string_view name;
    M C::*member;
};

template <typename Get, typename Set>
struct CustomField {
    std::string_view name;
    Get get;
    Set set;
};

template <typename Get>
struct ComputedField {
    std::string_view name;
    Get get;
};

template <typename C, typename M>
constexpr MemberField<C, M> field(std::string_view name, M C::*member) {
    return {name, member};
}
template <typename Get, typename Set>
constexpr CustomField<Get, Set> custom(std::string_view name, Get get, Set set) {
    return {name, std::move(get), std::move(set)};
}
template <typename Get>
constexpr ComputedField<Get> computed(std::string_view name, Get get) {
    return {name, std::move(get)};
}

// ---- the codec of each kind ---------------------------------------------------------------------

namespace detail {

template <typename T>
concept Described = requires {
    engineJsonFields(Tag<T>{});
};

template <typename T>
concept AdlHooked = requires(Document& out, const Document& in, const T& c, T& m) {
    toJson(out, c);
    fromJson(in, m);
};

template <typename T>
concept CodecHooked = Codec<T>::custom;

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <typename T>
struct IsMap : std::false_type {};
template <typename K, typename V, typename C, typename A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};

template <typename T>
inline constexpr bool kAlwaysFalse = false;

std::string numberText(const Document& doc);
double rawIntegerToDouble(const Document& doc);
double shortestFloat(float value);

template <typename T>
Document encode(const T& value);
template <typename T>
void decode(const Document& doc, T& value);

template <std::integral T>
void decodeInteger(const Document& doc, T& out) {
    auto range = [] {
        return "integer from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
               std::to_string(std::numeric_limits<T>::max());
    };
    if (doc.is_number_unsigned()) {
        auto v = doc.get<std::uint64_t>();
        if (!std::in_range<T>(v)) throw FieldError::outOfRange(range(), std::to_string(v));
        out = static_cast<T>(v);
    } else if (doc.is_number_integer()) {
        auto v = doc.get<std::int64_t>();
        if (!std::in_range<T>(v)) throw FieldError::outOfRange(range(), std::to_string(v));
        out = static_cast<T>(v);
    } else if (doc.is_number_float()) {
        double v = doc.get<double>();
        if (std::trunc(v) != v) throw FieldError::outOfRange("integer", numberText(doc));
        auto wide = static_cast<long double>(v);
        if (wide < static_cast<long double>(std::numeric_limits<T>::min()) ||
            wide > static_cast<long double>(std::numeric_limits<T>::max())) {
            throw FieldError::outOfRange(range(), numberText(doc));
        }
        out = static_cast<T>(v);
    } else if (isRawInteger(doc)) {
        throw FieldError::outOfRange(range(), numberText(doc));
    } else {
        throw FieldError::expected("integer", doc);
    }
}

template <std::floating_point T>
void decodeFloating(const Document& doc, T& out) {
    double v = 0;
    if (doc.is_number()) {
        v = doc.get<double>();
    } else if (isRawInteger(doc)) {
        v = rawIntegerToDouble(doc);
    } else {
        throw FieldError::expected("number", doc);
    }
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max())) {
        throw FieldError::outOfRange(
            std::is_same_v<T, float> ? "number in float range" : "number in double range",
            numberText(doc));
    }
    out = static_cast<T>(v);
}

template <typename K>
std::string keyText(const K& key) {
    if constexpr (std::is_convertible_v<const K&, std::string_view>) {
        return std::string(key);
    } else {
        static_assert(std::is_integral_v<K>, "map keys are strings or integers");
        return std::to_string(key);
    }
}

template <typename K>
K parseKey(const std::string& text) {
    if constexpr (std::is_convertible_v<const std::string&, K>) {
        return K(text);
    } else {
        K key{};
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
        if (ec != std::errc() || end != text.data() + text.size()) {
            FieldError e = FieldError::outOfRange("integer key", "'" + text + "'");
            e.enterKey(text);
            throw e;
        }
        return key;
    }
}

// True when reading should skip the value as if the key were missing.
template <typename T>
bool skipsNull(const Document& doc) {
    return doc.is_null() && !IsOptional<T>::value && !std::is_same_v<T, Document>;
}

template <typename Owner, typename Fn>
void forEachField(Fn&& fn) {
    std::apply([&](const auto&... f) { (fn(f), ...); }, engineJsonFields(Tag<Owner>{}));
}

template <typename Owner>
std::string_view ownerName() {
    return engineJsonName(Tag<Owner>{});
}

// Called in a catch block: the error in flight, told which field of which type it came from.
template <typename Owner>
[[noreturn]] void rethrowInField(std::string_view field) {
    try {
        throw;
    } catch (FieldError& e) {
        e.enterField(ownerName<Owner>(), field);
        throw;
    } catch (const JsonError& e) {
        // A hook that used the top-level entry points: still say which field it was.
        FieldError located(e.what());
        located.enterField(ownerName<Owner>(), field);
        throw located;
    }
}

// Set on this thread while serializeSalvaging runs: a field that cannot be written is noted
// here and written as null (which reading skips) instead of failing the whole value.
inline thread_local std::vector<std::string>* salvageNotes = nullptr;

template <typename Owner, typename F>
void writeField(Document& obj, const Owner& value, const F& f) {
    Document encoded;
    try {
        if constexpr (requires { f.member; }) {
            encoded = encode(value.*(f.member));
        } else {
            encoded = encode(f.get(value));
        }
    } catch (const std::exception& e) {
        if (!salvageNotes) {
            if (dynamic_cast<const JsonError*>(&e)) rethrowInField<Owner>(f.name);
            throw;
        }
        salvageNotes->push_back("field '" + std::string(f.name) + "' of " +
                                std::string(ownerName<Owner>()) + " left out: " + e.what());
        encoded = nullptr;
    }
    // Straight onto the underlying vector: names are unique, so skip the map's search.
    auto& items = static_cast<std::vector<std::pair<const std::string, Document>>&>(
        obj.get_ref<Document::object_t&>());
    items.emplace_back(std::string(f.name), std::move(encoded));
}

template <typename Owner, typename F>
void readField(const Document& doc, Owner& value, const F& f) {
    try {
        if constexpr (requires { f.member; }) {
            using M = std::remove_cvref_t<decltype(value.*(f.member))>;
            if (skipsNull<M>(doc)) return;
            decode(doc, value.*(f.member));
        } else if constexpr (requires { f.set; }) {
            if (doc.is_null()) return;
            f.set(doc, value);
        }
        // computed fields are written only
    } catch (const JsonError&) {
        rethrowInField<Owner>(f.name);
    }
}

template <typename Owner>
Document encodeObject(const Owner& value) {
    Document obj = Document::object();
    // Room for every field at once: a record stored every second grows no vector field by field.
    size_t fields = 0;
    forEachField<Owner>([&](const auto&) { ++fields; });
    obj.get_ref<Document::object_t&>().reserve(fields);
    forEachField<Owner>([&](const auto& f) { writeField(obj, value, f); });
    return obj;
}

template <typename Owner>
void decodeObject(const Document& doc, Owner& value) {
    if (!doc.is_object()) throw FieldError::expected("object", doc);
    const auto& items = doc.get_ref<const Document::object_t&>();
    // Files are usually written in field order, so look at the next key first.
    size_t hint = 0;
    forEachField<Owner>([&](const auto& f) {
        const Document* found = nullptr;
        if (hint < items.size() && (items.begin() + hint)->first == f.name) {
            found = &(items.begin() + hint)->second;
            ++hint;
        } else if (auto it = items.find(std::string(f.name)); it != items.end()) {
            found = &it->second;
            hint = static_cast<size_t>(it - items.begin()) + 1;
        }
        if (found) readField(*found, value, f);
    });
}

template <typename T>
Document encode(const T& value) {
    if constexpr (std::is_same_v<T, Document>) {
        return value;
    } else if constexpr (Described<T>) {
        return encodeObject(value);
    } else if constexpr (CodecHooked<T>) {
        Document out;
        Codec<T>::write(out, value);
        return out;
    } else if constexpr (AdlHooked<T>) {
        Document out;
        toJson(out, value);
        return out;
    } else if constexpr (std::is_same_v<T, bool>) {
        return Document(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return Document(std::string(std::string_view(value)));
    } else if constexpr (std::is_enum_v<T>) {
        return Document(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return Document(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) {
            throw FieldError("cannot write " + std::to_string(value) + " as a JSON number");
        }
        if constexpr (std::is_same_v<T, float>) {
            // The float's own shortest text, so 1.1f is written as 1.1.
            return Document(shortestFloat(value));
        } else {
            return Document(static_cast<double>(value));
        }
    } else if constexpr (IsOptional<T>::value) {
        return value ? encode(*value) : Document(nullptr);
    } else if constexpr (IsVector<T>::value) {
        Document arr = Document::array();
        arr.get_ref<Document::array_t&>().reserve(value.size());
        size_t i = 0;
        for (const auto& item : value) {
            try {
                arr.push_back(encode<std::remove_cvref_t<decltype(item)>>(item));
            } catch (FieldError& e) {
                e.enterIndex(i);
                throw;
            }
            ++i;
        }
        return arr;
    } else if constexpr (IsMap<T>::value) {
        Document obj = Document::object();
        for (const auto& [key, item] : value) {
            std::string k = keyText(key);
            try {
                obj[k] = encode(item);
            } catch (FieldError& e) {
                e.enterKey(k);
                throw;
            }
        }
        return obj;
    } else {
        static_assert(kAlwaysFalse<T>, "no JSON mapping for this type: describe it or add a hook");
    }
}

template <typename T>
void decode(const Document& doc, T& value) {
    if constexpr (std::is_same_v<T, Document>) {
        value = doc;
    } else if constexpr (Described<T>) {
        decodeObject(doc, value);
    } else if constexpr (CodecHooked<T>) {
        Codec<T>::read(doc, value);
    } else if constexpr (AdlHooked<T>) {
        fromJson(doc, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!doc.is_boolean()) throw FieldError::expected("boolean", doc);
        value = doc.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!doc.is_string()) throw FieldError::expected("string", doc);
        value = doc.get_ref<const std::string&>();
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        decodeInteger(doc, raw);
        value = static_cast<T>(raw);
    } else if constexpr (std::is_integral_v<T>) {
        decodeInteger(doc, value);
    } else if constexpr (std::is_floating_point_v<T>) {
        decodeFloating(doc, value);
    } else if constexpr (IsOptional<T>::value) {
        if (doc.is_null()) {
            value.reset();
        } else {
            typename T::value_type inner{};
            decode(doc, inner);
            value = std::move(inner);
        }
    } else if constexpr (IsVector<T>::value) {
        if (!doc.is_array()) throw FieldError::expected("array", doc);
        T out;
        out.reserve(doc.size());
        size_t i = 0;
        for (const auto& item : doc) {
            typename T::value_type element{};
            try {
                decode(item, element);
            } catch (FieldError& e) {
                e.enterIndex(i);
                throw;
            }
            out.push_back(std::move(element));
            ++i;
        }
        value = std::move(out);
    } else if constexpr (IsMap<T>::value) {
        if (!doc.is_object()) throw FieldError::expected("object", doc);
        T out;
        for (const auto& [k, item] : doc.items()) {
            typename T::mapped_type element{};
            try {
                decode(item, element);
            } catch (FieldError& e) {
                e.enterKey(k);
                throw;
            }
            out.insert_or_assign(parseKey<typename T::key_type>(k), std::move(element));
        }
        value = std::move(out);
    } else {
        static_assert(kAlwaysFalse<T>, "no JSON mapping for this type: describe it or add a hook");
    }
}

template <typename T>
std::string_view topName() {
    if constexpr (Described<T>) {
        return engineJsonName(Tag<T>{});
    } else {
        return "value";
    }
}

}  // namespace detail

// ---- entry points -------------------------------------------------------------------------------

// For hooks: a nested value of any supported type. Failures stay FieldErrors, so the
// serializer names the field around them.
template <typename T>
void readValue(const Document& doc, T& value) {
    detail::decode(doc, value);
}
template <typename T>
Document writeValue(const T& value) {
    return detail::encode(value);
}

template <typename T>
Document toDocument(const T& value) {
    try {
        return detail::encode(value);
    } catch (const FieldError& e) {
        throw JsonError(e.describe(detail::topName<T>()));
    }
}

// Reads into an existing value: fields the document lacks keep what they hold.
template <typename T>
void fromDocument(const Document& doc, T& value) {
    try {
        detail::decode(doc, value);
    } catch (const FieldError& e) {
        throw JsonError(e.describe(detail::topName<T>()));
    }
}

template <typename T>
T fromDocument(const Document& doc) {
    T value{};
    fromDocument(doc, value);
    return value;
}

template <typename T>
std::string serialize(const T& value) {
    return dump(toDocument(value));
}

// For stores that must keep what they can: a field that cannot be written (a number that is
// not finite, a hook that throws) is left out, so reading it back keeps the field's default,
// and ill-formed UTF-8 is repaired with U+FFFD. Each change is noted in `problems`. Throws
// only when the failure is not inside any described field (e.g. a bare vector of NaN).
template <typename T>
std::string serializeSalvaging(const T& value, std::vector<std::string>& problems) {
    struct Scope {
        std::vector<std::string>* outer;
        ~Scope() { detail::salvageNotes = outer; }
    } scope{std::exchange(detail::salvageNotes, &problems)};
    Document doc = toDocument(value);
    detail::salvageNotes = scope.outer;
    return dumpSalvaging(doc, problems);
}

template <typename T>
T deserialize(std::string_view text) {
    return fromDocument<T>(parse(text));
}

}  // namespace engine::json

// ---- declaration macros -------------------------------------------------------------------------
// Place them after the struct, in the struct's namespace, or the _INTRUSIVE forms inside it
// (these reach private members).

#define ENGINE_JSON_DETAIL_PARENS ()
// Each level rescans four times the one below: 4^4 = 256 fields at most per declaration.
#define ENGINE_JSON_DETAIL_EXPAND(...)                     \
    ENGINE_JSON_DETAIL_EXPAND4(ENGINE_JSON_DETAIL_EXPAND4( \
        ENGINE_JSON_DETAIL_EXPAND4(ENGINE_JSON_DETAIL_EXPAND4(__VA_ARGS__))))
#define ENGINE_JSON_DETAIL_EXPAND4(...)                    \
    ENGINE_JSON_DETAIL_EXPAND3(ENGINE_JSON_DETAIL_EXPAND3( \
        ENGINE_JSON_DETAIL_EXPAND3(ENGINE_JSON_DETAIL_EXPAND3(__VA_ARGS__))))
#define ENGINE_JSON_DETAIL_EXPAND3(...)                    \
    ENGINE_JSON_DETAIL_EXPAND2(ENGINE_JSON_DETAIL_EXPAND2( \
        ENGINE_JSON_DETAIL_EXPAND2(ENGINE_JSON_DETAIL_EXPAND2(__VA_ARGS__))))
#define ENGINE_JSON_DETAIL_EXPAND2(...)                    \
    ENGINE_JSON_DETAIL_EXPAND1(ENGINE_JSON_DETAIL_EXPAND1( \
        ENGINE_JSON_DETAIL_EXPAND1(ENGINE_JSON_DETAIL_EXPAND1(__VA_ARGS__))))
#define ENGINE_JSON_DETAIL_EXPAND1(...) __VA_ARGS__
#define ENGINE_JSON_DETAIL_FOR_EACH(m, T, ...) \
    __VA_OPT__(ENGINE_JSON_DETAIL_EXPAND(ENGINE_JSON_DETAIL_FE_HELPER(m, T, __VA_ARGS__)))
#define ENGINE_JSON_DETAIL_FE_HELPER(m, T, a1, ...) \
    m(T, a1) __VA_OPT__(, ENGINE_JSON_DETAIL_FE_AGAIN ENGINE_JSON_DETAIL_PARENS(m, T, __VA_ARGS__))
#define ENGINE_JSON_DETAIL_FE_AGAIN() ENGINE_JSON_DETAIL_FE_HELPER

// One plain field inside ENGINE_JSON_DESCRIBE.
#define ENGINE_JSON_MEMBER(Type, name) ::engine::json::field(#name, &Type::name)

#define ENGINE_JSON_DETAIL_MEMBERS(Type, ...) \
    std::make_tuple(ENGINE_JSON_DETAIL_FOR_EACH(ENGINE_JSON_MEMBER, Type, __VA_ARGS__))

#define ENGINE_JSON_DETAIL_DEFINE(prefix, Type, fieldsExpr)                       \
    prefix constexpr std::string_view engineJsonName(::engine::json::Tag<Type>) { \
        return #Type;                                                             \
    }                                                                             \
    prefix auto engineJsonFields(::engine::json::Tag<Type>) {                     \
        return fieldsExpr;                                                        \
    }                                                                             \
    prefix void toJson(::engine::json::Document& out, const Type& value) {        \
        out = ::engine::json::toDocument(value);                                  \
    }                                                                             \
    prefix void fromJson(const ::engine::json::Document& in, Type& value) {       \
        ::engine::json::fromDocument(in, value);                                  \
    }

// ENGINE_JSON_FIELDS(Type, a, b, c): the named members, in this order.
#define ENGINE_JSON_FIELDS(Type, ...) \
    ENGINE_JSON_DETAIL_DEFINE(inline, Type, ENGINE_JSON_DETAIL_MEMBERS(Type, __VA_ARGS__))
// The base type's fields first (it must be described itself), then the named members.
#define ENGINE_JSON_FIELDS_DERIVED(Type, Base, ...)                                         \
    ENGINE_JSON_DETAIL_DEFINE(inline, Type,                                                 \
                              std::tuple_cat(engineJsonFields(::engine::json::Tag<Base>{}), \
                                             ENGINE_JSON_DETAIL_MEMBERS(Type, __VA_ARGS__)))
// ENGINE_JSON_DESCRIBE(Type, ENGINE_JSON_MEMBER(Type, a), engine::json::custom(...), ...)
#define ENGINE_JSON_DESCRIBE(Type, ...) \
    ENGINE_JSON_DETAIL_DEFINE(inline, Type, std::make_tuple(__VA_ARGS__))
#define ENGINE_JSON_DESCRIBE_DERIVED(Type, Base, ...)                                       \
    ENGINE_JSON_DETAIL_DEFINE(inline, Type,                                                 \
                              std::tuple_cat(engineJsonFields(::engine::json::Tag<Base>{}), \
                                             std::make_tuple(__VA_ARGS__)))

#define ENGINE_JSON_FIELDS_INTRUSIVE(Type, ...) \
    ENGINE_JSON_DETAIL_DEFINE(friend, Type, ENGINE_JSON_DETAIL_MEMBERS(Type, __VA_ARGS__))
#define ENGINE_JSON_DESCRIBE_INTRUSIVE(Type, ...) \
    ENGINE_JSON_DETAIL_DEFINE(friend, Type, std::make_tuple(__VA_ARGS__))
