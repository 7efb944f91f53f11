// The body format of every frame: a message tree as compact bytes and back. One head byte, a
// per-message key dictionary (a repeated key costs two or three bytes), the narrowest code for
// each number, terminators instead of lengths, wide integers carried as doubles.
// Little-endian throughout; text is UTF-8.
//
// Sections: the key dictionary; BsonMsg: constants and codes, encoding, decoding, primitive
// readers and writers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/net/JsonData.h"

// Raised for a tree that cannot be encoded and for a body that does not decode.
struct BsonException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The texts of a message's keys, numbered 1, 2, ... in the order they were added. An
// open-addressing table of hashes that grows with the message and is emptied entry by entry,
// so steady traffic allocates nothing; the texts are views the caller keeps alive.
class KeyDictionary {
public:
    static constexpr int kAnyProbes = INT32_MAX;
    // Intern throws BsonException once it has looked at `maxProbes` slots.
    explicit KeyDictionary(int maxProbes);

    static uint32_t Hash(std::string_view key);
    // The number of `key`, giving it the next one when it has none (`added` says which).
    uint32_t intern(std::string_view key, uint32_t hash, bool& added);
    std::string_view Key(uint32_t number) const { return entries_[number - 1].key; }
    uint32_t Count() const { return static_cast<uint32_t>(entries_.size()); }
    void Clear();

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t number = 0;  // 0: empty
    };
    struct Entry {
        std::string_view key;
        uint32_t hash;
        uint32_t slot;
    };

    int maxProbes_;
    std::vector<Slot> slots_;  // a power of two in size, at most half full
    std::vector<Entry> entries_;
};

class BsonMsg {
public:
    static constexpr uint8_t bson_head = 188;
    static constexpr uint8_t max_key_len = 250;
    static constexpr uint8_t key_index_1 = 251;
    static constexpr uint8_t key_index_2 = 252;
    static constexpr uint8_t key_dummy_len = 255;
    static constexpr int64_t double_safe_max = 9007199254740991LL;
    static constexpr int64_t double_safe_min = -9007199254740991LL;
    // Nesting beyond this is refused so that hostile bodies cannot exhaust the stack.
    static constexpr int max_depth = 256;

    enum Value_Type : uint8_t {
        String1 = 1,
        String2 = 2,
        String4 = 3,
        Int1 = 4,
        Int2 = 5,
        Int4 = 6,
        Uint1 = 7,
        Uint2 = 8,
        Uint4 = 9,
        Double = 10,
        Doublestr = 11,
        Long = 12,
        Arr = 20,
        Obj = 30,
        End = 255,
    };

    BsonMsg();

    // Writes the body of `obj` into buffer[offset, size) and returns the offset behind it.
    int Serialize(const JsonData* obj, uint8_t* buffer, int size, int offset);
    // Decodes the `len` bytes at buffer + offset into a new tree.
    JsonPtr Deserialize(const uint8_t* buffer, int offset, int len);

    // ---- primitives (each returns the number of bytes moved) ---------------------------------
    static int WriteUInt8(uint8_t* b, int offset, uint8_t v);
    static int WriteInt8(uint8_t* b, int offset, int8_t v);
    static int WriteUInt16(uint8_t* b, int offset, uint16_t v);
    static int WriteInt16(uint8_t* b, int offset, int16_t v);
    static int WriteUInt32(uint8_t* b, int offset, uint32_t v);
    static int WriteInt32(uint8_t* b, int offset, int32_t v);
    static int WriteDouble(uint8_t* b, int offset, double v);
    static int WriteString(uint8_t* b, int offset, std::string_view text);
    static uint8_t ReadUInt8(const uint8_t* b, int offset) { return b[offset]; }
    static int8_t ReadInt8(const uint8_t* b, int offset) { return static_cast<int8_t>(b[offset]); }
    static uint16_t ReadUInt16(const uint8_t* b, int offset);
    static int16_t ReadInt16(const uint8_t* b, int offset) {
        return static_cast<int16_t>(ReadUInt16(b, offset));
    }
    static uint32_t ReadUInt32(const uint8_t* b, int offset);
    static int32_t ReadInt32(const uint8_t* b, int offset) {
        return static_cast<int32_t>(ReadUInt32(b, offset));
    }
    static double ReadDouble(const uint8_t* b, int offset);
    static std::string_view ReadString(const uint8_t* b, int offset, int len) {
        return {reinterpret_cast<const char*>(b + offset), static_cast<size_t>(len)};
    }

private:
    // `prev` is the number of the object's key before this one (0 for its first) and becomes
    // this key's.
    int Serialize_key(std::string_view key, uint8_t* buffer, int offset, uint32_t& prev);
    int Serialize_value(const JsonData* val, uint8_t* buffer, int offset, int depth);
    int Serialize_arr(const JsonData* arr, uint8_t* buffer, int offset, int depth);
    int Serialize_obj(const JsonData* obj, uint8_t* buffer, int offset, bool isroot, int depth);
    int serializeInt(int64_t v, uint8_t* buffer, int offset);
    // Room for `bytes` more at `offset`; the checks run for every value, the throws rarely.
    void need(int offset, int bytes) const {
        if (bytes > wlimit_ - offset) [[unlikely]]
            throwTooSmall();
    }
    [[noreturn]] static void throwTooSmall();

    // The body being decoded: its bytes up to `end` and the read position.
    struct Body {
        const uint8_t* buffer;
        int offset;
        int end;
    };
    // Each fills `node`, a fresh node already in the tree, so that whatever is thrown part
    // way the tree's owner releases all of it.
    void Deserialize_obj(Body& in, JsonData* node, int depth);
    void Deserialize_arr(Body& in, JsonData* node, int depth);
    // The value of type `code` (not the end code), which the caller has read.
    // Inlined into the object and array loops: most members are numbers and short texts.
    [[gnu::always_inline]] inline void Deserialize_value(Body& in, uint8_t code, JsonData* node,
                                                         int depth);
    void deserializeString(Body& in, JsonData* node, int len);
    // False for the dummy key; a literal or known index gives its dictionary number.
    bool Deserialize_key(Body& in, uint32_t& number);
    static void Have(int offset, int bytes, int end) {
        if (bytes > end - offset) [[unlikely]]
            throwTruncated();
    }
    [[noreturn]] static void throwTruncated();

    // Keys of the message being encoded, views into its tree.
    KeyDictionary m_skeys{KeyDictionary::kAnyProbes};
    // Encoding: by key number, the number of the key that last came after it in an object;
    // [0] is for an object's first key. 0: none yet.
    std::vector<uint32_t> skeyNext_;
    // Keys of the body being decoded, views into it. A repeated literal gets the number of
    // its first spelling, so one number means one text. Keys a peer made to collide are
    // refused rather than searched for long (real keys never probe near this many slots,
    // even in the largest table).
    KeyDictionary m_dkeys{256};
    // Decoding: the dictionary number of each key index the body has defined, by index - 1.
    std::vector<uint32_t> dkeyNumbers_;
    // Decoding: by dictionary number - 1, the last object (numbered in the order begun) that
    // took the key and at which member, so a repeated key is found without a search.
    struct KeySeen {
        uint32_t object = 0;
        uint32_t member = 0;
    };
    std::vector<KeySeen> dkeySeen_;
    uint32_t objects_ = 0;
    // Decoding: this thread's node pool, looked up once a body.
    ObjectPool<JsonData>* pool_ = nullptr;
    int wlimit_ = 0;
};
