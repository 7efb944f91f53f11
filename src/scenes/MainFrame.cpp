/*
 * Copies the player's record onto the main screen: labels, experience bar, shop offer and the cats
 * on the board. On waking, the first instance claims the static pointer and installs hooks,
 * through which other game code asks for a redraw without knowing this class; start then does the
 * first full draw. The text side and the board refresh separately, so a money change doesn't
 * rebuild the cats. Widgets are tested before use, so a template may leave some unbound.
 */
#include "src/scenes/MainFrame.h"

#include <cstdio>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "src/core/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/playerData.h"

MainFrame* MainFrame::mInstance = nullptr;

namespace {
constexpr int kDrawnCats = 16;  // cat pictures drawn so far; higher levels show the last one
}

// Levels outside the drawn range are clamped instead of failing: 0 gives cat_01, 7 gives cat_07
// and 20 gives cat_16.
std::string MainFrame::catSprite(int32_t catId) {
    char path[32];
    std::snprintf(path, sizeof path, "cats/cat_%02d.svg",
                  catId < 1 ? 1 : (catId > kDrawnCats ? kDrawnCats : catId));
    return path;
}

void MainFrame::describeRefs(engine::ui::RefBinder& b) {
    b.bind("m_Level", m_Level);
    b.bind("m_LvlSlider", m_LvlSlider);
    b.bind("m_GoldNum", m_GoldNum);
    b.bind("m_DiamondNum", m_DiamondNum);
    b.bind("m_ProduceGoldPreSecond", m_ProduceGoldPreSecond);
    b.bind("m_GridPanelUI", m_GridPanelUI);
    b.bind("m_BuyCatGold", m_BuyCatGold);
    b.bind("m_BuyCatModel", m_BuyCatModel);
    b.bind("m_PlayerName", m_PlayerName);
}

void MainFrame::awake() {
    BasePanel::awake();
    // A second instance stops here, so the hooks stay with the first one.
    if (mInstance) return;
    mInstance = this;
    // Money changes, level-ups and board changes anywhere in the game refresh this screen.
    auto& hooks = GameHooks::current();
    // The hooks look up the static pointer on each call and capture no `this`, so a call without a
    // live screen does nothing.
    hooks.hasMainScreen = [] { return mInstance != nullptr; };
    hooks.refreshCounters = [] {
        if (mInstance) mInstance->RefreshGoldAndDiamond();
    };
    hooks.refreshPlayerInfo = [] {
        if (mInstance) mInstance->RefreshPlayerInfo();
    };
    hooks.rebuildBoard = [] {
        if (mInstance) mInstance->RefreshCats();
    };
}

void MainFrame::onDestroy() {
    // Destroying a duplicate must not disconnect the registered screen, hence the test.
    if (mInstance == this) {
        mInstance = nullptr;
        auto& hooks = GameHooks::current();
        hooks.hasMainScreen = nullptr;
        hooks.refreshCounters = nullptr;
        hooks.refreshPlayerInfo = nullptr;
        hooks.rebuildBoard = nullptr;
    }
    BasePanel::onDestroy();
}

void MainFrame::start() {
    RefreshPlayerInfo();
    RefreshCats();
}

void MainFrame::RefreshGoldAndDiamond() {
    const auto& pd = GameManager::PlayerData();
    if (m_GoldNum)
        m_GoldNum->setText(
            Global::SetCurrencyShow(pd.CurGoldString.empty() ? "0" : pd.CurGoldString));
    if (m_DiamondNum) m_DiamondNum->setText(std::to_string(pd.CurDiamond));
}

void MainFrame::RefreshPlayerInfo() {
    const auto& pd = GameManager::PlayerData();
    if (m_Level) m_Level->setText(std::to_string(pd.Level()));
    if (m_PlayerName) m_PlayerName->setText(pd.Name);
    const auto* levels = TableWrapper<playerData>::Instance;
    // A level without a table row leaves the slider at its previous value.
    if (const playerData* row = levels ? levels->GetData(pd.Level()) : nullptr;
        row && m_LvlSlider) {
        // A next-level requirement of zero or less shows a full bar, which also avoids dividing by
        // zero. Otherwise 30 experience of 120 gives 0.25.
        const float fill = row->NextLvExp == -1 || row->NextLvExp <= 0
                               ? 1.0f
                               : static_cast<float>(pd.Exp) / static_cast<float>(row->NextLvExp);
        m_LvlSlider->setValue(fill);
    }
    RefreshGoldAndDiamond();
    if (m_ProduceGoldPreSecond)
        m_ProduceGoldPreSecond->setText(std::string("+")
                                            .append(Global::SetCurrencyShow(pd.FinalProfitOneSec()))
                                            .append(Global::GetString(40035)));
    // The offer's picture is set in this block too, so it changes only when the price label is
    // bound. Without an offer both keep what they showed before.
    if (m_BuyCatGold) {
        const catData* offer = Global::GetBuyCatData();
        if (offer) m_BuyCatGold->setText(Global::SetCurrencyShow(Global::GetCatPrice(*offer)));
        if (offer && m_BuyCatModel) {
            if (auto* img = m_BuyCatModel->getComponent<engine::ui::Image>())
                img->setSprite(catSprite(offer->ID));
        }
    }
}

void MainFrame::RefreshCats() {
    if (!m_GridPanelUI) return;
    auto& grid = m_GridPanelUI->transform();
    // One cat picture per board record, in the cell of its index.
    for (size_t i = 0; i < grid.childCount(); ++i) {
        // Cells are emptied before any cat is placed, so repeated refreshes don't stack pictures.
        // Removal has to be immediate: the loop runs until the child count reaches zero, which a
        // deferred destroy would not bring about.
        engine::Transform* pos = grid.child(i)->find("Pos");
        if (!pos) continue;
        while (pos->childCount() > 0) engine::destroyImmediate(&pos->child(0)->gameObject());
    }
    for (const auto& cat : GameManager::PlayerData().CatAllDataList) {
        // The negative test comes first because -1 cast to size_t would become a huge index.
        // Records that point outside the grid are not drawn.
        if (cat.Index < 0 || static_cast<size_t>(cat.Index) >= grid.childCount()) continue;
        engine::Transform* pos = grid.child(static_cast<size_t>(cat.Index))->find("Pos");
        if (!pos) continue;
        auto* go = engine::GameObject::create("Cat", pos);
        auto& rect = engine::ui::ensureRect(*go);
        // Anchors on opposite corners with zero offsets stretch the picture over the whole of its
        // parent.
        rect.setAnchors({0, 0}, {1, 1});
        rect.setOffsets({0, 0}, {0, 0});
        auto* img = go->addComponent<engine::ui::Image>();
        img->setSprite(catSprite(cat.CatId));
        img->setPreserveAspect(true);
        // The picture takes no pointer hits, leaving them to whatever lies beneath it.
        img->setRaycastTarget(false);
    }
}
