// Sections: paths, generic load, images, models, scenes, sources for the engine's loaders.

#include "src/content/LoadManager.h"

#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Template.h"
#include "src/content/ABManager.h"
#include "src/content/ContentKeys.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"

#include <nlohmann/json.hpp>

using engine::assets::Asset;
using engine::assets::AssetKind;

// ---- paths --------------------------------------------------------------------------------------

namespace {

// Drops the space character alone; tabs and other white space stay.
std::string withoutSpaces(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// Without a slash the whole string is the result, so a bare file name comes back with its
// extension.
std::string upToLastSlash(std::string_view s) {
    const size_t slash = s.rfind('/');
    return withoutSpaces(slash == std::string_view::npos ? s : s.substr(0, slash));
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Gives the extension with its dot, case-folded, and callers compare it with lower-case literals.
// A dot in a folder name does not count: "a.b/c" has no extension, because the last dot stands
// before the last slash.
std::string extensionOf(std::string_view path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return engine::assets::Package::foldCase(path.substr(dot));
}

}  // namespace

// Works by cutting fixed lengths: "Assets/" and "ArtRes/" are 7 characters each, and neither is
// checked. "Assets/Prefabs/UI/Login.prefab" gives "Prefabs/UI", "Assets/Table/cat.bytes" gives
// "Table", "Assets/ArtRes/UI/common/white.png" gives "UI/common". Whatever builds the packages
// must use the same rule, or lookups by path miss.
std::string LoadManager::GetBundleName(std::string_view path) {
    std::string_view rest = path.size() > 7 ? path.substr(7) : std::string_view();
    // Tested before the second cut, because Prefabs and Table lie directly under "Assets/" and
    // have no "ArtRes/" to remove.
    if (rest.starts_with("Prefabs")) return upToLastSlash(rest);
    // Tables share one package however deep they lie, and so do the materials below; other content
    // is split by folder.
    if (rest.starts_with("Table")) return "Table";
    rest = rest.size() > 7 ? rest.substr(7) : std::string_view();
    if (rest.starts_with("Materials")) return "Materials";
    // "Assets/ArtRes/Scenes/Main.scene" ends here as "Scenes", the package name LoadScene asks
    // for.
    return upToLastSlash(rest);
}

// The folder prefix decides first and its branch returns, so "tables/x.png" is empty although
// ".png" is a known art extension. "tables/cat.bytes" becomes "Assets/Table/cat.bytes", and
// "Prefabs/UI/MainPanel.json" becomes "Assets/Prefabs/UI/MainPanel.prefab". Prefixes are matched
// with their case, extensions without it.
std::string LoadManager::assetPathOf(std::string_view name) {
    const std::string ext = extensionOf(name);
    if (name.starts_with("tables/"))
        return ext == ".bytes" ? "Assets/Table/" + std::string(name.substr(7)) : std::string();
    // The 5 characters cut off are ".json"; the test just before guarantees that they are there.
    if (name.starts_with("Prefabs/"))
        return ext == ".json" ? "Assets/" + std::string(name.substr(0, name.size() - 5)) + ".prefab"
                              : std::string();
    if (name.starts_with("Scenes/"))
        return ext == ".json"
                   ? "Assets/ArtRes/" + std::string(name.substr(0, name.size() - 5)) + ".scene"
                   : std::string();
    static const char* const kArt[] = {".png", ".svg", ".jpg", ".mat", ".wav", ".ogg", ".txt"};
    for (const char* e : kArt)
        if (ext == e) return "Assets/ArtRes/" + std::string(name);
    return {};
}

// Text is the fallback, so ".bytes" tables, ".txt" files and unknown extensions all end up as
// Text.
AssetKind LoadManager::kindOf(std::string_view assetPath) {
    const std::string ext = extensionOf(assetPath);
    if (ext == ".prefab") return AssetKind::Template;
    if (ext == ".scene") return AssetKind::Scene;
    if (ext == ".png" || ext == ".svg" || ext == ".jpg") return AssetKind::Sprite;
    if (ext == ".mat") return AssetKind::Material;
    if (ext == ".wav" || ext == ".ogg") return AssetKind::Audio;
    return AssetKind::Text;
}

// ---- generic load -------------------------------------------------------------------------------

namespace {

// Both ways of loading use this lookup for a package in hand, so the SVG fallback behaves the same
// in each. Null means that neither name was found.
std::shared_ptr<const Asset> takeFrom(const engine::assets::Package& package,
                                      const std::string& path, AssetKind type) {
    auto asset = engine::assets::AssetLoader::loadAssetNow(package, path, type);
    // Our pictures are drawn as SVG; a ".png" name finds its SVG twin.
    if (!asset && type == AssetKind::Sprite && endsWith(path, ".png"))
        asset = engine::assets::AssetLoader::loadAssetNow(
            package, path.substr(0, path.size() - 4) + ".svg", type);
    return asset;
}

}  // namespace

// Null has three causes that the caller cannot tell apart: no manager, a package not handed out
// yet, or no such asset in it.
std::shared_ptr<const Asset> LoadManager::takeNow(const std::string& path, AssetKind type) {
    if (!ABManager::Active) return nullptr;
    auto package = ABManager::Active->GetABSync(GetBundleName(path));
    return package ? takeFrom(*package, path, type) : nullptr;
}

// Path, callback and handle are taken by value because the routine can suspend and outlive the
// caller's variables. Both ways of reporting are optional, and a failed load reports null through
// them instead of throwing.
engine::Routine LoadManager::LoadAsset(std::string path, AssetKind type, AssetCallback cb,
                                       std::shared_ptr<AssetHandle> result) {
    std::shared_ptr<const Asset> asset;
    ABManager* manager = ABManager::Active;
    const std::string bundle = GetBundleName(path);
    // With the package in hand there is no co_await on the way, so the routine runs to its end
    // without suspending.
    if (auto package = manager ? manager->GetABSync(bundle) : nullptr) {
        asset = takeFrom(*package, path, type);
    } else if (manager) {
        auto op = manager->LoadAssetAsync(bundle, path, type);
        co_await op;
        asset = op->GetAsset(type);
        // The operation was asked for the exact ".png" path. By now the package may be handed out,
        // so takeNow looks again and brings in the SVG fallback of takeFrom.
        if (!asset && type == AssetKind::Sprite && endsWith(path, ".png"))
            asset = takeNow(path, type);
    }
    // Runs for a null asset too, otherwise a waiter on the handle would wait forever. The handle
    // is finished before the callback, so a callback that looks at it finds it done.
    if (result) result->finish(asset);
    if (cb) cb(asset);
}

// The routine and the caller share the handle, so the caller may drop it while the load still
// runs.
std::shared_ptr<AssetHandle> LoadManager::LoadAsset(std::string path, AssetKind type) {
    auto handle = std::make_shared<AssetHandle>();
    if (!ABManager::Active) {
        // Nothing could run the routine without a manager, so the handle is finished here with
        // null instead of staying pending.
        handle->finish(nullptr);
        return handle;
    }
    ABManager::Active->startRoutine(LoadAsset(std::move(path), type, nullptr, handle));
    return handle;
}

// Changes the bytes in place. Callers pass their own copy of an asset's bytes, because the asset
// is shared and has to stay scrambled for the next reader.
void LoadManager::table_d(std::vector<uint8_t>& bytes) {
    xorWithKey(std::span<uint8_t>(bytes), ContentKeys::Active().table);
}

void LoadManager::LoadTable(const std::string& path, std::function<void(std::string)> cb) {
    if (!ABManager::Active) return;
    ABManager::Active->startRoutine(
        LoadAsset("Assets/" + path + ".bytes", AssetKind::Text,
                  [cb = std::move(cb)](std::shared_ptr<const Asset> asset) {
                      if (!asset || !cb) return;
                      std::vector<uint8_t> bytes = asset->bytes();
                      table_d(bytes);
                      std::string text(bytes.begin(), bytes.end());
                      // The UTF-8 byte order mark belongs to the clear text, so it can be
                      // recognised only after table_d has run. Left in, it would become part of
                      // the first thing the reader parses.
                      if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
                      cb(std::move(text));
                  }));
}

std::shared_ptr<AssetHandle> LoadManager::LoadUIPrefab(const std::string& path) {
    return LoadAsset("Assets/" + path + ".prefab", AssetKind::Template);
}

// ---- images -------------------------------------------------------------------------------------

void LoadManager::SetImageSprite(engine::ui::Image* image, const std::string& path, bool full) {
    if (!ABManager::Active || !image) return;
    // A short name such as "common/white" becomes "Assets/ArtRes/UI/common/white.png" and so
    // belongs to the package "UI/common". With full set, the path is used as it stands.
    const std::string assetPath = full ? path : "Assets/ArtRes/UI/" + path + ".png";
    // The image can be destroyed while its package loads. The callback therefore holds a handle
    // and asks it again, where a raw pointer could dangle.
    engine::Handle<engine::ui::Image> target(image);
    ABManager::Active->startRoutine(
        LoadAsset(assetPath, AssetKind::Sprite, [target](std::shared_ptr<const Asset> asset) {
            if (engine::ui::Image* img = target.get()) img->setSprite(asset ? asset->name() : "");
        }));
}

void LoadManager::SetImageMaterial(engine::ui::Image* image, const std::string& path) {
    if (!ABManager::Active || !image) return;
    engine::Handle<engine::ui::Image> target(image);
    ABManager::Active->startRoutine(
        LoadAsset(path, AssetKind::Material, [target](std::shared_ptr<const Asset> asset) {
            engine::ui::Image* img = target.get();
            if (!img) return;
            // A material is JSON; the one effect our images have is the gray one.
            bool gray = false;
            if (asset) {
                // Besides broken JSON this catches a "gray" that is not a boolean, since value()
                // throws on a type it cannot convert. In both cases gray stays false.
                try {
                    const nlohmann::json doc = engine::json::parsePlain(asset->text());
                    // The is_object test comes first because value() throws on arrays and plain
                    // values; those count as not gray without a log line.
                    gray = doc.is_object() && doc.value("gray", false);
                } catch (const std::exception& e) {
                    engine::Log::errorf("material: {}", e.what());
                }
            }
            // Called whatever the outcome, so a missing or unreadable material also takes the gray
            // off an image that had it.
            img->setGray(gray);
        }));
}

// ---- models -------------------------------------------------------------------------------------

engine::GameObject* LoadManager::placeTemplate(const std::string& templatePath,
                                               engine::Transform* parent, engine::Vec3 position,
                                               engine::Vec3 scale) {
    // Adds "Assets/" and ".prefab" itself, so callers pass the bare form, for example
    // "Prefabs/UI/Login". It does not start a load: the package must have been handed out before.
    auto asset = takeNow("Assets/" + templatePath + ".prefab", AssetKind::Template);
    auto tpl = asset ? asset->asTemplate() : nullptr;
    if (!tpl) {
        engine::Log::errorf("model {} is not loaded", templatePath);
        return nullptr;
    }
    engine::GameObject* go = engine::ui::addChildUI(*tpl, parent);
    // Position and scale are local, hence relative to the parent given to addChildUI.
    go->transform().setLocalPosition(position);
    go->transform().setLocalScale(scale);
    // Puts the model ahead of what the parent already holds, which matters because the renderer
    // draws by hierarchy.
    go->transform().setAsFirstSibling();
    return go;
}

namespace {
// Null when the table is not loaded or has no such id; the callers turn both into a null model.
const catData* catRow(int id) {
    auto* table = TableWrapper<catData>::Instance;
    return table ? table->GetData(id) : nullptr;
}
}  // namespace

// The type of the last argument picks the overload: true or false comes here, while 0 or 1 goes to
// the int version, which places the model at the origin. With GetNewCat the model is large and
// lowered by 231; without it, it has the same place and size as in LoadBoxModel.
engine::GameObject* LoadManager::LoadModel(int id, engine::Transform* parent, bool GetNewCat) {
    const catData* row = catRow(id);
    if (!row) return nullptr;
    return GetNewCat ? placeTemplate(row->Model, parent, {0, -231, 0}, {100, 100, 0})
                     : placeTemplate(row->Model, parent, {4.3f, -58, 0}, {35, 35, 0});
}

// The index has no effect on the result.
engine::GameObject* LoadManager::LoadModel(int id, engine::Transform* parent, int /*index*/) {
    const catData* row = catRow(id);
    return row ? placeTemplate(row->Model, parent, {0, 0, 0}, {100, 100, 0}) : nullptr;
}

engine::GameObject* LoadManager::LoadModel(const std::string& path, engine::Transform* parent) {
    return placeTemplate(path, parent, {0, 0, 0}, {100, 100, 0});
}

engine::GameObject* LoadManager::LoadBoxModel(const std::string& path, engine::Transform* parent) {
    return placeTemplate(path, parent, {4.3f, -58, 0}, {35, 35, 0});
}

// Uses the row's RunModel, a separate template path from the Model that LoadModel takes.
engine::GameObject* LoadManager::LoadRunModel(int id, engine::Transform* parent, bool IsChallenge) {
    const catData* row = catRow(id);
    if (!row) return nullptr;
    // The challenge's render layer 11 has no counterpart yet: our renderer draws by hierarchy.
    (void)IsChallenge;
    return placeTemplate(row->RunModel, parent, {0, 0, 0}, {100, 100, 0});
}

// Differs from placeTemplate in three ways: a missing template is not logged, the position is not
// local to the parent, and the object keeps the sibling place addChildUI gave it.
engine::GameObject* LoadManager::LoadUIImage(engine::Transform* parent, const std::string& path,
                                             float pos_x, float pos_y, float pos_z,
                                             float ZoomInFactor, float Transparency, float Speed,
                                             float angle) {
    auto asset = takeNow("Assets/" + path + ".prefab", AssetKind::Template);
    auto tpl = asset ? asset->asTemplate() : nullptr;
    if (!tpl) return nullptr;
    engine::GameObject* go = engine::ui::addChildUI(*tpl, parent);
    engine::Transform& t = go->transform();
    t.setPosition({pos_x, pos_y, pos_z});
    t.setLocalScale({ZoomInFactor, ZoomInFactor, ZoomInFactor});
    // Transparency is the alpha itself, so 0 is invisible and 1 opaque. It reaches just an Image
    // on the template's root object; the color's other channels are kept.
    if (auto* image = go->getComponent<engine::ui::Image>()) {
        engine::Color c = image->color();
        c.a = Transparency;
        image->setColor(c);
    }
    // The starting tilt is added to the rotation the template brings along, and must be set before
    // the relative tween starts from it.
    t.setLocalRotationZ(t.localRotationZ() + angle);
    // Speed scales the time of a turn, so a larger value spins more slowly: 2 gives a time of 10.
    // Linear easing keeps the pace even, and -1 loops repeat without end.
    engine::tween::rotate(t, angle + 360, Speed * 5, engine::RotateMode::Relative)
        .setEase(engine::Ease::Linear)
        .setLoops(-1);
    return go;
}

// ---- scenes -------------------------------------------------------------------------------------

engine::Routine LoadManager::LoadScene(std::string name, bool additive) {
    if (!ABManager::Active) co_return;
    // Preload has to finish first: models and decorations come from takeNow, which finds nothing
    // in a package that is not handed out yet.
    co_await ABManager::Active->Preload();
    auto op = ABManager::Active->LoadSceneAsync("Scenes", name, additive);
    co_await op;
}

// ---- sources for the engine's loaders -----------------------------------------------------------

namespace {

// Answers synchronously from packages in hand, so a false result can mean "not yet" as well as "no
// such file".
class PackageSource final : public engine::render::IAssetSource {
public:
    bool read(std::string_view name, std::vector<uint8_t>& out) const override {
        const std::string path =
            name.starts_with("Assets/") ? std::string(name) : LoadManager::assetPathOf(name);
        if (path.empty()) return false;
        // The caller gives just a name, so any kind is accepted and the kind found decides below
        // about unscrambling.
        auto asset = LoadManager::takeNow(path, AssetKind::Any);
        if (!asset) return false;
        // A copy, so unscrambling below does not touch the shared asset. On the false returns
        // above, out is left as it was.
        out = asset->bytes();
        if (asset->kind() == AssetKind::Text && path.starts_with("Assets/Table/"))
            LoadManager::table_d(out);
        return true;
    }
};

// Starts its load through LoadAsset directly. LoadManager::LoadTable stays silent about a missing
// table, whereas a request has to be completed or failed, or its waiter would hang.
class PackageTableLoader final : public ITableTextLoader {
public:
    std::shared_ptr<TableTextRequest> LoadTable(const std::string& path) override {
        // Shared with the callback, so the request lives until the load ends even when the caller
        // drops it.
        auto request = std::make_shared<TableTextRequest>();
        if (!ABManager::Active) {
            request->fail("no package manager");
            return request;
        }
        ABManager::Active->startRoutine(
            LoadManager::LoadAsset("Assets/" + path + ".bytes", AssetKind::Text,
                                   [request, path](std::shared_ptr<const Asset> asset) {
                                       if (!asset)
                                           return request->fail("table " + path + " not found");
                                       std::vector<uint8_t> bytes = asset->bytes();
                                       LoadManager::table_d(bytes);
                                       std::string text(bytes.begin(), bytes.end());
                                       if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
                                       request->complete(std::move(text));
                                   }));
        return request;
    }
};

}  // namespace

// Built on the first call and kept until the program ends; callers get a reference and own
// nothing.
engine::render::IAssetSource& LoadManager::AssetSource() {
    static PackageSource source;
    return source;
}

ITableTextLoader& LoadManager::tableLoader() {
    static PackageTableLoader loader;
    return loader;
}
