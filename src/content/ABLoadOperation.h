// Waitable load operations of the package manager. Each waits for its package to be handed out
// (ABManager::GetFinishedAB) and then does its work; a routine co_awaits one like any other
// asynchronous operation. A package whose load failed counts as ready with no content: the
// operation then ends at once without a result.
#pragma once

#include <memory>
#include <string>

#include "engine/assets/AssetLoader.h"
#include "engine/routine/Routine.h"

class ABLoadOperation : public engine::AsyncOperation {
public:
    // The waitable-object protocol: advance answers "still running".
    virtual bool moveNext() { return !IsDone(); }
    virtual const void* Current() const { return nullptr; }
    virtual void Reset() {}
    // True while the operation still waits for its package.
    virtual bool Update() = 0;
    virtual bool IsDone() const = 0;
    // Forces the operation done.
    virtual void Dispose() = 0;
    virtual float Progress() const { return 0; }

    bool isDone() const override { return IsDone(); }
    float progress() const override { return Progress(); }
};

class ABLoadAssetOperation : public ABLoadOperation {
public:
    ABLoadAssetOperation(std::string bundleName, std::string assetName,
                         engine::assets::AssetKind type)
        : m_AssetBundleName(std::move(bundleName)),
          m_AssetName(std::move(assetName)),
          m_Type(type) {}

    bool Update() override;
    bool IsDone() const override;
    void Dispose() override { m_ForceDone = true; }
    float Progress() const override;
    // Null while not done, when the package or the asset is missing, or on another kind.
    std::shared_ptr<const engine::assets::Asset> GetAsset(
        engine::assets::AssetKind kind = engine::assets::AssetKind::Any) const;

    std::string m_AssetBundleName;
    std::string m_AssetName;
    engine::assets::AssetKind m_Type;
    std::shared_ptr<engine::assets::AssetRequest> m_Request;
    bool m_ForceDone = false;
};

class ABLoadSceneOperation : public ABLoadOperation {
public:
    ABLoadSceneOperation(std::string bundleName, std::string sceneName, bool isAdditive)
        : m_AssetBundleName(std::move(bundleName)),
          m_SceneName(std::move(sceneName)),
          m_IsAdditive(isAdditive) {}

    bool Update() override;
    bool IsDone() const override { return m_ForceDone || sceneLoaded_; }
    void Dispose() override { m_ForceDone = true; }
    float Progress() const override { return IsDone() ? 1.0f : 0.0f; }
    // Whether the scene was found and made.
    bool succeeded() const { return succeeded_; }

    std::string m_AssetBundleName;
    std::string m_SceneName;
    bool m_IsAdditive;
    std::shared_ptr<engine::assets::AssetRequest> m_Request;
    bool m_ForceDone = false;

private:
    bool sceneLoaded_ = false;
    bool succeeded_ = false;
};

class ABPreLoadAssetOperation : public ABLoadOperation {
public:
    explicit ABPreLoadAssetOperation(std::string bundleName)
        : m_AssetBundleName(std::move(bundleName)) {}

    bool Update() override;
    bool IsDone() const override { return m_ForceDone; }
    void Dispose() override { m_ForceDone = true; }

    std::string m_AssetBundleName;
    bool m_ForceDone = false;
};
