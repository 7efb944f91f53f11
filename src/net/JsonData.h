// The dynamic value of every server message: a tree of pooled nodes (object, array, string,
// 32-bit int, 64-bit int, double, bool). Messages build and drop whole trees all the time, so
// nodes come from a pool that never shrinks and steady traffic allocates no new nodes.
//
// Sections: errors, JsonType, ObjectPool, JsonData (life cycle, structure, conversions, text).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// Error kinds raised by the tree; handlers catch std::exception at the dispatcher.
struct JsonInvalidOperation : std::logic_error {
    using std::logic_error::logic_error;
};
struct JsonInvalidCast : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A key that is not there, an index past the end, a value that cannot be wrapped: the caller
// asked for what the tree does not hold. Its text names the key or the index.
struct JsonAccessError : std::logic_error {
    using std::logic_error::logic_error;
};

enum class JsonType : int32_t {
    None = 0,
    Object = 1,
    Array = 2,
    String = 3,
    Int = 4,
    Long = 5,
    Double = 6,
    Boolean = 7,
};

// A stack of free objects. Taking pops or makes a new one; giving back pushes. It never shrinks
// and does not notice an object given back twice.
template <typename T>
class ObjectPool {
public:
    explicit ObjectPool(size_t capacity) { free_.reserve(capacity); }
    ~ObjectPool() {
        for (T* t : free_) delete t;
    }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    T* Get() {
        if (free_.empty()) {
            ++made_;
            return new T();
        }
        T* t = free_.back();
        free_.pop_back();
        return t;
    }
    void Put(T* t) { free_.push_back(t); }

    size_t madeCount() const { return made_; }
    size_t freeCount() const { return free_.size(); }

private:
    std::vector<T*> free_;
    size_t made_ = 0;
};

class JsonData;

// Hands a whole tree back to the pool when its owning handle goes.
struct JsonDataReleaser {
    void operator()(JsonData* node) const;
};
// The owner of a tree (or of a node not yet put into one). Nodes inside a tree are owned by
// their parent and seen through plain pointers.
using JsonPtr = std::unique_ptr<JsonData, JsonDataReleaser>;

class JsonData {
public:
    using Member = std::pair<std::string, JsonData*>;
    using Releaser = JsonDataReleaser;

    // ---- life cycle ------------------------------------------------------------------------
    static JsonPtr Create();
    static JsonPtr Create(bool v);
    static JsonPtr Create(double v);
    static JsonPtr Create(int32_t v);
    static JsonPtr Create(int64_t v);
    static JsonPtr Create(std::string_view v);
    static JsonPtr Create(const char* v) { return Create(std::string_view(v)); }
    static JsonPtr Create(const std::string& v) { return Create(std::string_view(v)); }
    // For a node no handle owns; a handle releases its own tree.
    static void Release(JsonData* node);

    static ObjectPool<JsonData>& pool();

    // Nodes live in the pool and own their children by pointer; a copy would release them twice.
    JsonData(const JsonData&) = delete;
    JsonData& operator=(const JsonData&) = delete;

    // ---- kind ------------------------------------------------------------------------------
    JsonType Type() const { return type; }
    void setType(JsonType t);
    bool isObject() const { return type == JsonType::Object; }
    bool isArray() const { return type == JsonType::Array; }

    // ---- structure -------------------------------------------------------------------------
    // Reading by key converts a fresh node to an object; an absent key is an error. Get gives
    // null for a member holding a JSON null; operator[] puts a None node in its place, which
    // converts like null (a null string, 0, false).
    JsonData* Get(std::string_view key);
    JsonData& operator[](std::string_view key);
    // Adds the key at the end or replaces the value in place. The tree owns its children, so
    // the value replaced goes back to the pool (a caller that wants it takes it with Remove).
    void Set(std::string_view key, JsonData* value);
    void Set(std::string_view key, std::nullptr_t) { Set(key, static_cast<JsonData*>(nullptr)); }
    // The tree takes the node; a refusal leaves it with the handle, which releases it.
    void Set(std::string_view key, JsonPtr value) {
        ensureObject();
        Set(key, value.get());
        value.release();
    }
    template <typename T>
    void Set(std::string_view key, T value) {
        ensureObject();  // refused before the value gets a node, so a refusal leaks none
        Set(key, Wrap(value));
    }
    JsonData* At(int index);
    JsonData& operator[](int index) { return *At(index); }

    void Add(JsonData* value);
    void Add(std::nullptr_t) {}
    void Add(JsonPtr value) {
        if (!value) return;
        Add(value.get());
        value.release();
    }
    template <typename T>
    void Add(T value) {
        ensureArray();
        Add(Wrap(value));
    }

    int Count() const;
    std::vector<std::string> Keys();
    bool Contains(std::string_view key) const;
    bool TryGetValue(std::string_view key, JsonData*& value) const;
    // Leaves the key in place with a fresh None node, so the object keeps its order and size;
    // the old value is handed to the caller.
    JsonPtr Remove(std::string_view key);
    void Clear();

