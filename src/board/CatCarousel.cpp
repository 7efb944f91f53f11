/*
 * Stateless helpers that dress the widgets of a cat card from its table row. Reached picks which
 * of two holders showCat turns on, the picture or the darkened icon, and the text helpers build
 * the lines shown with it. Widget pointers may be null; that part is then skipped.
 */
#include "src/board/CatCarousel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "src/base/GameText.h"
#include "src/board/BoardArt.h"
#include "src/core/GameManager.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/catData.h"

namespace cats::board::carousel {

namespace {
// Multiplies the cat's picture down to a dark violet shape that keeps its outline.
constexpr engine::Color kSilhouette{0.09f, 0.06f, 0.15f, 0.95f};
constexpr const char* kButtonOn = "ui/common/button_green.svg";
constexpr const char* kButtonOff = "ui/common/button_gray.svg";
constexpr engine::Color kOutlineOn{0.165f, 0.541f, 0.173f};
constexpr engine::Color kOutlineOff{0.45f, 0.45f, 0.45f};

// Replaces only the first "{0}"; a text without it comes back unchanged. "Slow {0}%" with 15 gives
// "Slow 15%".
std::string Formatted(int32_t id, int32_t value) {
    std::string text = cats::text::GetString(id);
    const auto at = text.find("{0}");
    if (at != std::string::npos) text.replace(at, 3, std::to_string(value));
    return text;
}
}  // namespace

bool Reached(const catData& row) {
    // Level 1 is every player's first cat, also before the board has counted its top level.
    const int32_t top =
        std::max({1, GameConfigData::currentMaxLv, GameManager::PlayerData().CurrentMaxLv});
    // The highest of the three wins, so a counter that lags cannot lock a cat again: with 0 and 7,
    // level 7 is reached and level 8 is not.
    return row.Lv <= top;
}

std::string skillLine(const catData& row) {
    std::string line = Formatted(11002, row.SlowdownDescription);
    if (row.IncreaseJudgmentDescription > 0)
        line += "," + Formatted(11001, row.IncreaseJudgmentDescription);
    return line;
}

std::string levelText(const catData& row) {
    return "Lv" + std::to_string(row.Lv);
}

void showCat(const catData& row, engine::GameObject* model, engine::ui::Image* icon) {
    const bool reached = Reached(row);
    if (model) {
        model->setActive(reached);
        if (reached) {
            // One picture per holder: a recycled card may have shown another cat.
            for (engine::Transform* t : model->transform().children()) {
                // Hidden before the destroy, so the old picture cannot show beside the new one if
                // its removal takes effect later.
                t->gameObject().setActive(false);
                engine::destroy(&t->gameObject());
            }
            cats::board::art::LoadModel(row.ID, &model->transform());
        }
    }
    if (icon) {
        icon->gameObject().setActive(!reached);
        // A reached cat's icon keeps its old sprite and tint while inactive; both are set anew
        // before it shows again.
        if (!reached) {
            icon->setSprite(cats::board::art::catSprite(row.ID));
            icon->setColor(kSilhouette);
        }
    }
}

void SetScale(engine::GameObject* content, float scale) {
    if (content) content->transform().setLocalScale({scale, scale, 1});
}

// The caption is found by the child name "Label"; without it, or without an Image, the button
// still switches between answering and not.
void setButton(engine::ui::Button* button, bool enabled) {
    if (!button) return;
    button->setInteractable(enabled);
    if (auto* img = button->gameObject().getComponent<engine::ui::Image>())
        img->setSprite(enabled ? kButtonOn : kButtonOff);
    // The caption's outline follows the button's colour.
    if (engine::Transform* label = button->transform().find("Label"))
        if (auto* text = label->gameObject().getComponent<engine::ui::Text>())
            text->setOutline(enabled ? kOutlineOn : kOutlineOff, 3);
}

void SetText(engine::ui::Text* text, const std::string& value) {
    if (text) text->setText(value);
}

}  // namespace cats::board::carousel
