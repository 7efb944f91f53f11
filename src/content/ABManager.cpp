// Sections: statics, preload, loading, per frame, releasing.

#include "src/content/ABManager.h"

#include <algorithm>
#include <system_error>

#include "engine/assets/PackageWriter.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "src/content/ContentKeys.h"

// ---- statics ------------------------------------------------------------------------------------

using ManifestData = engine::assets::Manifest;
using engine::assets::Package;

// Init fills these four. The paths serve file checks on disk, the URLs are what the package loader
// is given.
std::string ABManager::StreamingPath;
std::string ABManager::StreamingURL;
std::string ABManager::DownloadPath;
std::string ABManager::DownloadURL;
// Called with the package name just before a new load starts, not for a package already loaded or
// loading; may be unset.
std::function<void(const std::string&)> ABManager::s_beforeLoad;

namespace {

std::filesystem::path g_builtin, g_download;

// Folds names the same way as Package does. The maps are keyed by folded names, so public entry
// points fold before they look anything up.
std::string lower(std::string s) {
    return Package::foldCase(s);
}

bool isFile(const std::filesystem::path& p) {
    // The error_code form answers false for a missing or unreadable path instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

std::string ABManager::PathToUrl(const std::string& path) {
    return path.find("://") != std::string::npos ? path : "file://" + path;
}

void ABManager::setFolders(std::filesystem::path builtin, std::filesystem::path download) {
    // Takes effect only before Init, which copies the folders into the static paths once. An empty
    // folder means the device's own.
    g_builtin = std::move(builtin);
    g_download = std::move(download);
}

engine::Routine ABManager::Init(std::shared_ptr<const ManifestData> given, int maxCacheCount,
                                int releaseCacheNum) {
    // A second start-up (back to the first scene) keeps the manager as it is.
    if (Active) co_return;
    StreamingPath = (g_builtin.empty() ? engine::Device::contentFolder() : g_builtin).string();
    DownloadPath = (g_download.empty() ? engine::Device::dataFolder() : g_download).string();
    StreamingURL = PathToUrl(StreamingPath);
    DownloadURL = PathToUrl(DownloadPath);
    engine::GameObject* go = engine::GameObject::create("ABManager");
    engine::dontDestroyOnLoad(go);
    // Adding the component must set Active, since the next lines go through it.
    go->addComponent<ABManager>();
    Active->m_maxCacheCount = maxCacheCount;
    Active->m_releaseCacheNum = releaseCacheNum;
    if (given)
        Active->m_AssetBundleManifest = std::move(given);
    else
        co_await LoadManifest(manifest);
}

engine::Routine ABManager::LoadManifest(std::string name) {
    const std::filesystem::path downloaded = std::filesystem::path(DownloadPath) / name;
    // A downloaded manifest wins over the built-in one of the same name.
    const std::filesystem::path path =
        isFile(downloaded) ? downloaded : std::filesystem::path(StreamingPath) / name;
    // Small: read and parse here rather than on the worker.
    try {
        std::vector<uint8_t> bytes = engine::assets::readWholeFile(path);
        // The file's bytes go through the key before they can be parsed as a package.
        bytes = xorWithKey(std::move(bytes), ContentKeys::Active().magic);
        auto package = Package::fromMemory(std::move(bytes));
        auto parsed = ManifestData::fromPackage(*package);
        if (Active) Active->m_AssetBundleManifest = std::move(parsed);
    } catch (const std::exception& e) {
        // A failed read leaves the manifest as it was; if there was none, LoadAssetBundle logs an
        // error and loads nothing.
        engine::Log::errorf("load manifest {} failed : {}", path.string(), e.what());
    }
    co_return;
}

void ABManager::UpdateManifest(std::shared_ptr<const ManifestData> manifest) {
    if (!Active) return;
    // Loaded packages and dependency lists came from the old manifest, so they go before the new
    // one is set. Clearing m_preload lets Preload run again and rebuild the life types.
    Active->UnLoadAll();
    Active->m_AssetBundleManifest = std::move(manifest);
    Active->m_preload = false;
}

void ABManager::shutdown() {
    if (ABManager* manager = Active) {
        manager->UnLoadAll();
        // Gone for every caller before its object is torn down.
        manager->stepDown();
        engine::destroyImmediate(&manager->gameObject());
    }
    // Cleared even when there is no manager, so folders set earlier do not carry over into the
    // next Init.
    g_builtin.clear();
    g_download.clear();
}

// ---- preload ------------------------------------------------------------------------------------

engine::Routine ABManager::Preload() {
    if (m_preload || !m_AssetBundleManifest) co_return;
    // Life types steer the release: 0 is let go as soon as its time runs out, 1 is kept loaded,
    // and a package with no entry falls under the cache limit in update.
    m_ABLifeType.clear();
    std::vector<std::string> queued;
    for (const std::string& raw : m_AssetBundleManifest->GetAllAssetBundles()) {
        const std::string name = lower(raw);
        // Left out of the preload; it is loaded when first asked for.
        if (name == "table") {
            m_ABLifeType[name] = 0;
        } else {
            m_ABLifeType[name] = 1;
            queued.push_back(name);
        }
    }
    // Shared by all the routines started below, each taking one off when its package is handed
    // out. A failed package counts as well, since it is recorded with no content, so one bad file
    // does not hold up the preload.
    auto counter = std::make_shared<int>(static_cast<int>(queued.size()));
    for (const std::string& name : queued) startRoutine(PreLoadAsync(name, counter));
    while (*counter > 0) co_await engine::NextFrame{};
    m_preload = true;
}

engine::Routine ABManager::PreLoadAsync(std::string name, std::shared_ptr<int> counter) {
    LoadAssetBundle(name);
    auto op = std::make_shared<ABPreLoadAssetOperation>(name);
    m_InProgressOperations.push_back(op);
    co_await op;
    --*counter;
}

// ---- loading ------------------------------------------------------------------------------------

void ABManager::LoadAssetBundle(const std::string& name) {
    if (!m_AssetBundleManifest) {
        engine::Log::error("Please initialize AssetBundleManifest before load asset");
        return;
    }
    if (!LoadAssetBundleInternal(name)) LoadDependencies(name);
}

bool ABManager::LoadAssetBundleInternal(const std::string& name) {
    // True means there is nothing to start: the package is loaded or on its way. A package whose
    // load failed is also in the loaded map, so it is not tried again while its entry stays.
    if (m_LoadedAssetBundles.count(name) || m_DownloadingWWWs.count(name)) return true;
    if (s_beforeLoad) s_beforeLoad(name);
    startLoad(name, true);
    return false;
}

void ABManager::startLoad(const std::string& name, bool allowDownload) {
    const std::filesystem::path downloaded = std::filesystem::path(DownloadPath) / name;
    PendingLoad pending;
    // allowDownload is false only for the second try after a broken download. A name that
    // isSafeName rejects is not looked up in the download folder and goes to the built-in one.
    if (allowDownload && ManifestData::isSafeName(name) && isFile(downloaded)) {
        // update reads this flag to decide on the fallback. The built-in load leaves it unset, so
        // a second failure ends there instead of going round again.
        pending.fromDownload = true;
        pending.request = engine::assets::AssetLoader::instance().loadPackage(
            DownloadURL + "/" + name, m_AssetBundleManifest->GetAssetBundleHash(name));
    } else {
        // The fallback after a broken download is not what the manifest's hash names.
        pending.request = engine::assets::AssetLoader::instance().loadPackage(
            StreamingURL + "/" + name,
            allowDownload ? m_AssetBundleManifest->GetAssetBundleHash(name) : std::string());
    }
    m_DownloadingWWWs[name] = std::move(pending);
}

void ABManager::LoadDependencies(const std::string& name) {
    std::vector<std::string> deps = m_AssetBundleManifest->GetAllDependencies(name);
    // No entry is stored for a package without dependencies; GetFinishedAB takes a missing entry
    // as nothing to wait for.
    if (deps.empty()) return;
    for (std::string& d : deps) d = lower(d);
    m_Dependencies[name] = deps;
    for (const std::string& d : deps) LoadAssetBundleInternal(d);
}

void ABManager::recordLoaded(const std::string& name, std::shared_ptr<Package> package) {
    // A null package is a valid entry: it records a failed load, so that operations waiting for
    // this name, or for a package depending on it, can end.
    auto ab = std::make_shared<LoadedAB>();
    ab->m_AssetBundle = std::move(package);
    ab->m_Name = name;
    m_LoadedAssetBundles[name] = std::move(ab);
}

void ABManager::reportFailure(const std::string& name, const std::string& error) {
    // A copy: a listener may add or remove listeners.
    auto listeners = onLoadFailed;
    for (auto& fn : listeners)
        if (fn) engine::Log::guard([&] { fn(name, error); });
}

LoadedAB* ABManager::GetFinishedAB(const std::string& name) {
    // A package already handed out only gets its use counted and its time set back to the full
    // usetime; the reference count stays, as it is raised once per stay in the finished map.
    if (auto it = m_FinishedAssetBundles.find(name); it != m_FinishedAssetBundles.end()) {
        ++m_ABUsedCount[name];
        it->second->m_time = usetime;
        return it->second.get();
    }
    auto it = m_LoadedAssetBundles.find(name);
    if (it == m_LoadedAssetBundles.end()) return nullptr;
    std::shared_ptr<LoadedAB> ab = it->second;
    if (auto deps = m_Dependencies.find(name); deps != m_Dependencies.end()) {
        // The package is held back until each dependency has ended its load, with or without
        // content. The check comes before any count is raised, so a refused call changes nothing.
        for (const std::string& d : deps->second)
            if (!m_LoadedAssetBundles.count(d)) return nullptr;
        m_FinishedAssetBundles[name] = ab;
        ++ab->m_ReferencedCount;
        // If A needs B, handing out A brings both to 1; handing out B itself later brings B to 2.
        // Releasing A then leaves B at 1, still loaded.
        for (const std::string& d : deps->second) ++m_LoadedAssetBundles[d]->m_ReferencedCount;
    } else {
        m_FinishedAssetBundles[name] = ab;
        ++ab->m_ReferencedCount;
    }
    ++m_ABUsedCount[name];
    ab->m_time = usetime;
    return ab.get();
}

std::shared_ptr<Package> ABManager::GetABSync(const std::string& name) {
    // Starts no load: the result is null unless the package and its dependencies are already
    // loaded, and null too when its load failed.
    LoadedAB* ab = GetFinishedAB(lower(name));
    return ab ? ab->m_AssetBundle : nullptr;
}

std::shared_ptr<ABLoadAssetOperation> ABManager::LoadAssetAsync(const std::string& bundleName,
                                                                const std::string& assetName,
                                                                engine::assets::AssetKind type) {
    const std::string name = lower(bundleName);
    LoadAssetBundle(name);
    auto op = std::make_shared<ABLoadAssetOperation>(name, assetName, type);
    // Only operations in this list are polled by update, so one that is not added here would wait
    // for ever.
    m_InProgressOperations.push_back(op);
    return op;
}

std::shared_ptr<ABLoadSceneOperation> ABManager::LoadSceneAsync(const std::string& bundleName,
                                                                const std::string& sceneName,
                                                                bool isAdditive) {
    const std::string name = lower(bundleName);
    LoadAssetBundle(name);
    auto op = std::make_shared<ABLoadSceneOperation>(name, sceneName, isAdditive);
    m_InProgressOperations.push_back(op);
    return op;
}

// ---- per frame ----------------------------------------------------------------------------------

void ABManager::update() {
    // Ended loads. A copy of the names: a fallback load replaces its own entry.
    m_keysToRemove.clear();
    // Copying the entry also keeps its request alive after the erase below, while its package and
    // error are still read. Ended loads are recorded before the operations are polled, so a
    // waiting operation can go on in the same frame.
    std::vector<std::pair<std::string, PendingLoad>> ended;
    for (auto& [name, pending] : m_DownloadingWWWs)
        if (pending.request->isDone()) ended.emplace_back(name, pending);
    for (auto& [name, pending] : ended) {
        m_DownloadingWWWs.erase(name);
        const auto& request = *pending.request;
        if (request.package()) {
            recordLoaded(name, request.package());
            continue;
        }
        // Listeners get this short text for a file that is no package; the loader's own details go
        // to the log.
        const std::string error =
            request.notAPackage() ? "is not a valid asset bundle." : request.error();
        if (request.notAPackage()) engine::Log::warningf("package {}: {}", name, request.error());
        reportFailure(name, error);
        const bool builtinExists = isFile(std::filesystem::path(StreamingPath) / name);
        // Only a broken download with a built-in file of that name gets a second try. The name
        // then stays pending, and its operations go on waiting.
        if (pending.fromDownload && builtinExists) {
            startLoad(name, false);  // the built-in copy instead of the broken download
        } else {
            recordLoaded(name, nullptr);
        }
    }

    // Goes by index, because an Update that starts a load may append to the vector and move its
    // storage. After an erase the index stays, as the next operation has slid into its place.
    for (size_t i = 0; i < m_InProgressOperations.size();) {
        // Update may start loads or scene changes; hold the operation while it runs.
        auto op = m_InProgressOperations[i];
        if (!op->Update())
            m_InProgressOperations.erase(m_InProgressOperations.begin() + static_cast<long>(i));
        else
            ++i;
    }

    // Unscaled time, so packages also age while the game's time is slowed or stopped.
    const float dt = engine::Engine::instance().time().unscaledDeltaTime();
    m_forceReleaseAB.clear();
    m_releaseAB.clear();
    for (auto& [name, ab] : m_FinishedAssetBundles) {
        // Tested again after the subtraction: with 0.01 s left and a frame of 0.016 s, the package
        // counts as idle in this same frame. Names are only gathered here, since Release erases
        // from the map being walked.
        if (ab->m_time > 0) ab->m_time -= dt;
        if (ab->m_time > 0) continue;
        auto life = m_ABLifeType.find(name);
        if (life == m_ABLifeType.end())
            m_releaseAB.push_back(name);
        else if (life->second == 0)
            m_forceReleaseAB.push_back(name);
    }
    for (const std::string& name : m_forceReleaseAB) Release(name);
    // With a limit of 10 and a release number of 4, 10 idle packages all stay, while an 11th makes
    // the 4 least used go and leaves 7. Equal use counts keep the map's order, and a negative
    // release number counts as 0.
    if (static_cast<int32_t>(m_releaseAB.size()) > m_maxCacheCount) {
        std::stable_sort(m_releaseAB.begin(), m_releaseAB.end(),
                         [this](const std::string& a, const std::string& b) {
                             return m_ABUsedCount[a] < m_ABUsedCount[b];
                         });
        const size_t n = std::min<size_t>(m_releaseAB.size(), std::max(0, m_releaseCacheNum));
        for (size_t i = 0; i < n; ++i) Release(m_releaseAB[i]);
    }
}

void ABManager::Release(const std::string& name) {
    auto it = m_FinishedAssetBundles.find(name);
    if (it == m_FinishedAssetBundles.end()) return;
    // Holds the record through the erase here and the one in UnloadAssetBundle, which still works
    // on it.
    std::shared_ptr<LoadedAB> ab = it->second;
    m_FinishedAssetBundles.erase(it);
    UnloadAssetBundle(*ab);
    UnloadDependencies(name);
}

// ---- releasing ----------------------------------------------------------------------------------

void ABManager::UnloadAssetBundle(LoadedAB& ab) {
    const int32_t before = ab.m_ReferencedCount--;
    // Only the step from 1 to 0 unloads; with more references, another finished package still
    // needs this one.
    if (before != 1) return;
    auto life = m_ABLifeType.find(ab.m_Name);
    // A kept package loses its reference but stays in the loaded map with its content.
    if (life != m_ABLifeType.end() && life->second == 1) return;
    // Assets already taken out hold their own bytes and stay alive.
    ab.m_AssetBundle.reset();
    m_LoadedAssetBundles.erase(ab.m_Name);
}

void ABManager::UnloadDependencies(const std::string& name) {
    auto it = m_Dependencies.find(name);
    if (it == m_Dependencies.end()) return;
    // Moved out before the entry is erased, so the loop can still read the names.
    const std::vector<std::string> deps = std::move(it->second);
    m_Dependencies.erase(it);
    for (const std::string& d : deps)
        if (auto loaded = m_LoadedAssetBundles.find(d); loaded != m_LoadedAssetBundles.end()) {
            // Keeps the record alive while UnloadAssetBundle erases its map entry.
            std::shared_ptr<LoadedAB> hold = loaded->second;
            UnloadAssetBundle(*hold);
        }
}

void ABManager::ReleaseCache() {
    std::vector<std::string> names;
    for (auto& [name, ab] : m_FinishedAssetBundles) {
        // Unlike update, this lets go of idle packages whatever the cache limit; those in use
        // within usetime and those with life type 1 stay. The names are gathered first because
        // Release changes the map.
        if (ab->m_time > 0) continue;
        auto life = m_ABLifeType.find(name);
        if (life == m_ABLifeType.end() || life->second == 0) names.push_back(name);
    }
    for (const std::string& name : names) Release(name);
}

void ABManager::UnLoadAll() {
    m_DownloadingWWWs.clear();
    // Empties the records themselves, not just the maps, so anyone sharing a record loses the
    // package too. Pointers got from GetFinishedAB must not be used after this.
    for (auto& [name, ab] : m_LoadedAssetBundles) ab->m_AssetBundle.reset();
    m_LoadedAssetBundles.clear();
    m_FinishedAssetBundles.clear();
    m_Dependencies.clear();
    // Disposed before they are dropped: they then report done, and routines waiting on them go on
    // without a result. An asset operation that already has its request has left this list and is
    // not touched.
    for (auto& op : m_InProgressOperations) op->Dispose();
    m_InProgressOperations.clear();
}
