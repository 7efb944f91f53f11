// The package manager: loads packages by name (dependencies first), counts references, keeps or
// releases packages by their lifetime, and drives the load operations callers wait on.
//
// A package is read from the data folder when a downloaded copy exists there, otherwise from the
// built-in content folder. A downloaded copy that is unreadable or not a package is reported
// (onLoadFailed, so its owner can delete it) and the built-in copy is read instead; a package
// with no readable copy is recorded as loaded with empty content, so that waiting operations end
// without a result instead of waiting for ever.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/AssetLoader.h"
#include "engine/assets/Manifest.h"
#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "src/content/ABLoadOperation.h"

struct LoadedAB {
    std::shared_ptr<engine::assets::Package> m_AssetBundle;  // null: the load failed
    std::string m_Name;
    int32_t m_ReferencedCount = 0;
    float m_time = 0;  // seconds left before an idle package may go
};

class ABManager : public engine::Behaviour,
                  public engine::LiveBehaviour<ABManager, engine::LiveWins::First> {
public:
    static constexpr const char* manifest = "ab";
    static constexpr float usetime = 5.0f;

    static inline ABManager* const& Active = live_;
    static std::string StreamingPath;
    static std::string StreamingURL;
    static std::string DownloadPath;
    static std::string DownloadURL;

    static std::string PathToUrl(const std::string& path);
    // Folders Init uses instead of the device's content and data folders (tests, tools, a
    // content folder chosen at start).
    static void setFolders(std::filesystem::path builtin, std::filesystem::path download);

    // A routine: creates the one instance once. Without a manifest it loads "ab".
    static engine::Routine Init(std::shared_ptr<const engine::assets::Manifest> manifest = nullptr,
                                int maxCacheCount = 30, int releaseCacheNum = 10);
    static engine::Routine LoadManifest(std::string name);
    static void UpdateManifest(std::shared_ptr<const engine::assets::Manifest> manifest);
    // Ends the instance and forgets the folders (tests; the game keeps it for the whole run).
    static void shutdown();

    engine::Routine Preload();
    engine::Routine PreLoadAsync(std::string name, std::shared_ptr<int> counter);

    void LoadAssetBundle(const std::string& name);
    LoadedAB* GetFinishedAB(const std::string& name);
    std::shared_ptr<engine::assets::Package> GetABSync(const std::string& name);
    std::shared_ptr<ABLoadAssetOperation> LoadAssetAsync(const std::string& bundleName,
                                                         const std::string& assetName,
                                                         engine::assets::AssetKind type);
    std::shared_ptr<ABLoadSceneOperation> LoadSceneAsync(const std::string& bundleName,
                                                         const std::string& sceneName,
                                                         bool isAdditive);
    void UnLoadAll();
    void ReleaseCache();
    void UnloadAssetBundle(LoadedAB& ab);
    void UnloadDependencies(const std::string& name);

    const std::shared_ptr<const engine::assets::Manifest>& Manifest() const {
        return m_AssetBundleManifest;
    }

    // Told about every failed package load: (package name, error text).
    std::vector<std::function<void(const std::string&, const std::string&)>> onLoadFailed;
    // Runs before each package load when set (the special package build's extraction).
    static std::function<void(const std::string&)> s_beforeLoad;

    // ---- state, public for the content code and its tests ----
    struct PendingLoad {
        std::shared_ptr<engine::assets::PackageRequest> request;
        bool fromDownload = false;
    };
    std::shared_ptr<const engine::assets::Manifest> m_AssetBundleManifest;
    std::map<std::string, PendingLoad> m_DownloadingWWWs;
    std::map<std::string, std::shared_ptr<LoadedAB>> m_LoadedAssetBundles;
    std::map<std::string, std::shared_ptr<LoadedAB>> m_FinishedAssetBundles;
    std::unordered_map<std::string, int32_t> m_ABUsedCount;
    int32_t m_maxCacheCount = 30;
    int32_t m_releaseCacheNum = 10;
    std::unordered_map<std::string, int16_t> m_ABLifeType;
    std::unordered_map<std::string, std::vector<std::string>> m_Dependencies;
    std::vector<std::shared_ptr<ABLoadOperation>> m_InProgressOperations;
    bool m_preload = false;

protected:
    void update() override;

private:
    bool LoadAssetBundleInternal(const std::string& name);
    void LoadDependencies(const std::string& name);
    void startLoad(const std::string& name, bool allowDownload);
    void recordLoaded(const std::string& name, std::shared_ptr<engine::assets::Package> package);
    void reportFailure(const std::string& name, const std::string& error);
    void Release(const std::string& name);

    std::vector<std::string> m_retainAB, m_releaseAB, m_forceReleaseAB, m_keysToRemove;
};
