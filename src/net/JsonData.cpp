// Sections: life cycle, kind and structure, conversions, text, comparison.

#include "src/net/JsonData.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <tuple>

#include "engine/json/Json.h"

namespace {

// Builds, edits, converts, prints and compares trees of JSON nodes whose storage is recycled
// through one pool per thread. Create takes a node from the calling thread's pool, and Release
// empties a tree and hands its nodes back, so a recycled node starts as None and takes its kind
// from its first use. An object keeps its members in insertion order in a slot array, of which
// only the first members_ are live, and adds a hash index once it is large enough. Lookups, edits
// and removal all go through findKey, which trusts that index whenever it is not empty. The
// conversions, the text writer and the comparison walk the same nodes without changing them.
const char* const kNotDictionary = "Instance of JsonData is not a dictionary";
const char* const kNotList = "Instance of JsonData is not a list";

// Parses the whole text as a double, as the conversions of numeric text do.
bool ParseDouble(std::string_view text, double& out) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    // from_chars takes a leading minus but not a plus, so the plus is skipped by hand.
    if (begin < end && text[begin] == '+') ++begin;
    if (begin == end) return false;
    auto res = std::from_chars(text.data() + begin, text.data() + end, out);
    // The whole trimmed text has to be used up: " 12.5 " gives 12.5, while "12abc" stops at the
    // 'a' and fails. `out` means something only when this returns true.
    return res.ec == std::errc() && res.ptr == text.data() + end;
}

// Truncation toward zero that saturates instead of being undefined outside the range.
template <typename I>
I Truncate(double v) {
    if (std::isnan(v)) return 0;
    // For int64_t the maximum has no exact double and rounds up to 2^63, a value the cast below
    // could not hold. Comparing with >= rather than > catches exactly that one.
    if (v >= static_cast<double>(std::numeric_limits<I>::max()))
        return std::numeric_limits<I>::max();
    if (v <= static_cast<double>(std::numeric_limits<I>::min()))
        return std::numeric_limits<I>::min();
    return static_cast<I>(v);
}

// ---- life cycle ---------------------------------------------------------------------------------

// Every node made or released asks for its thread's pool, so the lookup is one thread-local
// read once the pool is known.
thread_local ObjectPool<JsonData>* t_pool = nullptr;

// Slow path of pool(), reached while this thread's t_pool is still null. It sets t_pool, so later
// calls on the thread skip it.
[[gnu::noinline]] ObjectPool<JsonData>& ThreadPool() {
    // One pool per thread, so the server's loop threads never share a free list. The main
    // thread's pool is a global that is never freed (trees held by statics may be released
    // late); another thread's pool goes with its thread.
    static ObjectPool<JsonData>* const s_main = new ObjectPool<JsonData>(20);
    // On Linux the main thread is the one whose thread id equals the process id.
    if (gettid() == getpid()) {
        t_pool = s_main;
    } else {
        thread_local ObjectPool<JsonData> own(20);
        t_pool = &own;
    }
    return *t_pool;
}

}  // namespace

// The pool belongs to the calling thread, not to the node: a tree released on another thread than
// the one that built it ends up in the releasing thread's pool.
ObjectPool<JsonData>& JsonData::pool() {
    return t_pool ? *t_pool : ThreadPool();
}

JsonPtr JsonData::Create() {
    return JsonPtr(pool().Get());
}

JsonPtr JsonData::Create(bool v) {
    JsonPtr d = Create();
    d->type = JsonType::Boolean;
    d->inst_boolean = v;
    return d;
}
JsonPtr JsonData::Create(double v) {
    JsonPtr d = Create();
    d->type = JsonType::Double;
    d->inst_double = v;
    return d;
}
JsonPtr JsonData::Create(int32_t v) {
    JsonPtr d = Create();
    d->type = JsonType::Int;
    d->inst_int = v;
    return d;
}
JsonPtr JsonData::Create(int64_t v) {
    JsonPtr d = Create();
    d->type = JsonType::Long;
    d->inst_long = v;
    return d;
}
JsonPtr JsonData::Create(std::string_view v) {
    JsonPtr d = Create();
    d->type = JsonType::String;
    // Assigning into the node's own string copies the text, so the caller's view may end after
    // this call, and a recycled node can reuse the buffer it already has.
    d->inst_string.assign(v.data(), v.size());
    return d;
}

