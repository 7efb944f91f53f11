/*
 * Reads, checks, writes and queries the package list of one content version. JSON text goes
 * through parse, which checks shapes and types, and then through the constructor, which indexes
 * the names and runs check on names, hashes and dependencies. A list built directly from entries
 * passes the same check, so lookups can rely on unique names and on dependencies that are in the
 * list.
 */
#include "engine/assets/Manifest.h"

#include <openssl/evp.h>

#include <unordered_set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Hex.h"
#include "engine/json/Json.h"

namespace engine::assets {

// byName_ holds positions in entries_, so the entries must keep their order afterwards. A repeated
// name overwrites the earlier position here, but check then throws and no such object comes to
// exist.
Manifest::Manifest(std::vector<ManifestEntry> entries, int version)
    : entries_(std::move(entries)), version_(version) {
    for (size_t i = 0; i < entries_.size(); ++i) byName_[entries_[i].name] = i;
    check();
}

bool Manifest::isSafeName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/')
        return false;
    // Unsigned, so that UTF-8 bytes above 0x7f do not turn negative and count as control
    // characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return false;
    // Tests each part between slashes. For "ui/common" the parts are [0, 2) and [3, 9); start then
    // becomes 10, past the size of 9, and the loop ends. A double slash gives an empty part and is
    // refused.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// Upper-case digits are refused, so a digest has one spelling and hashes can be compared as plain
// strings.
bool Manifest::isHash(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void Manifest::check() const {
    std::unordered_set<std::string> seen;
    for (const ManifestEntry& e : entries_) {
        if (!isSafeName(e.name))
            throw PackageError(fmt::format("manifest: bad package name '{}'", e.name));
        if (!seen.insert(e.name).second)
            throw PackageError(fmt::format("manifest: package '{}' twice", e.name));
        if (!isHash(e.hash))
            throw PackageError(
                fmt::format("manifest: package '{}': hash is not 32 hex digits", e.name));
    }
    // A second pass, because a package may depend on one that stands later in the list, so seen
    // must be complete first. A direct self-reference is refused here, but a longer cycle such as
    // a to b to a passes; GetAllDependencies copes with it.
    for (const ManifestEntry& e : entries_)
        for (const std::string& d : e.dependencies) {
            if (d == e.name)
                throw PackageError(fmt::format("manifest: package '{}' depends on itself", e.name));
            if (!seen.count(d))
                throw PackageError(
                    fmt::format("manifest: package '{}' depends on unknown '{}'", e.name, d));
        }
}

std::shared_ptr<Manifest> Manifest::parse(std::string_view json) {
    nlohmann::json doc;
    try {
        doc = engine::json::parsePlain(json);
    } catch (const std::exception& e) {
        throw PackageError(fmt::format("manifest: not JSON: {}", e.what()));
    }
    if (!doc.is_object()) throw PackageError("manifest: expected an object");
    auto fmtIt = doc.find("format");
    // The type is tested before the value because get would turn 1.5 into 1 and let it through.
    if (fmtIt == doc.end() || !fmtIt->is_number_integer() || fmtIt->get<int64_t>() != 1)
        throw PackageError("manifest: unknown format");
    int version = 0;
    if (auto v = doc.find("version"); v != doc.end()) {
        // The range is checked at 64 bits, before the cast to int could cut the value. A manifest
        // without a version keeps 0.
        if (!v->is_number_integer() || v->get<int64_t>() < 0 || v->get<int64_t>() > INT32_MAX)
            throw PackageError("manifest: 'version' must be a whole number");
        version = static_cast<int>(v->get<int64_t>());
    }
    auto list = doc.find("packages");
    if (list == doc.end() || !list->is_array()) throw PackageError("manifest: 'packages' missing");
    std::vector<ManifestEntry> entries;
    entries.reserve(list->size());
    size_t i = 0;
    for (const auto& p : *list) {
        if (!p.is_object())
            throw PackageError(fmt::format("manifest: package {} is not an object", i));
        ManifestEntry e;
        auto name = p.find("name");
        auto hash = p.find("hash");
        if (name == p.end() || !name->is_string())
            throw PackageError(fmt::format("manifest: package {}: 'name' missing", i));
        if (hash == p.end() || !hash->is_string())
            throw PackageError(fmt::format("manifest: package {}: 'hash' missing", i));
        e.name = name->get<std::string>();
        e.hash = hash->get<std::string>();
        if (auto size = p.find("size"); size != p.end()) {
            // The JSON library stores parsed non-negative integers as unsigned, so this refuses
            // negative numbers and fractions. A missing size stays 0.
            if (!size->is_number_unsigned())
                throw PackageError(fmt::format("manifest: package {}: bad 'size'", i));
            e.size = size->get<uint64_t>();
        }
        if (auto deps = p.find("dependencies"); deps != p.end()) {
            if (!deps->is_array())
                throw PackageError(fmt::format("manifest: package {}: bad 'dependencies'", i));
            for (const auto& d : *deps) {
                if (!d.is_string())
                    throw PackageError(fmt::format("manifest: package {}: bad dependency", i));
                e.dependencies.push_back(d.get<std::string>());
            }
        }
        entries.push_back(std::move(e));
        ++i;
    }
    return std::make_shared<Manifest>(std::move(entries), version);
}

std::shared_ptr<Manifest> Manifest::fromPackage(const Package& package) {
    const AssetEntry* e = package.find(kAssetName, AssetKind::Manifest);
    if (!e) throw PackageError(fmt::format("{}: no manifest inside", package.origin()));
    const std::vector<uint8_t> bytes = package.read(*e);
    // The view points into the local bytes, which is enough because parse copies the strings it
    // keeps.
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string Manifest::toJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const ManifestEntry& e : entries_)
        list.push_back({{"name", e.name},
                        {"hash", e.hash},
                        {"size", e.size},
                        {"dependencies", e.dependencies}});
    // Writes the format number that parse insists on, so the text can be read back.
    nlohmann::json doc = {{"format", 1}, {"version", version_}, {"packages", std::move(list)}};
    return doc.dump(1);
}

std::vector<std::string> Manifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const ManifestEntry& e : entries_) out.push_back(e.name);
    return out;
}

