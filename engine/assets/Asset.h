// One asset taken out of a package: its name, kind and bytes, with the typed views the game
// uses. A template (and a scene, which is a template whose root's children are the scene's root
// objects) is parsed on first use and kept.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Package.h"

namespace engine::ui {
class Template;
}

namespace engine::assets {

class Asset {
public:
    Asset(std::string name, AssetKind kind, std::vector<uint8_t> bytes)
        : name_(std::move(name)), kind_(kind), bytes_(std::move(bytes)) {}

    const std::string& name() const { return name_; }
    AssetKind kind() const { return kind_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::string_view text() const {
        return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
    }
    // Templates and scenes; null (logged once) when the bytes do not parse.
    std::shared_ptr<const ui::Template> asTemplate() const;

private:
    std::string name_;
    AssetKind kind_;
    std::vector<uint8_t> bytes_;
    mutable std::once_flag parsed_;
    mutable std::shared_ptr<const ui::Template> template_;
};

// Registers the scene asset under `sceneName` with the engine's scenes and loads it, alone or
// added to the open ones. False when the asset is not a scene or does not parse.
bool loadSceneAsset(const std::shared_ptr<const Asset>& scene, const std::string& sceneName,
                    bool additive);

}  // namespace engine::assets