// Takes back a node with everything below it. Clear has to run before Put, since it both returns
// the children and leaves the type at None for the next user. The pointer must not be used
// afterwards.
void JsonData::Release(JsonData* node) {
    if (!node) return;
    node->Clear();
    pool().Put(node);
}

// Empties this node but does not return it to the pool; its children are returned. Containers
// recurse, so stack use grows with the depth of the tree.
void JsonData::Clear() {
    // Most nodes of a tree are numbers, which hold nothing to give back: they go straight to
    // the pool without a call of their own.
    auto release = [&nodes = pool()](JsonData* child) {
        // An object member may hold a null pointer, which stands for JSON null.
        if (!child) return;
        if (child->type == JsonType::Object || child->type == JsonType::Array ||
            child->type == JsonType::String)
            child->Clear();
        else
            child->type = JsonType::None;
        nodes.Put(child);
    };
    switch (type) {
        case JsonType::Array:
            for (JsonData* e : inst_array) release(e);
            inst_array.clear();
            break;
        case JsonType::Object:
            // The slots stay in inst_object for reuse, so each pointer is nulled as its node is
            // released; otherwise a parked slot would still point at a node the pool may hand out
            // again.
            for (Member& m : liveMembers()) release(std::exchange(m.second, nullptr));
            members_ = 0;
            // An empty index tells findKey to scan and indexKey to rebuild. Entries left behind
            // would send lookups to positions of the previous content.
            if (m_index) m_index->clear();
            break;
        case JsonType::String:
            inst_string.clear();
            break;
        default:
            break;
    }
    type = JsonType::None;
}

// ---- kind and structure -------------------------------------------------------------------------

void JsonData::setType(JsonType t) {
    if (type != JsonType::None)
        throw JsonInvalidOperation("The JsonData should be null when set type");
    type = t;
    if (t == JsonType::String) inst_string.clear();
}

// A None node turns into an object on first use, and the change stays even if the caller then
// fails: Get on a None node leaves an empty object behind and throws for the missing key.
void JsonData::ensureObject() {
    if (type == JsonType::None) type = JsonType::Object;
    if (type != JsonType::Object) throw JsonInvalidOperation(kNotDictionary);
}

void JsonData::ensureArray() {
    if (type == JsonType::None) type = JsonType::Array;
    if (type != JsonType::Array) throw JsonInvalidOperation(kNotList);
}

// Returns the member's position, or -1. A non-empty index is the final word, with no scan after a
// miss, so it must cover every live member. The scan stops at members_ because slots beyond it can
// still hold old keys.
int JsonData::findKey(std::string_view key) const {
    if (m_index && !m_index->empty()) {
        auto it = m_index->find(key);
        return it == m_index->end() ? -1 : static_cast<int>(it->second);
    }
    for (size_t i = 0; i < members_; ++i)
        if (inst_object[i].first == key) return static_cast<int>(i);
    return -1;
}

// Keeps the index complete. The first call on an empty index enters all live members, the later
// ones only the new position, so once the index is in use each append has to come through here.
void JsonData::indexKey(size_t position) {
    if (!m_index) m_index = new KeyIndex();
    if (m_index->empty()) {
        for (size_t i = 0; i < members_; ++i) m_index->emplace(inst_object[i].first, i);
    } else {
        m_index->emplace(inst_object[position].first, position);
    }
}

// Appends without looking for an existing key, so the caller must know that it is absent. The node
// is stored as it is and may be null.
void JsonData::appendNewMember(std::string_view key, JsonData* value) {
    // Slots parked by Clear are refilled before the array grows, which lets their key strings keep
    // their buffers.
    if (members_ < inst_object.size()) {
        Member& m = inst_object[members_];
        m.first.assign(key.data(), key.size());
        m.second = value;
    } else {
        inst_object.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                                 std::forward_as_tuple(value));
    }
    // members_ is raised first because indexKey counts on it to include the new member. The append
    // that reaches kIndexThreshold indexes everything so far; each later one adds a single entry.
    if (++members_ >= kIndexThreshold) indexKey(members_ - 1);
}