    // Members of an object in insertion order; values may be null (a JSON null).
    std::span<const Member> Members() const { return {inst_object.data(), members_}; }
    const std::vector<JsonData*>& Elements() const { return inst_array; }

    // ---- conversions -------------------------------------------------------------------------
    // A None node (a JSON null) gives the empty string, 0 and false.
    int32_t toInt() const;
    int64_t toLong() const;
    double toDouble() const;
    bool toBool() const;
    std::string ToString() const;
    // The narrow integer kinds keep the low bits of the 32-bit conversion.
    uint8_t toByte() const { return static_cast<uint8_t>(toInt()); }
    int8_t toSByte() const { return static_cast<int8_t>(toInt()); }
    int16_t toInt16() const { return static_cast<int16_t>(toInt()); }
    uint16_t toUInt16() const { return static_cast<uint16_t>(toInt()); }
    uint32_t toUInt32() const { return static_cast<uint32_t>(toInt()); }
    float toFloat() const { return static_cast<float>(toDouble()); }

    // Scalar payloads as stored (no conversion).
    const std::string& stringValue() const { return inst_string; }
    int32_t intValue() const { return inst_int; }
    int64_t longValue() const { return inst_long; }
    double doubleValue() const { return inst_double; }
    bool boolValue() const { return inst_boolean; }

    // ---- text ------------------------------------------------------------------------------
    std::string toJson() const;
    void toJson(std::string& out) const;
    // Shortest text that reads back as the same double.
    static void WriteDouble(std::string& out, double v);

    // Same shape and values; numbers compare by value across Int, Long and Double, NaN equals
    // NaN, a null value equals a None node.
    static bool deepEquals(const JsonData* a, const JsonData* b);

    // Wrapping of plain values by Add and Set.
    template <typename T>
    static JsonPtr Wrap(T value) {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, JsonData*>) {
            return JsonPtr(value);
        } else if constexpr (std::is_same_v<U, bool>) {
            return Create(value);
        } else if constexpr (std::is_floating_point_v<U> ||
                             (std::is_integral_v<U> && std::is_unsigned_v<U> && sizeof(U) == 8)) {
            return Create(static_cast<double>(value));
        } else if constexpr (std::is_integral_v<U> && !std::is_same_v<U, char> &&
                             (sizeof(U) == 8 || (sizeof(U) == 4 && std::is_unsigned_v<U>))) {
            return Create(static_cast<int64_t>(value));
        } else if constexpr (std::is_integral_v<U> && !std::is_same_v<U, char> && sizeof(U) <= 4) {
            return Create(static_cast<int32_t>(value));
        } else if constexpr (std::is_convertible_v<U, std::string_view>) {
            return Create(std::string_view(value));
        } else {
            throw JsonAccessError("Unable to wrap the given object with JsonData");
        }
    }

private:
    friend class ObjectPool<JsonData>;
    friend class BsonMsg;
    friend class JsonExt;
    JsonData() = default;
    ~JsonData() { delete m_index; }

    void ensureObject();
    void ensureArray();
    int findKey(std::string_view key) const;
    void indexKey(size_t position);
    // Appends without looking for an existing key (decoders check duplicates themselves).
    // Inline: the decoders call it for every member, and a pooled node mostly has the entry.
    [[gnu::always_inline]] void appendMember(std::string_view key, JsonData* value) {
        if (members_ < inst_object.size() && members_ + 1 < kIndexThreshold) [[likely]] {
            Member& m = inst_object[members_++];
            // Appending to the emptied text copies straight into it; assign would first check
            // whether the key lies inside the text it overwrites.
            m.first.clear();
            m.first.append(key.data(), key.size());
            m.second = value;
        } else {
            appendNewMember(key, value);
        }
    }
    void appendNewMember(std::string_view key, JsonData* value);
    // Below this a linear search over short keys beats hashing them.
    static constexpr size_t kIndexThreshold = 64;

    std::span<Member> liveMembers() { return {inst_object.data(), members_}; }

    // The members are the first m_members entries. A cleared node keeps the entries behind
    // them with their key texts, so the next tree that takes it from the pool writes its keys
    // into text it already has instead of making and dropping a string per member.
    std::vector<Member> inst_object;
    size_t members_ = 0;
    std::vector<JsonData*> inst_array;
    std::string inst_string;
    int32_t inst_int = 0;
    int64_t inst_long = 0;
    double inst_double = 0.0;
    bool inst_boolean = false;
    JsonType type = JsonType::None;
    // Looks keys up by view, so a lookup makes no temporary string.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
    };
    using KeyIndex = std::unordered_map<std::string, size_t, KeyHash, std::equal_to<>>;
    // Large objects get a key index so lookups stay cheap; small ones search the list.
    KeyIndex* m_index = nullptr;
};

inline void JsonDataReleaser::operator()(JsonData* node) const {
    JsonData::Release(node);
}
