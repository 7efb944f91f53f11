/*
 * Holds the steps by which an operation waits for its package and then uses it. The manager calls
 * Update once a frame until it answers false, while a waiting routine looks at IsDone, and the two
 * can differ: an asset operation leaves the manager's list as soon as its request is made but is
 * done only when that request is. A scene operation stays listed to the end, because Update itself
 * makes the scene.
 */
#include "src/content/ABLoadOperation.h"

#include "engine/log/Log.h"
#include "src/content/ABManager.h"

using engine::assets::AssetKind;
using engine::assets::AssetLoader;

bool ABLoadAssetOperation::Update() {
    if (m_Request || m_ForceDone) return false;
    LoadedAB* ab =
        ABManager::Active ? ABManager::Active->GetFinishedAB(m_AssetBundleName) : nullptr;
    if (!ab) return true;
    // The package's load failed: end without a request, so GetAsset gives null instead of the
    // routine waiting on.
    if (!ab->m_AssetBundle) {
        m_ForceDone = true;
        return false;
    }
    m_Request = AssetLoader::instance().loadAsset(ab->m_AssetBundle, m_AssetName, m_Type);
    return false;
}

bool ABLoadAssetOperation::IsDone() const {
    return m_ForceDone || (m_Request && m_Request->isDone());
}

float ABLoadAssetOperation::Progress() const {
    if (m_ForceDone) return 1;
    return m_Request && m_Request->isDone() ? 1.0f : 0.0f;
}

std::shared_ptr<const engine::assets::Asset> ABLoadAssetOperation::GetAsset(AssetKind kind) const {
    if (!m_Request || !m_Request->isDone()) return nullptr;
    const auto& asset = m_Request->asset();
    if (!asset || (kind != AssetKind::Any && asset->kind() != kind)) return nullptr;
    return asset;
}

namespace {

// Scenes are asked for by name ("Main"); the package holds them under their path.
const engine::assets::AssetEntry* findScene(const engine::assets::Package& package,
                                            const std::string& sceneName) {
    if (auto* e = package.find(sceneName, AssetKind::Scene)) return e;
    const std::string want = engine::assets::Package::foldCase(sceneName);
    for (const auto& e : package.entries()) {
        if (e.kind != AssetKind::Scene) continue;
        // "Assets/Scenes/Main.unity" becomes "Main.unity" and then "Main". Without a slash, rfind
        // gives npos and npos + 1 is 0, so the whole name is kept; without a dot the second cut
        // keeps everything too.
        std::string stem = e.name.substr(e.name.rfind('/') + 1);
        stem = stem.substr(0, stem.rfind('.'));
        if (engine::assets::Package::foldCase(stem) == want) return &e;
    }
    return nullptr;
}

}  // namespace

bool ABLoadSceneOperation::Update() {
    if (sceneLoaded_ || m_ForceDone) return false;
    if (!m_Request) {
        LoadedAB* ab =
            ABManager::Active ? ABManager::Active->GetFinishedAB(m_AssetBundleName) : nullptr;
        if (!ab) return true;
        const auto* entry =
            ab->m_AssetBundle ? findScene(*ab->m_AssetBundle, m_SceneName) : nullptr;
        if (!entry) {
            engine::Log::errorf("scene {} not found in package {}", m_SceneName, m_AssetBundleName);
            m_ForceDone = true;
            return false;
        }
        m_Request =
            AssetLoader::instance().loadAsset(ab->m_AssetBundle, entry->name, AssetKind::Scene);
        // Still true: the request has only been started, and a later Update must turn its asset
        // into a scene.
        return true;
    }
    if (!m_Request->isDone()) return true;
    // Marks the attempt as made, not as successful; succeeded_ tells the result, and a failed
    // scene ends the wait too.
    sceneLoaded_ = true;
    succeeded_ = engine::assets::loadSceneAsset(m_Request->asset(), m_SceneName, m_IsAdditive);
    if (!succeeded_)
        engine::Log::errorf("scene {} could not be loaded: {}", m_SceneName, m_Request->error());
    return false;
}

bool ABPreLoadAssetOperation::Update() {
    if (m_ForceDone) return false;
    // This call is more than a question: the first one that succeeds also moves the package to the
    // finished ones and counts a reference.
    if (ABManager::Active && ABManager::Active->GetFinishedAB(m_AssetBundleName)) {
        m_ForceDone = true;
        return false;
    }
    return true;
}