// Throws for a missing key, but returns null for a key that is present with a JSON null. The node
// stays owned by the tree.
JsonData* JsonData::Get(std::string_view key) {
    ensureObject();
    int i = findKey(key);
    if (i < 0) throw JsonAccessError("The given key '" + std::string(key) + "' was not present");
    return inst_object[i].second;
}

JsonData& JsonData::operator[](std::string_view key) {
    JsonData* value = Get(key);
    if (value) return *value;
    // The reader stores a JSON null as no node; a reference needs one.
    value = Create().release();
    // Get hands back only the value, so the position is looked up again. The slot held null, so
    // there is nothing to release.
    inst_object[findKey(key)].second = value;
    return *value;
}

// The object takes over `value` and releases the one it replaces; a replaced member keeps its
// place in the order. If this throws because the node is not an object, `value` has not been
// taken.
void JsonData::Set(std::string_view key, JsonData* value) {
    ensureObject();
    const int i = findKey(key);
    if (i < 0) {
        appendMember(key, value);
        return;
    }
    JsonData* old = inst_object[i].second;
    inst_object[i].second = value;
    // Setting the node that is already there must not release it, or the member would point into
    // the pool.
    if (old != value) Release(old);
}

JsonData* JsonData::At(int index) {
    ensureArray();
    if (index < 0 || static_cast<size_t>(index) >= inst_array.size())
        throw JsonAccessError("Index " + std::to_string(index) + " was out of range (count " +
                              std::to_string(inst_array.size()) + ")");
    return inst_array[index];
}

void JsonData::Add(JsonData* value) {
    // Nulls are kept out of arrays because toJson follows each element without a check. This
    // returns before ensureArray, so adding null neither turns a None node into an array nor
    // throws on another kind.
    if (!value) return;
    ensureArray();
    inst_array.push_back(value);
}

// Being const, this does not turn a None node into a container; it throws for None as for any
// scalar.
int JsonData::Count() const {
    if (type == JsonType::Object) return static_cast<int>(members_);
    if (type == JsonType::Array) return static_cast<int>(inst_array.size());
    throw JsonInvalidOperation("The JsonData instance has to be initialized first");
}

std::vector<std::string> JsonData::Keys() {
    ensureObject();
    std::vector<std::string> keys;
    keys.reserve(members_);
    for (const Member& m : Members()) keys.push_back(m.first);
    return keys;
}

// Never throws for the wrong kind and never changes it. A key whose value is JSON null counts as
// present.
bool JsonData::Contains(std::string_view key) const {
    return type == JsonType::Object && findKey(key) >= 0;
}

bool JsonData::TryGetValue(std::string_view key, JsonData*& value) const {
    // Cleared first so that every false return leaves null. True with a null `value` means the key
    // is there and holds JSON null.
    value = nullptr;
    if (type != JsonType::Object) return false;
    int i = findKey(key);
    if (i < 0) return false;
    value = inst_object[i].second;
    return true;
}

// Detaches the value and gives it to the caller, but the key stays with a fresh None node in its
// place. Count, Contains and the positions in the index are therefore unchanged. The result is
// null for a missing key and also for a member that held null.
JsonPtr JsonData::Remove(std::string_view key) {
    if (type != JsonType::Object) return nullptr;
    int i = findKey(key);
    if (i < 0) return nullptr;
    // Made before the member is touched, so a failed allocation leaves the object as it was.
    JsonPtr fresh = Create();
    JsonPtr old(inst_object[i].second);
    inst_object[i].second = fresh.release();
    return old;
}

// ---- conversions --------------------------------------------------------------------------------

