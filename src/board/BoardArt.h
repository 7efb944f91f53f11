// Pictures and models of the board: the cat picture of a level, the cat model (a picture that
// fills its holder), box models from their templates, and a fallback for pictures not drawn yet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace cats::board::art {

// "cats/cat_NN.svg" for the level when that picture exists, else the row's Icon, else level 1's.
const std::string& catSprite(int32_t catId);
// Whether the content has an asset of this name (asked once per name).
bool hasAsset(std::string_view name);
// The picture of the cat fills `parent` (the first child, catching no rays). Unknown id: null.
engine::GameObject* LoadModel(int32_t catId, engine::Transform* parent);
// A template at (0, 0), scale 1, as the first child of `parent`; pictures it names that are not
// drawn yet fall back to `fallbackSprite`. Null when the template is missing.
engine::GameObject* loadTemplateModel(std::string_view path, engine::Transform* parent,
                                      std::string_view fallbackSprite);
// Every image below `root` whose picture is missing shows `fallbackSprite` instead.
void fallBackPictures(engine::GameObject& root, std::string_view fallbackSprite);

// Whether the template of this name exists (panels of later features may not yet).
bool hasTemplate(std::string_view path);

inline constexpr const char* kBoxFallback = "ui/icons/gift_box.svg";

}  // namespace cats::board::art
