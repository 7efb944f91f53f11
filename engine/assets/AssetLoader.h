// Asynchronous package and asset reads. One worker thread, owned here, opens package files and
// reads asset bytes; callers get a request that the frame loop polls (isDone) or a routine
// co_awaits. Nothing else in the program waits on the worker, and the requests are the only
// state it shares with the main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/Package.h"
#include "engine/assets/PackageCache.h"
#include "engine/routine/Routine.h"

namespace engine::assets {

class PackageRequest final : public AsyncOperation {
public:
    bool isDone() const override { return done_.load(std::memory_order_acquire); }
    // Valid once done: the package, or null with the reason.
    const std::shared_ptr<Package>& package() const { return package_; }
    const std::string& error() const { return error_; }
    // The bytes were read but are not a (whole) package, as opposed to a file that is missing or
    // unreadable.
    bool notAPackage() const { return notAPackage_; }
    // The request was answered from the cache without reading.
    bool fromCache() const { return fromCache_; }

private:
    friend class AssetLoader;
    void finish(std::shared_ptr<Package> package, std::string error, bool notAPackage);

    std::shared_ptr<Package> package_;
    std::string error_;
    bool notAPackage_ = false;
    bool fromCache_ = false;
    std::atomic<bool> done_{false};
};

class AssetRequest final : public AsyncOperation {
public:
    bool isDone() const override { return done_.load(std::memory_order_acquire); }
    // Valid once done: null when the package lacks the asset, holds it as another kind, or
    // could not read it.
    const std::shared_ptr<const Asset>& asset() const { return asset_; }
    const std::string& error() const { return error_; }

private:
    friend class AssetLoader;
    void finish(std::shared_ptr<const Asset> asset, std::string error);

    std::shared_ptr<const Asset> asset_;
    std::string error_;
    std::atomic<bool> done_{false};
};

class AssetLoader {
public:
    AssetLoader();
    ~AssetLoader();
    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;

    static AssetLoader& instance();

    // A package file; "file://" in front is accepted. With a hash, a package cached under that
    // hash for the same file is handed back at once, and a successful read is cached.
    std::shared_ptr<PackageRequest> loadPackage(std::string address, std::string hash = {});
    std::shared_ptr<PackageRequest> loadPackage(std::vector<uint8_t> bytes);
    // One asset of a loaded package. An asset the index lacks (or of another kind, unless
    // `kind` is Any) is answered at once with null.
    std::shared_ptr<AssetRequest> loadAsset(std::shared_ptr<const Package> package,
                                            std::string name, AssetKind kind);
    // The same on the calling thread.
    static std::shared_ptr<const Asset> loadAssetNow(const Package& package, std::string_view name,
                                                     AssetKind kind);

    PackageCache& cache() { return cache_; }
    // Blocks until every queued job ran (tests and benchmarks).
    void waitIdle();

    static std::string pathOf(const std::string& address);

private:
    void post(std::function<void()> job);
    void run();

    PackageCache cache_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace engine::assets