int32_t JsonData::toInt() const {
    switch (type) {
        case JsonType::String: {
            double d;
            if (!ParseDouble(inst_string, d))
                throw JsonInvalidCast("Instance of JsonData doesn't hold a double string to Int32");
            // Text goes through double and then truncates and saturates: "3.9" gives 3, "-3.9"
            // gives -3 and "3000000000" gives 2147483647.
            return Truncate<int32_t>(d);
        }
        case JsonType::Int:
            return inst_int;
        case JsonType::Long:
            // A Long keeps its low 32 bits instead of saturating: 3000000000 becomes -1294967296,
            // while the same number held as a Double becomes 2147483647.
            return static_cast<int32_t>(static_cast<uint32_t>(inst_long));
        case JsonType::Double:
            return Truncate<int32_t>(inst_double);
        case JsonType::Boolean:
            return inst_boolean ? 1 : 0;
        case JsonType::None:
            return 0;
        default:
            throw JsonInvalidCast("Instance of JsonData doesn't hold a int");
    }
}

int64_t JsonData::toLong() const {
    switch (type) {
        case JsonType::String: {
            double d;
            if (!ParseDouble(inst_string, d))
                throw JsonInvalidCast("Instance of JsonData doesn't hold a double string to Int64");
            // Because the text is read as a double, integers beyond 2^53 are rounded:
            // "9007199254740993" gives 9007199254740992. A Long node returns its value exactly.
            return Truncate<int64_t>(d);
        }
        case JsonType::Int:
            return inst_int;
        case JsonType::Long:
            return inst_long;
        case JsonType::Double:
            return Truncate<int64_t>(inst_double);
        case JsonType::Boolean:
            return inst_boolean ? 1 : 0;
        case JsonType::None:
            return 0;
        default:
            throw JsonInvalidCast("Instance of JsonData doesn't hold a long");
    }
}

double JsonData::toDouble() const {
    switch (type) {
        case JsonType::String: {
            double d;
            if (!ParseDouble(inst_string, d))
                throw JsonInvalidCast("Instance of JsonData doesn't hold a double string");
            return d;
        }
        case JsonType::Int:
            return inst_int;
        case JsonType::Long:
            return static_cast<double>(inst_long);
        case JsonType::Double:
            return inst_double;
        case JsonType::Boolean:
            return inst_boolean ? 1.0 : 0.0;
        case JsonType::None:
            return 0.0;
        default:
            throw JsonInvalidCast("Instance of JsonData doesn't hold a double");
    }
}

// Unlike the numeric conversions this refuses strings, even numeric ones. A NaN counts as true,
// since it compares unequal to zero.
bool JsonData::toBool() const {
    switch (type) {
        case JsonType::Int:
            return inst_int != 0;
        case JsonType::Long:
            return inst_long != 0;
        case JsonType::Double:
            return inst_double != 0.0;
        case JsonType::Boolean:
            return inst_boolean;
        case JsonType::None:
            return false;
        default:
            throw JsonInvalidCast("Instance of JsonData doesn't hold a Boolean");
    }
}

// The plain value rather than JSON: strings come without quotes or escapes, Booleans are
// capitalized and None is empty. Containers throw; toJson is the one that prints them.
std::string JsonData::ToString() const {
    switch (type) {
        case JsonType::String:
            return inst_string;
        case JsonType::Int:
            return std::to_string(inst_int);
        case JsonType::Long:
            return std::to_string(inst_long);
        case JsonType::Double: {
            std::string s;
            WriteDouble(s, inst_double);
            return s;
        }
        case JsonType::Boolean:
            return inst_boolean ? "True" : "False";
        case JsonType::None:
            return {};
        default:
            throw JsonInvalidCast("Instance of JsonData doesn't hold a string");
    }
}

// ---- text ---------------------------------------------------------------------------------------

