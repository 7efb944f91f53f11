/*
 * Turns asset bytes into UI templates on demand and opens scene assets through the engine's scene
 * list. Loading a scene parses it with asTemplate, splits it into one template per root object and
 * registers a builder that instantiates them.
 */
#include "engine/assets/Asset.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/ui/Template.h"

namespace engine::assets {

std::shared_ptr<const ui::Template> Asset::asTemplate() const {
    // The flag is spent even when the kind is wrong or parsing fails, so later calls return null
    // without trying again.
    std::call_once(parsed_, [this] {
        if (kind_ != AssetKind::Template && kind_ != AssetKind::Scene) {
            Log::errorf("asset {}: a {} is not a template", name_, kindName(kind_));
            return;
        }
        auto parsed = ui::Template::parse(name_, text());
        if (parsed)
            template_ = std::move(parsed).value();
        else
            Log::errorf("asset {}: {}", name_, parsed.error());
    });
    return template_;
}

bool loadSceneAsset(const std::shared_ptr<const Asset>& scene, const std::string& sceneName,
                    bool additive) {
    if (!scene || scene->kind() != AssetKind::Scene) return false;
    auto tpl = scene->asTemplate();
    if (!tpl) return false;
    // Each child of the file's root is one root object of the scene.
    auto roots = std::make_shared<std::vector<ui::Template>>();
    for (const ui::TemplateNode& child : tpl->root().children)
        roots->emplace_back(scene->name() + "/" + child.name, child);
    SceneManager& scenes = Engine::instance().scenes();
    // The builder shares ownership of the roots, so they live as long as it does.
    scenes.registerScene(sceneName, [roots](Scene&) {
        for (const ui::Template& t : *roots) t.instantiate(nullptr);
    });
    return scenes.loadScene(sceneName, additive ? LoadSceneMode::Additive : LoadSceneMode::Single);
}

}  // namespace engine::assets
