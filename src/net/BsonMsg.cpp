// The body codec; BsonMsg.h describes the format. Each direction numbers a message's keys in
// a small hash table of its own. The encoder also remembers which key followed which, as
// objects of one kind repeat their keys in order; the decoder fills nodes already placed in
// the tree, so a body that fails part way leaves nothing behind.
//
// Sections: primitives, key tables, encoding, decoding.

#include "src/net/BsonMsg.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/json/Utf8.h"

namespace {

// Resets the key tables however the call ends.
template <typename F>
struct OnExit {
    F f;
    // Runs while an exception unwinds the stack as well, so f must not throw: an exception leaving
    // a destructor ends the program.
    ~OnExit() { f(); }
};
// Lets a caller write OnExit reset{...} without naming the lambda's type.
template <typename F>
OnExit(F) -> OnExit<F>;

// Succeeds only if the number uses up the whole text: "1.5" passes, while "1.5x", an empty text
// and a value out of range fail. from_chars also reads "inf" and "nan", so the result need not be
// finite.
bool ParseWholeDouble(std::string_view t, double& out) {
    auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

}  // namespace

// Key numbers start at 1, so entry 0 of skeyNext_ stands for the start of an object. The vector
// holds one entry more than there are numbered keys.
BsonMsg::BsonMsg() : skeyNext_(1, 0) {
    skeyNext_.reserve(256);
    dkeyNumbers_.reserve(256);
    dkeySeen_.reserve(256);
}

// ---- primitives ---------------------------------------------------------------------------------

int BsonMsg::WriteUInt8(uint8_t* b, int offset, uint8_t v) {
    b[offset] = v;
    return 1;
}
int BsonMsg::WriteInt8(uint8_t* b, int offset, int8_t v) {
    b[offset] = static_cast<uint8_t>(v);
    return 1;
}
int BsonMsg::WriteUInt16(uint8_t* b, int offset, uint16_t v) {
    // Low byte first whatever the host's own order: 0x1234 goes out as 34 12. The other multi-byte
    // writers and the readers follow the same order.
    b[offset] = static_cast<uint8_t>(v);
    b[offset + 1] = static_cast<uint8_t>(v >> 8);
    return 2;
}
int BsonMsg::WriteInt16(uint8_t* b, int offset, int16_t v) {
    return WriteUInt16(b, offset, static_cast<uint16_t>(v));
}
int BsonMsg::WriteUInt32(uint8_t* b, int offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    return 4;
}
int BsonMsg::WriteInt32(uint8_t* b, int offset, int32_t v) {
    return WriteUInt32(b, offset, static_cast<uint32_t>(v));
}
int BsonMsg::WriteDouble(uint8_t* b, int offset, double v) {
    uint64_t bits;
    // memcpy takes the bit pattern without breaking the aliasing rules; the shifts below then fix
    // the byte order.
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) b[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
    return 8;
}
int BsonMsg::WriteString(uint8_t* b, int offset, std::string_view text) {
    const char* p = text.data();
    const size_t n = text.size();
    uint8_t* out = b + offset;
    // Keys and most texts are short: the first and last eight (or four) bytes cover them
    // without a library call.
    if (n >= 8 && n <= 16) {
        // The two copies may overlap: for 11 bytes they cover 0 to 7 and 3 to 10. Beyond 16 bytes
        // they would leave a gap in the middle, so longer texts go to the plain copy.
        std::memcpy(out, p, 8);
        std::memcpy(out + n - 8, p + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(out, p, 4);
        std::memcpy(out + n - 4, p + n - 4, 4);
    } else if (n > 0) {
        std::memcpy(out, p, n);
    }
    return static_cast<int>(n);
}
uint16_t BsonMsg::ReadUInt16(const uint8_t* b, int offset) {
    return static_cast<uint16_t>(b[offset] | (b[offset + 1] << 8));
}
uint32_t BsonMsg::ReadUInt32(const uint8_t* b, int offset) {
    uint32_t v = 0;
    // The cast comes before the shift, because a byte of 128 or more moved up by 24 bits would not
    // fit a signed int.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[offset + i]) << (8 * i);
    return v;
}
double BsonMsg::ReadDouble(const uint8_t* b, int offset) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(b[offset + i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// ---- key tables ---------------------------------------------------------------------------------

namespace {

// Most messages have a few dozen keys; 256 slots (2 KB) hold 128 before the table grows.
constexpr uint32_t kInitialSlots = 256;

// Key text may start at any address, so it is loaded through memcpy. The result follows the host's
// byte order, which does no harm because hashes and comparisons are not written into messages.
uint64_t Load64(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
uint64_t Load32(const char* p) {
    // Widened to 64 bits on return, so that Hash() can shift it up by 32 and join two loads.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Equal texts, without a library call for the short keys messages have: the first and the
// last eight (or four) bytes cover every byte of a key up to sixteen long.
[[gnu::always_inline]] inline bool SameText(std::string_view a, std::string_view b) {
    size_t n = a.size();
    if (n != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    if (n >= 8 && n <= 16) return Load64(p) == Load64(q) && Load64(p + n - 8) == Load64(q + n - 8);
    if (n >= 4 && n < 8) return Load32(p) == Load32(q) && Load32(p + n - 4) == Load32(q + n - 4);
    // Reached by lengths 0 to 3 and above 16. Length 0 is settled first, since an empty view may
    // hold a null pointer, which memcmp must not get.
    return n == 0 || std::memcmp(p, q, n) == 0;
}

}  // namespace

// The slot count has to be a power of two, as intern() turns a hash into a position with a mask.
// Doubling keeps it so.
KeyDictionary::KeyDictionary(int maxProbes) : maxProbes_(maxProbes), slots_(kInitialSlots) {
    entries_.reserve(kInitialSlots / 2);
}

// Eight bytes at a time (the last eight overlapping the ones before); a short key is read as
// its first and last bytes, which with the length tell every key of that length apart.
uint32_t KeyDictionary::Hash(std::string_view key) {
    const char* p = key.data();
    size_t n = key.size();
    // The length goes into the starting value, so that keys of different length with the same
    // sampled bytes start apart.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    auto mix = [&h](uint64_t v) {
        h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    };
    if (n >= 8) {
        // Leaves 1 to 8 bytes for the last load, which reaches back over bytes already mixed. An
        // 11-byte key mixes bytes 0 to 7, then 3 to 10; an 8-byte key is mixed once.
        for (; n > 8; p += 8, n -= 8) mix(Load64(p));
        mix(Load64(p + n - 8));
    } else if (n >= 4) {
        mix(Load32(p) << 32 | Load32(p + n - 4));
    } else if (n > 0) {
        // First, middle and last byte cover lengths 1 to 3 completely: "ab" gives a, b, b. The
        // casts keep bytes above 127 from spreading their sign into the other fields.
        mix(uint64_t{static_cast<uint8_t>(p[0])} << 16 | static_cast<uint8_t>(p[n / 2]) << 8 |
            static_cast<uint8_t>(p[n - 1]));
    }
    return static_cast<uint32_t>(h >> 32);
}

// Returns the key's number, counted from 1 in order of first appearance, and sets added when the
// key is new. That order is what lets both ends of a message agree on numbers without sending
// them.
uint32_t KeyDictionary::intern(std::string_view key, uint32_t hash, bool& added) {
    const uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1;
    uint32_t pos = hash & mask;
    for (int probes = 0; slots_[pos].number != 0; ++probes, pos = (pos + 1) & mask) {
        // Bounds the work one key can cost. With a limit of 8, eight taken slots are compared and
        // a ninth taken one throws, before anything has been added.
        if (probes == maxProbes_) throw BsonException("bson keys collide too often");
        const Slot& s = slots_[pos];
        if (s.hash == hash && SameText(entries_[s.number - 1].key, key)) {
            added = false;
            return s.number;
        }
    }
    added = true;
    entries_.push_back(Entry{key, hash, pos});
    const uint32_t number = Count();
    // With 256 slots, key 128 still goes straight into its free slot; key 129 doubles the table to
    // 512.
    if (number * 2 <= slots_.size()) {
        slots_[pos] = Slot{hash, number};
    } else {
        // Kept at most half full, so runs stay short and a free slot is always found.
        slots_.assign(slots_.size() * 2, Slot{});
        const uint32_t wider = static_cast<uint32_t>(slots_.size()) - 1;
        // Puts back every entry, the new one included. The keys are known to differ, so no text is
        // compared, and each keeps its number because messages refer to it; only the slot changes.
        for (uint32_t n = 1; n <= number; ++n) {
            Entry& e = entries_[n - 1];
            for (e.slot = e.hash & wider; slots_[e.slot].number != 0;)
                e.slot = (e.slot + 1) & wider;
            slots_[e.slot] = Slot{e.hash, n};
        }
    }
    return number;
}

void KeyDictionary::Clear() {
    // Frees just the slots in use, so the cost follows the number of keys and not the table size.
    // A table that has grown keeps its size for the next message.
    for (const Entry& e : entries_) slots_[e.slot] = Slot{};
    entries_.clear();
}

// ---- encoding -----------------------------------------------------------------------------------

void BsonMsg::throwTooSmall() {
    throw BsonException("bson buffer is too small when serialize");
}

// size is the end position counted from the start of the buffer, not the room after offset, and
// the result is the end position too. A null or None root yields the head byte alone. After an
// exception the buffer may hold part of a message.
int BsonMsg::Serialize(const JsonData* obj, uint8_t* buffer, int size, int offset) {
    // Key numbers hold for one message only. Left in place, they would make the next message refer
    // to keys its receiver has not been sent.
    OnExit reset{[this] {
        m_skeys.Clear();
        skeyNext_.assign(1, 0);
    }};
    wlimit_ = size;
    if (obj && obj->type != JsonType::Object && obj->type != JsonType::None)
        throw BsonException("bson message root is not an object");
    need(offset, 1);
    offset += WriteUInt8(buffer, offset, bson_head);
    // The root goes without an opening or closing mark; the end of the body closes it for the
    // decoder.
    if (obj) offset = Serialize_obj(obj, buffer, offset, true, 0);
    return offset;
}

// Writes a key's text once and a reference afterwards. For two objects with keys a and b, the
// first writes both texts, which become numbers 1 and 2, and the second writes key_index_1 with 1
// and then with 2. prev carries the last key's number from call to call.
[[gnu::always_inline]] inline int BsonMsg::Serialize_key(std::string_view key, uint8_t* buffer,
                                                         int offset, uint32_t& prev) {
    if (key.size() > max_key_len) throw BsonException("bson object key length is more than max");
    // Objects of one kind repeat their keys in one order, so the key that came after the
    // previous one last time is tried before the table.
    uint32_t index = skeyNext_[prev];
    if (index == 0 || !SameText(m_skeys.Key(index), key)) {
        bool added = false;
        index = m_skeys.intern(key, KeyDictionary::Hash(key), added);
        // The latest follower replaces the older guess, so the shortcut adapts when objects of
        // another kind begin.
        skeyNext_[prev] = index;
        if (added) {
            need(offset, 1 + static_cast<int>(key.size()));
            offset += WriteUInt8(buffer, offset, static_cast<uint8_t>(key.size()));
            offset += WriteString(buffer, offset, key);
            // A new key needs its own entry at once, as the next call reads skeyNext_ at this
            // number.
            skeyNext_.push_back(0);
            prev = index;
            return offset;
        }
    }
    prev = index;
    // Number 255 takes two bytes and 256 takes three. A key numbered above 65535 can still go out
    // as text the first time; only its repetition throws.
    if (index <= 255) {
        need(offset, 2);
        offset += WriteUInt8(buffer, offset, key_index_1);
        offset += WriteUInt8(buffer, offset, static_cast<uint8_t>(index));
    } else if (index <= 65535) {
        need(offset, 3);
        offset += WriteUInt8(buffer, offset, key_index_2);
        offset += WriteUInt16(buffer, offset, static_cast<uint16_t>(index));
    } else {
        throw BsonException("bson object total different key is more than max : 65535");
    }
    return offset;
}

// Picks the narrowest form, unsigned for values from 0 up: 200 becomes Uint1, -200 becomes Int2.
// Callers pass only values within 32 signed bits. The type may change on the way: 70000 goes as
// Uint4, which the decoder returns as a Long.
int BsonMsg::serializeInt(int64_t v, uint8_t* buffer, int offset) {
    int width = v >= 0 ? (v <= 255     ? 1
                          : v <= 65535 ? 2
                                       : 4)
                       : (v >= -128     ? 1
                          : v >= -32768 ? 2
                                        : 4);
    // One check covers the mark and the value, so the writes below need none.
    need(offset, 1 + width);
    if (v >= 0) {
        if (v <= 255) {
            offset += WriteUInt8(buffer, offset, Uint1);
            offset += WriteUInt8(buffer, offset, static_cast<uint8_t>(v));
        } else if (v <= 65535) {
            offset += WriteUInt8(buffer, offset, Uint2);
            offset += WriteUInt16(buffer, offset, static_cast<uint16_t>(v));
        } else {
            offset += WriteUInt8(buffer, offset, Uint4);
            offset += WriteUInt32(buffer, offset, static_cast<uint32_t>(v));
        }
    } else if (v >= -128) {
        offset += WriteUInt8(buffer, offset, Int1);
        offset += WriteInt8(buffer, offset, static_cast<int8_t>(v));
    } else if (v >= -32768) {
        offset += WriteUInt8(buffer, offset, Int2);
        offset += WriteInt16(buffer, offset, static_cast<int16_t>(v));
    } else {
        offset += WriteUInt8(buffer, offset, Int4);
        offset += WriteInt32(buffer, offset, static_cast<int32_t>(v));
    }
    return offset;
}

int BsonMsg::Serialize_value(const JsonData* val, uint8_t* buffer, int offset, int depth) {
    // A null or None node falls to the default case and goes out as an empty object. Members like
    // that are skipped earlier, so this serves array elements, which keep their place.
    switch (val ? val->type : JsonType::None) {
        case JsonType::Array:
            return Serialize_arr(val, buffer, offset, depth + 1);
        case JsonType::String: {
            const std::string& s = val->inst_string;
            size_t n = s.size();
            size_t head = n <= 255 ? 2 : n <= 65535 ? 3 : 5;
            // Compared as size_t, so that a very long text is not cut by a conversion to int
            // before the check.
            if (n + head > static_cast<size_t>(wlimit_ - offset))
                throw BsonException("bson buffer is too small when serialize");
            if (n <= 255) {
                offset += WriteUInt8(buffer, offset, String1);
                offset += WriteUInt8(buffer, offset, static_cast<uint8_t>(n));
            } else if (n <= 65535) {
                offset += WriteUInt8(buffer, offset, String2);
                offset += WriteUInt16(buffer, offset, static_cast<uint16_t>(n));
            } else {
                offset += WriteUInt8(buffer, offset, String4);
                offset += WriteUInt32(buffer, offset, static_cast<uint32_t>(n));
            }
            offset += WriteString(buffer, offset, s);
            return offset;
        }
        case JsonType::Int:
            return serializeInt(val->inst_int, buffer, offset);
        case JsonType::Long: {
            int64_t v = val->inst_long;
            // A Long small enough takes the compact integer forms, so 5 stored as a Long arrives
            // as an Int.
            if (v >= INT32_MIN && v <= INT32_MAX) return serializeInt(v, buffer, offset);
            // Larger values travel as a double, which cannot tell big neighbours such as 2^53 and
            // 2^53 + 1 apart. Outside the limits the encoder refuses the number instead of sending
            // a rounded one.
            if (v < double_safe_min || v > double_safe_max)
                throw BsonException("bson object number is exceed double safe value");
            need(offset, 9);
            offset += WriteUInt8(buffer, offset, Long);
            offset += WriteDouble(buffer, offset, static_cast<double>(v));
            return offset;
        }
        case JsonType::Double: {
            double v = val->inst_double;
            char text[32];
            // Stands for no usable text: above 7, it sends infinities and NaN to the raw form.
            int n = 99;
            // Infinity too goes as the raw double: "inf" is no number text a peer must read.
            if (std::isfinite(v)) {
                // Fifteen digits give 0.5 as "0.5", five bytes with mark and length against nine
                // raw. One third needs a long text and goes raw. At most 7 characters keep the
                // text form from exceeding the raw one, and the bitwise comparison below also
                // tells -0 from 0.
                auto res =
                    std::to_chars(text, text + sizeof text, v, std::chars_format::general, 15);
                n = static_cast<int>(res.ptr - text);
            }
            double back;
            // The short text only when it reads back as the very same value; otherwise the
            // receiver would get a rounded number.
            if (n <= 7 && ParseWholeDouble(std::string_view(text, n), back) &&
                std::memcmp(&back, &v, 8) == 0) {
                need(offset, 2 + n);
                offset += WriteUInt8(buffer, offset, Doublestr);
                offset += WriteUInt8(buffer, offset, static_cast<uint8_t>(n));
                offset += WriteString(buffer, offset, std::string_view(text, n));
            } else {
                need(offset, 9);
                offset += WriteUInt8(buffer, offset, Double);
                offset += WriteDouble(buffer, offset, v);
            }
            return offset;
        }
        case JsonType::Boolean:
            // There is no boolean mark, so true and false arrive as the Ints 1 and 0.
            need(offset, 2);
            offset += WriteUInt8(buffer, offset, Uint1);
            offset += WriteUInt8(buffer, offset, val->inst_boolean ? 1 : 0);
            return offset;
        default:
            return Serialize_obj(val, buffer, offset, false, depth + 1);
    }
}

int BsonMsg::Serialize_arr(const JsonData* arr, uint8_t* buffer, int offset, int depth) {
    // Limits the recursion, and with it the stack used. Arrays and objects both add a level, the
    // root being level 0.
    if (depth > max_depth) throw BsonException("bson message nesting is too deep");
    need(offset, 1);
    offset += WriteUInt8(buffer, offset, Arr);
    for (const JsonData* e : arr->inst_array) offset = Serialize_value(e, buffer, offset, depth);
    need(offset, 1);
    // The element count is not sent; this mark alone tells the decoder where the array stops.
    offset += WriteUInt8(buffer, offset, End);
    return offset;
}

int BsonMsg::Serialize_obj(const JsonData* obj, uint8_t* buffer, int offset, bool isroot,
                           int depth) {
    if (depth > max_depth) throw BsonException("bson message nesting is too deep");
    if (!isroot) {
        need(offset, 1);
        offset += WriteUInt8(buffer, offset, Obj);
    }
    if (obj && obj->type == JsonType::Object) {
        // Each object starts from entry 0 and keeps its own prev, so a nested object does not
        // disturb the key sequence of the one around it.
        uint32_t prev = 0;
        for (const JsonData::Member& m : obj->Members()) {
            // An empty member is left out together with its key; the receiver sees the key as
            // absent.
            if (!m.second || m.second->type == JsonType::None) continue;
            offset = Serialize_key(m.first, buffer, offset, prev);
            offset = Serialize_value(m.second, buffer, offset, depth);
        }
    }
    if (!isroot) {
        need(offset, 2);
        offset += WriteUInt8(buffer, offset, key_dummy_len);
        offset += WriteUInt8(buffer, offset, End);
    }
    return offset;
}

// ---- decoding -----------------------------------------------------------------------------------

void BsonMsg::throwTruncated() {
    throw BsonException("bson body is truncated when deserialize");
}

// len counts from offset, unlike the size given to Serialize(). The returned pointer owns the
// whole tree.
JsonPtr BsonMsg::Deserialize(const uint8_t* buffer, int offset, int len) {
    OnExit reset{[this] {
        m_dkeys.Clear();
        dkeyNumbers_.clear();
        dkeySeen_.clear();
        objects_ = 0;
    }};
    // The length is tested first, so an empty body is refused without reading a byte.
    if (len < 1 || buffer[offset] != bson_head) throw BsonException("invalid bson head");
    Body in{buffer, offset + 1, offset + len};
    pool_ = &JsonData::pool();
    // Owned from the start, so an exception anywhere below releases all that has been built.
    JsonPtr root(pool_->Get());
    Deserialize_obj(in, root.get(), 0);
    return root;
}

[[gnu::always_inline]] inline bool BsonMsg::Deserialize_key(Body& in, uint32_t& number) {
    const uint8_t* const buffer = in.buffer;
    const int end = in.end;
    int& offset = in.offset;
    Have(offset, 1, end);
    uint8_t b = ReadUInt8(buffer, offset++);
    if (b <= max_key_len) {
        Have(offset, b, end);
        std::string_view text = ReadString(buffer, offset, b);
        offset += b;
        bool added = false;
        number = m_dkeys.intern(text, KeyDictionary::Hash(text), added);
        // Keeps one mark for each distinct key, in step with the table, as Deserialize_obj()
        // indexes it by number.
        if (added) dkeySeen_.emplace_back();
        // References count the texts in the body, repeated ones included, so each text gets an
        // entry. For texts a, a, b the entries are 1, 1, 2, and reference 3 gives number 2, which
        // is b.
        dkeyNumbers_.push_back(number);
        return true;
    }
    int index;
    switch (b) {
        case key_dummy_len:
            return false;
        case key_index_2:
            Have(offset, 2, end);
            index = ReadUInt16(buffer, offset);
            offset += 2;
            if (index < 1 || index > static_cast<int>(dkeyNumbers_.size()))
                throw BsonException("bson key index2 is invalid when deserialize");
            break;
        case key_index_1:
            Have(offset, 1, end);
            index = ReadUInt8(buffer, offset);
            offset += 1;
            if (index < 1 || index > static_cast<int>(dkeyNumbers_.size()))
                throw BsonException("bson key index1 is invalid when deserialize");
            break;
        default:
            throw BsonException("bson key len is invalid when deserialize");
    }
    // References start at 1 and the vector at 0; the range checks above make this index valid.
    number = dkeyNumbers_[index - 1];
    return true;
}

void BsonMsg::Deserialize_obj(Body& in, JsonData* obj, int depth) {
    const uint8_t* const buffer = in.buffer;
    const int end = in.end;
    int& offset = in.offset;
    if (depth > max_depth) throw BsonException("bson message nesting is too deep");
    obj->type = JsonType::Object;
    const uint32_t self = ++objects_;
    // Running out of bytes between members ends the object too, which is how the root closes.
    while (offset < end) {
        uint32_t number = 0;
        bool hasKey = Deserialize_key(in, number);
        Have(offset, 1, end);
        uint8_t code = ReadUInt8(buffer, offset++);
        if (code == End) break;
        if (!hasKey) {
            // The value is read first, so a body broken in it too fails there.
            JsonPtr orphan(pool_->Get());
            Deserialize_value(in, code, orphan.get(), depth);
            throw BsonException("bson object member has no key when deserialize");
        }
        // A repeated key replaces the value. Objects are numbered in the order begun, so a
        // mark from an earlier object means the key is new here; one from a later object was
        // left by a member's value nested inside this one and hides whether this object has
        // the key, so only then is it looked up.
        std::string_view key = m_dkeys.Key(number);
        KeySeen& seen = dkeySeen_[number - 1];
        // In {"a":{"a":1},"a":2} the outer object is 1 and the inner one 2. At the second outer
        // "a" the mark says 2, which is later than 1, so findKey() looks it up, finds position 0,
        // and the 2 replaces the inner object.
        int at = seen.object == self  ? static_cast<int>(seen.member)
                 : seen.object > self ? obj->findKey(key)
                                      : -1;
        if (at >= 0) {
            JsonData::Release(obj->inst_object[at].second);
            // Cleared before a new node is fetched, so if that throws, the tree does not hold a
            // node already released.
            obj->inst_object[at].second = nullptr;
        } else {
            // The count before the append is the position the new member gets.
            at = static_cast<int>(obj->members_);
            obj->appendMember(key, nullptr);
        }
        // Written before the value is read: keys nested in the value can make dkeySeen_ grow,
        // which would leave this reference dangling.
        seen = KeySeen{self, static_cast<uint32_t>(at)};
        // In the tree before it is filled, so whatever is thrown the root releases it.
        JsonData* value = obj->inst_object[at].second = pool_->Get();
        Deserialize_value(in, code, value, depth);
    }
}

void BsonMsg::Deserialize_arr(Body& in, JsonData* arr, int depth) {
    const uint8_t* const buffer = in.buffer;
    const int end = in.end;
    int& offset = in.offset;
    if (depth > max_depth) throw BsonException("bson message nesting is too deep");
    arr->type = JsonType::Array;
    while (offset < end) {
        Have(offset, 1, end);
        uint8_t code = ReadUInt8(buffer, offset++);
        if (code == End) break;
        // The slot exists before the node is fetched, so a node has an owner as soon as it is
        // obtained, and a failed fetch leaves only a null element.
        arr->inst_array.push_back(nullptr);
        JsonData* value = arr->inst_array.back() = pool_->Get();
        Deserialize_value(in, code, value, depth);
    }
}

// Copies len bytes into the node, so its text does not depend on the buffer afterwards. The repair
// branch appends, so it counts on the node's string being empty.
void BsonMsg::deserializeString(Body& in, JsonData* node, int len) {
    const uint8_t* const buffer = in.buffer;
    const int end = in.end;
    int& offset = in.offset;
    Have(offset, len, end);
    std::string_view text = ReadString(buffer, offset, len);
    offset += len;
    node->type = JsonType::String;
    if (engine::json::isValidUtf8(text))
        node->inst_string.assign(text.data(), text.size());
    else  // a peer's text goes on into records, whose writer refuses what is not UTF-8
        engine::json::appendRepairedUtf8(node->inst_string, text);
}

inline void BsonMsg::Deserialize_value(Body& in, uint8_t code, JsonData* node, int depth) {
    const uint8_t* const buffer = in.buffer;
    const int end = in.end;
    int& offset = in.offset;
    auto setInt = [node](int32_t v) {
        node->type = JsonType::Int;
        node->inst_int = v;
    };
    switch (code) {
        case String1:
            Have(offset, 1, end);
            // The offset moves past the length first, because deserializeString() starts reading
            // at in.offset.
            offset += 1;
            return deserializeString(in, node, buffer[offset - 1]);
        case String2:
            Have(offset, 2, end);
            offset += 2;
            return deserializeString(in, node, ReadUInt16(buffer, offset - 2));
        case String4: {
            Have(offset, 4, end);
            uint32_t len = ReadUInt32(buffer, offset);
            offset += 4;
            // Compared as unsigned before the cast: a length of 0xFFFFFFFF would turn into -1 as
            // an int and slip under a signed check.
            if (len > static_cast<uint32_t>(end - offset))
                throw BsonException("bson body is truncated when deserialize");
            return deserializeString(in, node, static_cast<int>(len));
        }
        case Int1:
            Have(offset, 1, end);
            offset += 1;
            return setInt(ReadInt8(buffer, offset - 1));
        case Int2:
            Have(offset, 2, end);
            offset += 2;
            return setInt(ReadInt16(buffer, offset - 2));
        case Int4:
            Have(offset, 4, end);
            offset += 4;
            return setInt(ReadInt32(buffer, offset - 4));
        case Uint1:
            Have(offset, 1, end);
            offset += 1;
            return setInt(ReadUInt8(buffer, offset - 1));
        case Uint2:
            Have(offset, 2, end);
            offset += 2;
            return setInt(ReadUInt16(buffer, offset - 2));
        case Uint4:
            Have(offset, 4, end);
            offset += 4;
            // Values reach 4294967295, more than an Int node holds, so this form gives a Long even
            // for small numbers.
            node->type = JsonType::Long;
            node->inst_long = ReadUInt32(buffer, offset - 4);
            return;
        case Double:
            Have(offset, 8, end);
            offset += 8;
            node->type = JsonType::Double;
            node->inst_double = ReadDouble(buffer, offset - 8);
            return;
        case Doublestr: {
            Have(offset, 1, end);
            int len = ReadUInt8(buffer, offset++);
            Have(offset, len, end);
            double v;
            // The text must be a number from its first to its last byte, so a length of 0 is
            // refused as well.
            if (!ParseWholeDouble(ReadString(buffer, offset, len), v))
                throw BsonException("bson double string is invalid when deserialize");
            offset += len;
            node->type = JsonType::Double;
            node->inst_double = v;
            return;
        }
        case Long: {
            Have(offset, 8, end);
            double v = ReadDouble(buffer, offset);
            offset += 8;
            // Any whole number a 64-bit integer holds is taken, as a peer may send; NaN and
            // values beyond that range have none to give.
            if (!(v >= -0x1p63 && v < 0x1p63))
                throw BsonException("bson long value is invalid when deserialize");
            node->type = JsonType::Long;
            node->inst_long = static_cast<int64_t>(v);
            return;
        }
        case Arr:
            // Depth grows here as it does in the encoder, so both directions stop at the same
            // nesting.
            return Deserialize_arr(in, node, depth + 1);
        case Obj:
            return Deserialize_obj(in, node, depth + 1);
        default:
            throw BsonException("bson unkowned value type when deserialize");
    }
}