// Not the engine's writer (engine/json), whose text differs on purpose: it keeps ".0" on whole
// numbers and refuses what is not finite or not UTF-8, where a message must always go out and
// its reader needs only the value back (and repairs text that is not UTF-8 itself).
void JsonData::WriteDouble(std::string& out, double v) {
    char buf[32];
    // Without a format, to_chars writes the shortest text that reads back as the same double, such
    // as "1" for 1.0 and "0.1" for 0.1. That is at most 24 characters, so the buffer cannot run
    // out and the error code needs no check.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// Appends to `out` without clearing it, so that the recursion builds the whole document in one
// string.
void JsonData::toJson(std::string& out) const {
    switch (type) {
        case JsonType::None:
            out += "null";
            break;
        case JsonType::Object: {
            out.push_back('{');
            bool first = true;
            for (const Member& m : Members()) {
                if (!first) out.push_back(',');
                first = false;
                engine::json::appendQuoted(out, m.first);
                out.push_back(':');
                if (m.second)
                    m.second->toJson(out);
                else
                    out += "null";
            }
            out.push_back('}');
            break;
        }
        case JsonType::Array: {
            out.push_back('[');
            for (size_t i = 0; i < inst_array.size(); ++i) {
                if (i) out.push_back(',');
                inst_array[i]->toJson(out);
            }
            out.push_back(']');
            break;
        }
        case JsonType::String:
            engine::json::appendQuoted(out, inst_string);
            break;
        case JsonType::Int:
            out += std::to_string(inst_int);
            break;
        case JsonType::Long:
            out += std::to_string(inst_long);
            break;
        case JsonType::Double:
            // JSON has no text for these; null keeps the document readable.
            if (!std::isfinite(inst_double))
                out += "null";
            else {
                // Marks where this number starts, so the search below does not find a point or an
                // 'e' in text written earlier.
                size_t at = out.size();
                WriteDouble(out, inst_double);
                // A whole number beyond the 64-bit range must not read back as an integer.
                if (std::fabs(inst_double) >= 9.2e18 &&
                    out.find_first_of(".eE", at) == std::string::npos)
                    out += ".0";
            }
            break;
        case JsonType::Boolean:
            out += inst_boolean ? "true" : "false";
            break;
    }
}

std::string JsonData::toJson() const {
    std::string s;
    toJson(s);
    return s;
}

// ---- comparison ---------------------------------------------------------------------------------

bool JsonData::deepEquals(const JsonData* a, const JsonData* b) {
    auto isNone = [](const JsonData* d) { return !d || d->type == JsonType::None; };
    // A null pointer and a None node are the same value here, both being JSON null.
    if (isNone(a) || isNone(b)) return isNone(a) && isNone(b);
    auto isNumber = [](const JsonData* d) {
        return d->type == JsonType::Int || d->type == JsonType::Long || d->type == JsonType::Double;
    };
    if (isNumber(a) && isNumber(b)) {
        // Two integers are compared as 64-bit values, since going through double would make large
        // neighbours such as 2^53 and 2^53 + 1 equal.
        if (a->type != JsonType::Double && b->type != JsonType::Double)
            return a->toLong() == b->toLong();
        double x = a->toDouble(), y = b->toDouble();
        // NaN equals NaN here, against the usual rule, so a tree that holds one still equals its
        // copy.
        if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
        // Between two doubles 0.0 and -0.0 differ. Against an integer only the value counts, so
        // Int 0 equals Double -0.0 and Int 1 equals Double 1.0.
        if (a->type == JsonType::Double && b->type == JsonType::Double)
            return x == y && std::signbit(x) == std::signbit(y);
        return x == y;
    }
    if (a->type != b->type) return false;
    switch (a->type) {
        case JsonType::Object:
            if (a->members_ != b->members_) return false;
            for (size_t i = 0; i < a->members_; ++i) {
                // Members are compared position by position, so order matters: {"a":1,"b":2} does
                // not equal {"b":2,"a":1}.
                if (a->inst_object[i].first != b->inst_object[i].first) return false;
                if (!deepEquals(a->inst_object[i].second, b->inst_object[i].second)) return false;
            }
            return true;
        case JsonType::Array:
            if (a->inst_array.size() != b->inst_array.size()) return false;
            for (size_t i = 0; i < a->inst_array.size(); ++i)
                if (!deepEquals(a->inst_array[i], b->inst_array[i])) return false;
            return true;
        case JsonType::String:
            return a->inst_string == b->inst_string;
        case JsonType::Boolean:
            return a->inst_boolean == b->inst_boolean;
        default:
            return false;
    }
}