// The pointer leads into entries_ and is good only while the manifest lives.
const ManifestEntry* Manifest::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : &entries_[it->second];
}

std::string Manifest::GetAssetBundleHash(std::string_view name) const {
    const ManifestEntry* e = find(name);
    return e ? e->hash : std::string();
}

std::vector<std::string> Manifest::GetDirectDependencies(std::string_view name) const {
    const ManifestEntry* e = find(name);
    return e ? e->dependencies : std::vector<std::string>{};
}

// Breadth-first walk. The starting name is seeded into seen, so a cycle back to it does not list
// it. With a needing b and c, both needing d, and d needing a, the queue grows to b, c, d, d, a
// and the result is b, c, d.
std::vector<std::string> Manifest::GetAllDependencies(std::string_view name) const {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen{std::string(name)};
    std::vector<std::string> queue = GetDirectDependencies(name);
    for (size_t i = 0; i < queue.size(); ++i) {
        if (!seen.insert(queue[i]).second) continue;
        out.push_back(queue[i]);
        // The queue grows while it is walked, hence the index loop: push_back may move the storage
        // and would break iterators. The dependencies come as a copy, so moving strings out leaves
        // the manifest intact.
        for (std::string& d : GetDirectDependencies(queue[i])) queue.push_back(std::move(d));
    }
    return out;
}

std::string md5Hex(std::span<const uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The chain stops at the first failing step. The context is freed before the throw, so neither
    // outcome leaks it, and freeing null is allowed.
    const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx, bytes.data(), bytes.size()) == 1 &&
                    EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) throw PackageError("md5: digest failed");
    return encodeHex(digest, length);
}

}  // namespace engine::assets
