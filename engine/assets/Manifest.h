// The list of every package of one content version: name, 128-bit content hash (MD5 of the
// package file, 32 lower-case hex digits), size and direct dependencies. It travels as the
// asset "AssetBundleManifest" (kind Manifest) of its own package, holding JSON text:
//   {"format": 1, "version": 3,
//    "packages": [{"name": "prefabs/ui", "hash": "…32 hex…", "size": 1234,
//                  "dependencies": ["ui/common"]}, …]}
// Package names are later used as file names, so the reader accepts only relative names
// without "..", backslashes or control characters.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Package.h"

namespace engine::assets {

struct ManifestEntry {
    std::string name;
    std::string hash;
    uint64_t size = 0;
    std::vector<std::string> dependencies;
};

class Manifest {
public:
    static constexpr std::string_view kAssetName = "AssetBundleManifest";

    Manifest() = default;
    explicit Manifest(std::vector<ManifestEntry> entries, int version = 0);

    // Throw PackageError naming the fault.
    static std::shared_ptr<Manifest> parse(std::string_view json);
    // From a loaded manifest package.
    static std::shared_ptr<Manifest> fromPackage(const Package& package);
    std::string toJson() const;

    int version() const { return version_; }
    // Names in manifest order.
    std::vector<std::string> GetAllAssetBundles() const;
    bool has(std::string_view name) const { return find(name) != nullptr; }
    const ManifestEntry* find(std::string_view name) const;
    // Empty for an unknown name.
    std::string GetAssetBundleHash(std::string_view name) const;
    std::vector<std::string> GetDirectDependencies(std::string_view name) const;
    // Direct and indirect, each once, nearest first; a cycle ends where it closes.
    std::vector<std::string> GetAllDependencies(std::string_view name) const;
    const std::vector<ManifestEntry>& entries() const { return entries_; }

    static bool isSafeName(std::string_view name);
    static bool isHash(std::string_view text);

private:
    void check() const;
    std::vector<ManifestEntry> entries_;
    std::unordered_map<std::string, size_t> byName_;
    int version_ = 0;
};

// MD5 of the bytes as 32 lower-case hex digits (OpenSSL EVP).
std::string md5Hex(std::span<const uint8_t> bytes);

}  // namespace engine::assets
