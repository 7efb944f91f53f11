// The one way the game names content. A content path ("Assets/Prefabs/UI/Login.prefab") names
// its package by the path alone (GetBundleName); an asset of a package already handed out is
// taken at once, anything else goes through an asynchronous package load. On top sit the loads
// the game needs: tables as text, templates, sprites and materials for images, cat models,
// spinning decorations, scenes. Template and picture path constants: src/ui/UIPrefab.h.
//
// The source content folder is laid out for people (tables/, Prefabs/, ui/, cats/, sounds/);
// AssetPathOf maps those names to asset paths, so catpack and the client agree on both.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/render/AssetSource.h"
#include "engine/routine/Routine.h"
#include "src/tables/TableTextLoader.h"

namespace engine::ui {
class Image;
}

// The result of LoadAsset without callback: done at once when the package was handed out.
class AssetHandle : public engine::AsyncOperation {
public:
    bool isDone() const override { return done_; }
    const std::shared_ptr<const engine::assets::Asset>& asset() const { return asset_; }
    void finish(std::shared_ptr<const engine::assets::Asset> asset) {
        asset_ = std::move(asset);
        done_ = true;
    }

private:
    std::shared_ptr<const engine::assets::Asset> asset_;
    bool done_ = false;
};

class LoadManager {
public:
    using AssetCallback = std::function<void(std::shared_ptr<const engine::assets::Asset>)>;

    static std::string GetBundleName(std::string_view path);
    static std::string GetAssetName(std::string_view path) { return std::string(path); }
    // A name of the source content folder as an asset path; empty for files that are not
    // content (notes, scripts).
    static std::string assetPathOf(std::string_view contentName);
    static engine::assets::AssetKind kindOf(std::string_view assetPath);

    static engine::Routine LoadAsset(std::string path, engine::assets::AssetKind type,
                                     AssetCallback cb,
                                     std::shared_ptr<AssetHandle> result = nullptr);
    static std::shared_ptr<AssetHandle> LoadAsset(std::string path, engine::assets::AssetKind type);
    // "Table/cat": the callback gets the unscrambled UTF-8 text; it is not called when the
    // table is missing.
    static void LoadTable(const std::string& path, std::function<void(std::string)> cb);
    // "Prefabs/UI/Login": the template "Assets/Prefabs/UI/Login.prefab".
    static std::shared_ptr<AssetHandle> LoadUIPrefab(const std::string& path);
    static void SetImageSprite(engine::ui::Image* image, const std::string& path,
                               bool full = false);
    static void SetImageMaterial(engine::ui::Image* image, const std::string& path);

    // Models and decorations use a template that is handed out already (after the first
    // preload); null when it is not.
    static engine::GameObject* LoadModel(int id, engine::Transform* parent, bool GetNewCat);
    static engine::GameObject* LoadModel(int id, engine::Transform* parent, int index);
    static engine::GameObject* LoadModel(const std::string& path, engine::Transform* parent);
    static engine::GameObject* LoadBoxModel(const std::string& path, engine::Transform* parent);
    static engine::GameObject* LoadRunModel(int id, engine::Transform* parent, bool IsChallenge);
    static engine::GameObject* LoadUIImage(engine::Transform* parent, const std::string& path,
                                           float pos_x, float pos_y, float pos_z,
                                           float ZoomInFactor, float Transparency, float Speed,
                                           float angle);

    // Preload, then the scene `name` of the package "Scenes".
    static engine::Routine LoadScene(std::string name, bool additive);

    // The 8-byte table key over the bytes; the same call restores them.
    static void table_d(std::vector<uint8_t>& bytes);
    static void table_e(std::vector<uint8_t>& bytes) { table_d(bytes); }

    // Reads pictures, sounds and templates by their source content names ("ui/common/white.svg",
    // "Prefabs/UI/MainPanel.json") or asset paths from the handed-out packages.
    static engine::render::IAssetSource& AssetSource();
    // Table texts through LoadTable, for TableManager::setLoader.
    static ITableTextLoader& tableLoader();

    // The asset when its package is handed out already, else null; never starts a load.
    static std::shared_ptr<const engine::assets::Asset> takeNow(const std::string& path,
                                                                engine::assets::AssetKind type);

private:
    static engine::GameObject* placeTemplate(const std::string& templatePath,
                                             engine::Transform* parent, engine::Vec3 position,
                                             engine::Vec3 scale);
};
