/*
 * Chooses the picture that stands for a cat and builds the objects that show cats and boxes. Asset
 * checks and chosen cat pictures are cached for the life of the process, so a picture that appears
 * later is not noticed. Cat models are single images built in code, while box models come from
 * templates whose missing pictures are replaced after instantiation.
 */
#include "src/board/BoardArt.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/AssetSource.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Template.h"
#include "engine/ui/TemplateData.h"
#include "src/board/UI_GridPanel.h"
#include "src/tables/catData.h"

namespace cats::board::art {

namespace {

// Pads to two digits: 7 gives cats/cat_07.svg and 12 gives cats/cat_12.svg.
std::string numbered(int32_t id) {
    char path[32];
    std::snprintf(path, sizeof path, "cats/cat_%02d.svg", id);
    return path;
}

}  // namespace

bool hasAsset(std::string_view name) {
    static std::unordered_map<std::string, bool> known;
    std::string key(name);
    if (auto it = known.find(key); it != known.end()) return it->second;
    std::vector<uint8_t> bytes;
    // Existence is tested by reading the whole asset, hence the cache, which keeps misses as well
    // as hits. An empty name is never read and counts as missing.
    const bool found = !key.empty() && engine::render::defaultAssetSource().read(key, bytes);
    known.emplace(std::move(key), found);
    return found;
}

bool hasTemplate(std::string_view path) {
    return hasAsset(engine::ui::normalizeTemplatePath(path) + ".json");
}

// The returned reference stays valid as the cache grows, because unordered_map does not move its
// elements when it rehashes.
const std::string& catSprite(int32_t catId) {
    static std::unordered_map<int32_t, std::string> chosen;
    if (auto it = chosen.find(catId); it != chosen.end()) return it->second;
    std::string path = numbered(catId);
    if (!hasAsset(path)) {
        const catData* row = cats::board::CatRow(catId);
        path = row && hasAsset(row->Icon) ? row->Icon : numbered(1);
    }
    return chosen.emplace(catId, std::move(path)).first->second;
}

engine::GameObject* LoadModel(int32_t catId, engine::Transform* parent) {
    if (!parent || !cats::board::CatRow(catId)) return nullptr;
    auto* go = engine::GameObject::create("Model", parent);
    auto& rect = engine::ui::ensureRect(*go);
    // Full-stretch anchors with zero offsets make the picture follow the parent's size.
    rect.setAnchors({0, 0}, {1, 1});
    rect.setOffsets({0, 0}, {0, 0});
    go->transform().setAsFirstSibling();
    auto* img = go->addComponent<engine::ui::Image>();
    img->setSprite(catSprite(catId));
    img->setPreserveAspect(true);
    img->setRaycastTarget(false);
    return go;
}

void fallBackPictures(engine::GameObject& root, std::string_view fallbackSprite) {
    for (auto* img : root.getComponentsInChildren<engine::ui::Image>(true)) {
        // Images that name no picture are left alone; only a named but missing one is replaced.
        if (!img->sprite().empty() && !hasAsset(img->sprite()))
            img->setSprite(std::string(fallbackSprite));
    }
}

engine::GameObject* loadTemplateModel(std::string_view path, engine::Transform* parent,
                                      std::string_view fallbackSprite) {
    if (!parent || path.empty()) return nullptr;
    auto& lib = engine::ui::TemplateLibrary::instance();
    if (!lib.load(path)) return nullptr;
    engine::GameObject* go = lib.instantiate(path, parent);
    if (!go) return nullptr;
    // Overrides whatever position and scale the template's root came with.
    go->transform().setLocalPosition({0, 0, 0});
    go->transform().setLocalScale({1, 1, 1});
    go->transform().setAsFirstSibling();
    fallBackPictures(*go, fallbackSprite);
    return go;
}

}  // namespace cats::board::art
