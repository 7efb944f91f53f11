/*
 * Keeps packages in a list ordered by last use, with a map from hash to list node. find moves a
 * hit to the front, put adds there, and trim drops from the back until used_ fits limit_. Public
 * methods take the mutex before touching this shared state.
 */
#include "engine/assets/PackageCache.h"

namespace engine::assets {

std::shared_ptr<Package> PackageCache::find(std::string_view hash) {
    std::lock_guard lock(mutex_);
    auto it = byHash_.find(std::string(hash));
    if (it == byHash_.end()) return nullptr;
    // splice relinks the node without copying it, so the iterator in byHash_ stays valid.
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->package;
}

void PackageCache::put(const std::string& hash, std::shared_ptr<Package> package) {
    if (hash.empty() || !package) return;
    std::lock_guard lock(mutex_);
    if (auto it = byHash_.find(hash); it != byHash_.end()) {
        used_ -= it->second->package->byteSize();
        lru_.erase(it->second);
        byHash_.erase(it);
    }
    // Comes after the removal above, so an oversized replacement still evicts the old package.
    if (package->byteSize() > limit_) return;
    used_ += package->byteSize();
    lru_.push_front({hash, std::move(package)});
    byHash_[hash] = lru_.begin();
    trim();
}

void PackageCache::clear() {
    std::lock_guard lock(mutex_);
    lru_.clear();
    byHash_.clear();
    used_ = 0;
}

void PackageCache::setLimit(uint64_t bytes) {
    std::lock_guard lock(mutex_);
    limit_ = bytes;
    trim();
}

uint64_t PackageCache::limit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

uint64_t PackageCache::usedBytes() const {
    std::lock_guard lock(mutex_);
    return used_;
}

size_t PackageCache::count() const {
    std::lock_guard lock(mutex_);
    return lru_.size();
}

void PackageCache::trim() {
    while (used_ > limit_ && !lru_.empty()) {
        used_ -= lru_.back().package->byteSize();
        // The key lives in the node, so the map entry must go first.
        byHash_.erase(lru_.back().hash);
        lru_.pop_back();
    }
}

}  // namespace engine::assets
