// Tests src/scenes/Boot.h and src/ui/UI_AutoAspect.h together on the real templates: the main
// screen and every panel drawn on a phone, a tablet and a landscape window, as the game's own draw
// callback leaves the backend, after the window was resized to that shape. Every button and every
// text drawn must lie on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/AssetSource.h"
#include "engine/render/Backend.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "src/board/UI_Main.h"
#include "src/player/JsonHelper.h"
#include "src/scenes/Boot.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/UIFormData.h"
#include "src/ui/BasePanel.h"
#include "src/ui/UIManager.h"
#include "tests/support/BootedGameTest.h"

namespace {

using engine::render::Rect;

struct Shape {
    int w, h;
};

class ScreenShapeTest : public BootedGameTest, public ::testing::WithParamInterface<Shape> {};

// The part of `r` its masks let through; empty when they hide all of it.
Rect visiblePart(const engine::GameObject& go, Rect r) {
    for (const engine::Transform* t = go.transform().parent(); t; t = t->parent()) {
        if (!t->gameObject().getComponent<engine::ui::Mask>()) continue;
        const auto* mrt = t->gameObject().getComponent<engine::ui::RectTransform>();
        if (!mrt) continue;
        const Rect m = mrt->worldBounds();
        const float x0 = std::max(r.x, m.x), y0 = std::max(r.y, m.y);
        const float x1 = std::min(r.right(), m.right()), y1 = std::min(r.bottom(), m.bottom());
        r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    return r;
}

bool underClosedSideMenu(const engine::GameObject& go) {
    for (const engine::Transform* t = &go.transform(); t; t = t->parent())
        if (t->gameObject().name() == "SideMenu") return !UI_Main::mInstance->m_IsShow;
    return false;
}

// Buttons and texts drawn outside the backend's layout space (what the output shows), as
// "name: rect" lines. The closed side menu waits off the screen's left edge (checked apart).
std::vector<std::string> offScreen(engine::GameObject& root, const engine::render::Backend& out) {
    std::vector<std::string> bad;
    const float w = out.layoutWidth(), h = out.layoutHeight();
    constexpr float kSlack = 1.0f;
    auto check = [&](engine::GameObject& go) {
        if (!go.activeInHierarchy() || underClosedSideMenu(go)) return;
        const auto* rt = go.getComponent<engine::ui::RectTransform>();
        if (!rt) return;
        const Rect r = visiblePart(go, rt->worldBounds());
        if (r.w <= 0 || r.h <= 0) return;
        if (r.x < -kSlack || r.y < -kSlack || r.right() > w + kSlack || r.bottom() > h + kSlack)
            bad.push_back(go.name() + ": " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                          std::to_string(r.w) + "x" + std::to_string(r.h));
    };
    for (auto* b : root.getComponentsInChildren<engine::ui::Button>()) check(b->gameObject());
    for (auto* t : root.getComponentsInChildren<engine::ui::Text>())
        if (!t->text().empty()) check(t->gameObject());
    return bad;
}

TEST_P(ScreenShapeTest, TheMainScreenAndEveryPanelKeepTheirButtonsAndCountersOnScreen) {
    const Shape shape = GetParam();
    Player::PlayerData stored;
    stored.guide = 1;  // past the guide, whose overlay would cover every panel
    JsonHelper::Save(CacheKey::PlayerData, stored);
    // The window opens at its first size and is then resized to the shape.
    engine::ui::Screen::setResolution(540, 960);
    ASSERT_TRUE(startGame());
    engine::render::DrawList list;
    {
        engine::render::NullBackend first({540, 960});
        game_->draw(list, first);
    }
    game_->setScreen(shape.w, shape.h);
    engine::render::NullBackend backend({shape.w, shape.h});
    auto draw = [&] { game_->draw(list, backend); };
    seconds(1);
    draw();
    ASSERT_NE(UI_Main::mInstance, nullptr);
    auto& root = *game_->canvas();
    EXPECT_EQ(offScreen(root, backend), std::vector<std::string>{}) << "main screen";
    const auto* menu = UI_Main::mInstance->m_root->getComponent<engine::ui::RectTransform>();
    ASSERT_NE(menu, nullptr);
    EXPECT_LE(menu->worldBounds().right(), 0.0f) << "the closed side menu shows";

    UI_Main::mInstance->ClickFunctionBtn();  // the side menu, open
    seconds(1);
    draw();
    EXPECT_EQ(offScreen(root, backend), std::vector<std::string>{}) << "side menu";
    UI_Main::mInstance->ClickFunctionBtn();
    seconds(1);

    int panels = 0;
    for (const auto& [id, form] : TableWrapper<UIFormData>::Instance->GetDictionary()) {
        const auto kind = static_cast<UIPanelType>(id);
        if (kind == UIPanelType::MAINPANEL || kind == UIPanelType::TUTORIAL) continue;
        std::vector<uint8_t> bytes;  // looked at quietly: some panels are not made yet
        if (!engine::render::defaultAssetSource().read(form.Path + ".json", bytes)) continue;
        UIManager::Instance().PushPanel(kind);
        seconds(1);  // the opening animation
        draw();
        BasePanel* panel = UIManager::Instance().current();
        ASSERT_NE(panel, nullptr) << form.Name;
        EXPECT_EQ(offScreen(panel->gameObject(), backend), std::vector<std::string>{}) << form.Name;
        UIManager::Instance().BackToLasePanel();
        seconds(1);
        ++panels;
    }
    EXPECT_GT(panels, 10);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapeTest,
                         ::testing::Values(Shape{540, 960}, Shape{1440, 1920}, Shape{1920, 1080}),
                         [](const auto& test) {
                             return std::to_string(test.param.w) + "x" +
                                    std::to_string(test.param.h);
                         });

}  // namespace
