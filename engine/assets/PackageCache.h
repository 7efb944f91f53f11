// Loaded packages kept by content hash, so that a package released and asked for again under the
// same hash is not read again. Bounded by the packages' file sizes; the least recently used go
// first. A package held elsewhere stays alive when it leaves the cache.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/assets/Package.h"

namespace engine::assets {

class PackageCache {
public:
    static constexpr uint64_t kDefaultLimit = 500ull * 1024 * 1024;

    explicit PackageCache(uint64_t limitBytes = kDefaultLimit) : limit_(limitBytes) {}

    std::shared_ptr<Package> find(std::string_view hash);
    // A package larger than the limit is not kept.
    void put(const std::string& hash, std::shared_ptr<Package> package);
    void clear();
    void setLimit(uint64_t bytes);
    uint64_t limit() const;
    uint64_t usedBytes() const;
    size_t count() const;

private:
    void trim();  // mutex held

    struct Item {
        std::string hash;
        std::shared_ptr<Package> package;
    };
    mutable std::mutex mutex_;
    uint64_t limit_;
    uint64_t used_ = 0;
    std::list<Item> lru_;  // most recent first
    std::unordered_map<std::string, std::list<Item>::iterator> byHash_;
};

}  // namespace engine::assets
