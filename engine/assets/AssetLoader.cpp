/*
 * Runs package and asset reads as queued jobs on one worker thread and reports each through a
 * shared request. Callers post a job under the mutex, and the worker takes jobs in order, runs
 * them unlocked and finishes their requests. Cache hits and failed index lookups skip the queue
 * and return a request that is already done.
 */
#include "engine/assets/AssetLoader.h"

namespace engine::assets {

// The flag is stored last with release order, so a thread that sees isDone() return true through
// its acquire load also sees the other fields. Nothing may be written to them afterwards.
void PackageRequest::finish(std::shared_ptr<Package> package, std::string error, bool notAPackage) {
    package_ = std::move(package);
    error_ = std::move(error);
    notAPackage_ = notAPackage;
    done_.store(true, std::memory_order_release);
}

void AssetRequest::finish(std::shared_ptr<const Asset> asset, std::string error) {
    asset_ = std::move(asset);
    error_ = std::move(error);
    done_.store(true, std::memory_order_release);
}

// The thread is the last member declared, so the mutex, queue and flags exist before run() touches
// them.
AssetLoader::AssetLoader() : worker_([this] { run(); }) {}

// Jobs still queued are run before the join returns, because run() leaves only when the queue is
// empty.
AssetLoader::~AssetLoader() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

AssetLoader& AssetLoader::instance() {
    static AssetLoader loader;
    return loader;
}

std::string AssetLoader::pathOf(const std::string& address) {
    constexpr std::string_view kFile = "file://";
    if (std::string_view(address).starts_with(kFile)) return address.substr(kFile.size());
    return address;
}

std::shared_ptr<PackageRequest> AssetLoader::loadPackage(std::string address, std::string hash) {
    auto request = std::make_shared<PackageRequest>();
    std::string path = pathOf(address);
    // Keyed by hash and file: another file under the same hash (a fallback copy) is no hit.
    if (!hash.empty()) hash += "|" + path;
    if (!hash.empty()) {
        if (auto cached = cache_.find(hash)) {
            // Set before finish(), which publishes it along with the result.
            request->fromCache_ = true;
            request->finish(std::move(cached), {}, false);
            return request;
        }
    }
    post([this, request, path = std::move(path), hash = std::move(hash)] {
        try {
            auto package = Package::openFile(path);
            if (!hash.empty()) cache_.put(hash, package);
            request->finish(std::move(package), {}, false);
        } catch (const PackageReadError& e) {
            request->finish(nullptr, e.what(), false);
        } catch (const PackageError& e) {
            request->finish(nullptr, e.what(), true);
        } catch (const std::exception& e) {
            // Catches what is left, such as a failed allocation; an exception escaping the worker
            // thread would end the program.
            request->finish(nullptr, e.what(), false);
        }
    });
    return request;
}

std::shared_ptr<PackageRequest> AssetLoader::loadPackage(std::vector<uint8_t> bytes) {
    auto request = std::make_shared<PackageRequest>();
    // The job's captures are const inside the lambda; going through a shared pointer lets it move
    // the bytes out instead of copying them.
    auto shared = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    post([request, shared] {
        try {
            request->finish(Package::fromMemory(std::move(*shared)), {}, false);
        } catch (const PackageError& e) {
            request->finish(nullptr, e.what(), true);
        }
    });
    return request;
}

std::shared_ptr<const Asset> AssetLoader::loadAssetNow(const Package& package,
                                                       std::string_view name, AssetKind kind) {
    const AssetEntry* e = package.find(name, kind);
    if (!e) return nullptr;
    try {
        return std::make_shared<const Asset>(e->name, e->kind, package.read(*e));
    } catch (const PackageError&) {
        return nullptr;
    }
}

std::shared_ptr<AssetRequest> AssetLoader::loadAsset(std::shared_ptr<const Package> package,
                                                     std::string name, AssetKind kind) {
    auto request = std::make_shared<AssetRequest>();
    const AssetEntry* e = package ? package->find(name, kind) : nullptr;
    if (!e) {
        request->finish(
            nullptr, package ? "no asset '" + name + "' of kind " + kindName(kind) : "no package");
        return request;
    }
    // The entry pointer comes from the package's index, so the job holds the package to keep it
    // valid.
    post([request, package = std::move(package), e] {
        try {
            request->finish(std::make_shared<const Asset>(e->name, e->kind, package->read(*e)), {});
        } catch (const PackageError& ex) {
            request->finish(nullptr, ex.what());
        }
    });
    return request;
}

void AssetLoader::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void AssetLoader::waitIdle() {
    std::unique_lock lock(mutex_);
    // Both conditions are needed, since a running job has already left the queue.
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void AssetLoader::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping with nothing left
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // Unlocked while the job runs, so callers can post during a slow read.
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

}  // namespace engine::assets
