// Tests src/board/UI_SelectCatPanel.h and src/board/UI_WorshipPanel.h through the real boot:
// the panels from their templates over the main screen, headless on the manual clock, driven by
// a finger on the carousel. Where the carousel rests, what the middle card says, which choices
// the button allows and what they store.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ListView.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "src/base/GameText.h"
#include "src/board/BoardArt.h"
#include "src/board/UI_Main.h"
#include "src/board/UI_SelectCatItem.h"
#include "src/board/UI_SelectCatPanel.h"
#include "src/board/UI_WorshipItem.h"
#include "src/board/UI_WorshipPanel.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/JsonHelper.h"
#include "src/scenes/Boot.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableManager.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/worshipData.h"
#include "src/ui/UIManager.h"
#include "tests/support/BootedGameTest.h"

namespace {

class CollectionTest : public BootedGameTest {
protected:
    // A returning player whose top cat is `maxLv`, with that many cats on the board.
    UI_Main& boot(int32_t maxLv, int32_t current, int32_t worshipped = 0) {
        Player::PlayerData pd;
        pd.setLevel(10);
        pd.CurGoldString = "1000";
        pd.guide = 1;
        for (int32_t lv = 1; lv <= std::min(maxLv, 6); ++lv) {  // the cells of level 10 hold them
            Player::CatAllData r;
            r.Guid = Global::GenerateId();
            r.Index = lv - 1;
            r.CatId = lv;
            pd.CatAllDataList.push_back(r);
        }
        pd.CurrentMaxLv = maxLv;
        pd.setCurCatid(current);
        pd.worshipCatid = worshipped;
        JsonHelper::Save(CacheKey::PlayerData, pd);
        startGame();
        frames(60);  // the loading screen over the main screen takes the pointer until it is gone
        EXPECT_NE(UI_Main::mInstance, nullptr);
        return *UI_Main::mInstance;
    }
    void afterFrame() override { ui().layout(); }  // as drawing the frame does
    engine::ui::UiSystem& ui() { return engine::ui::UiSystem::of(game_->engine()); }
    engine::ui::Point centre(engine::GameObject* go) {
        ui().layout();
        const auto b = engine::ui::ensureRect(*go).worldBounds();
        return {b.x + b.w / 2, b.y + b.h / 2};
    }
    // A finger moves the carousel by `cards` cards (positive: on to later cats), slowly enough
    // for no glide, and lets it settle.
    void swipe(engine::ui::ListView* list, float cards) {
        const engine::ui::Point at = centre(&list->gameObject());
        const float stride = list->window().stride();
        const int steps = 30;
        const float step = -cards * stride / steps;
        auto& ev = ui().events();
        ev.pointerDown(at);
        engine::ui::Point p = at;
        for (int i = 0; i < steps; ++i) {
            p.x += step;
            ev.pointerMove(p);
            frames(1);
        }
        frames(20);  // the finger rests: no speed left when it lifts
        ev.pointerUp(p);
        frames(90);
    }
    void tap(engine::GameObject* go) {
        const auto p = centre(go);
        ui().events().pointerDown(p);
        ui().events().pointerUp(p);
        frames(2);
    }
    // Scale of the content of the card at a position (0 when it is not in view).
    template <class Item>
    static float scaleAt(engine::ui::ListView* list, int position) {
        engine::GameObject* go = list->itemAt(position);
        auto* item = go ? go->getComponent<Item>() : nullptr;
        return item && item->m_Obj ? item->m_Obj->transform().localScale().x : 0.0f;
    }
    // The middle of the carousel shows this position's card.
    static ::testing::AssertionResult restsOn(engine::ui::ListView* list, int position) {
        engine::GameObject* go = list->itemAt(position);
        if (!go) return ::testing::AssertionFailure() << "card " << position << " not in view";
        const auto card = engine::ui::ensureRect(*go).worldBounds();
        const auto view = engine::ui::ensureRect(list->gameObject()).worldBounds();
        const float off = (card.x + card.w / 2) - (view.x + view.w / 2);
        if (std::abs(off) > 0.5f)
            return ::testing::AssertionFailure()
                   << "card " << position << " is " << off << " from the middle";
        return ::testing::AssertionSuccess();
    }
    static std::string text(engine::ui::Text* t) { return t ? t->text() : "<none>"; }
    static std::string str(int32_t id) { return cats::text::GetString(id); }
    static const catData& cat(int32_t id) { return *TableWrapper<catData>::Instance->GetData(id); }
    static Player::PlayerData stored() {
        auto pd = JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData);
        EXPECT_TRUE(pd);
        return pd ? *pd : Player::PlayerData{};
    }
};

TEST_F(CollectionTest, TheCollectionOpensOnTheCurrentCatSnapsToCardsAndChoosesOnlyReachedOnes) {
    UI_Main& main = boot(5, 3);
    main.ClickChangeBtn();
    frames(3);
    UI_SelectCatPanel* panel = UI_SelectCatPanel::mInstance;
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(UIManager::Instance().current(), panel);
    EXPECT_TRUE(GameConfigData::stopAuto);
    auto* list = panel->m_List;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->itemCount(), static_cast<int>(panel->SelectCatData.size()));
    EXPECT_EQ(panel->SelectCatData.front()->ID, 1);

    // The current cat leads: in the middle, enlarged, its details shown, nothing to choose.
    EXPECT_TRUE(restsOn(list, 2));
    EXPECT_FLOAT_EQ(scaleAt<UI_SelectCatItem>(list, 2), 1.2f);
    EXPECT_FLOAT_EQ(scaleAt<UI_SelectCatItem>(list, 1), 0.8f);
    EXPECT_EQ(text(panel->m_Title), str(40018));
    EXPECT_EQ(text(panel->m_CurrentLv), "Lv3");
    EXPECT_EQ(text(panel->m_CurrentName), str(cat(3).Name));
    EXPECT_EQ(text(panel->m_CurrentCatDes), str(cat(3).Description));
    EXPECT_FALSE(text(panel->m_CurrentSkillDes).empty());
    EXPECT_EQ(text(panel->m_SelectBtnText), str(40043));
    EXPECT_FALSE(panel->m_SelectBtn->interactable());
    EXPECT_FALSE(panel->snapped());

    // Cases: where a swipe from the current card rests and what the middle card then offers.
    struct Case {
        float cards;
        int position;
        bool locked, choosable;
        int32_t caption;
    } cases[] = {
        {1.3f, 3, false, true, 40019},    // cat 4, reached
        {1.6f, 5, true, false, 40019},    // cat 6, above the top level: a silhouette
        {-0.4f, 5, true, false, 40019},   // short of half a card: back to where it was
        {-3.0f, 2, false, false, 40043},  // the current cat again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("swipe " + std::to_string(c.cards));
        swipe(list, c.cards);
        EXPECT_TRUE(panel->snapped());
        EXPECT_TRUE(restsOn(list, c.position));
        EXPECT_FLOAT_EQ(scaleAt<UI_SelectCatItem>(list, c.position), 1.2f);
        EXPECT_FLOAT_EQ(scaleAt<UI_SelectCatItem>(list, c.position - 1), 0.8f);
        const catData& row = *panel->SelectCatData[static_cast<size_t>(c.position)];
        EXPECT_EQ(panel->m_TargetCatid, row.ID);
        EXPECT_EQ(text(panel->m_CurrentLv), "Lv" + std::to_string(row.Lv));
        EXPECT_EQ(text(panel->m_CurrentName), c.locked ? "? ? ?" : str(row.Name));
        EXPECT_EQ(text(panel->m_TipsText), c.locked ? str(40042) : "");
        EXPECT_EQ(text(panel->m_CurrentSkillDes).empty(), c.locked);
        EXPECT_EQ(panel->m_SelectBtn->interactable(), c.choosable);
        EXPECT_EQ(text(panel->m_SelectBtnText), str(c.caption));
        auto* item = list->itemAt(c.position)->getComponent<UI_SelectCatItem>();
        EXPECT_EQ(item->m_Model->activeSelf(), !c.locked);
        EXPECT_EQ(item->m_CatIcon->gameObject().activeSelf(), c.locked);
    }

    // A locked cat cannot be chosen, even by a press that reaches the panel: nothing changes.
    swipe(list, 3.0f);
    ASSERT_EQ(panel->m_TargetCatid, 6);
    tap(&panel->m_SelectBtn->gameObject());
    panel->clickSelectBtn();
    EXPECT_EQ(GameManager::PlayerData().CurCatid(), 3);
    EXPECT_EQ(stored().CurCatid(), 3);
    EXPECT_EQ(UIManager::Instance().current(), panel);

    // Choosing cat 4: stored, the panel closes, the main screen shows cat 4 at once.
    swipe(list, -2.0f);
    ASSERT_EQ(panel->m_TargetCatid, 4);
    tap(&panel->m_SelectBtn->gameObject());
    EXPECT_EQ(GameManager::PlayerData().CurCatid(), 4);
    EXPECT_EQ(stored().CurCatid(), 4);
    EXPECT_NE(UIManager::Instance().current(), panel);
    EXPECT_FALSE(GameConfigData::stopAuto);
    frames(2);
    auto pictures = main.m_CurrentCatPos->getComponentsInChildren<engine::ui::Image>();
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures.front()->sprite(), cats::board::art::catSprite(4));

    // Opened again it leads with the new current cat, not where the carousel was left.
    main.ClickChangeBtn();
    frames(3);
    EXPECT_FALSE(panel->snapped());
    EXPECT_TRUE(restsOn(list, 3));
    EXPECT_EQ(text(panel->m_SelectBtnText), str(40043));
    panel->ClickCloseBtn();
    EXPECT_NE(UIManager::Instance().current(), panel);
    EXPECT_FALSE(GameConfigData::stopAuto);
}

TEST_F(CollectionTest, WorshipTakesAReachedCatOnceStoresItAndLetsTheCatBow) {
    // The board's top cat reaches the second worship row's cat, not the third.
    TableManager::firstLoadTablesNow();
    TableManager::loadTablesNow();
    const auto& dict = TableWrapper<worshipData>::Instance->GetDictionary();
    ASSERT_GE(dict.size(), 3u);
    std::vector<const worshipData*> order;
    for (const auto& [id, row] : dict) order.push_back(&row);
    const int32_t first = order[0]->CatID, second = order[1]->CatID, third = order[2]->CatID;
    ASSERT_LT(cat(second).Lv, cat(third).Lv);
    UI_Main& main = boot(cat(second).Lv, 1, first);
    main.m_WorshipRedPoint->setActive(true);

    main.ClickWorshipBtn();
    frames(3);
    UI_WorshipPanel* panel = UI_WorshipPanel::mInstance;
    ASSERT_NE(panel, nullptr);
    auto* list = panel->m_List;
    EXPECT_FALSE(main.m_WorshipRedPoint->activeSelf());
    EXPECT_EQ(text(panel->m_Title), str(80004));
    EXPECT_EQ(text(panel->m_Tips), str(80005));
    EXPECT_EQ(text(panel->m_Tips1), str(80006));

    // The worshipped cat leads and cannot be worshipped again.
    EXPECT_TRUE(restsOn(list, 0));
    EXPECT_FLOAT_EQ(scaleAt<UI_WorshipItem>(list, 0), 1.2f);
    EXPECT_EQ(text(panel->m_EffectDes), str(order[0]->Description));
    EXPECT_EQ(text(panel->m_BtnText), str(40107));
    EXPECT_FALSE(panel->m_WorshipBtn->interactable());

    // Not reached: "? ? ?", the worship caption, disabled.
    swipe(list, 2.0f);
    EXPECT_TRUE(restsOn(list, 2));
    EXPECT_EQ(panel->m_TargetCatid, third);
    EXPECT_EQ(text(panel->m_EffectDes), "? ? ?");
    EXPECT_EQ(text(panel->m_BtnText), str(80007));
    EXPECT_FALSE(panel->m_WorshipBtn->interactable());
    panel->ClickWorshipBtn();
    EXPECT_EQ(GameManager::PlayerData().worshipCatid, first);

    // Reached: worshipped and stored at once; the cat bows for 1.6 s; the card now says so.
    swipe(list, -1.0f);
    ASSERT_EQ(panel->m_TargetCatid, second);
    EXPECT_EQ(text(panel->m_EffectDes), str(order[1]->Description));
    EXPECT_TRUE(panel->m_WorshipBtn->interactable());
    tap(&panel->m_WorshipBtn->gameObject());
    EXPECT_EQ(GameManager::PlayerData().worshipCatid, second);
    EXPECT_EQ(stored().worshipCatid, second);
    EXPECT_TRUE(panel->m_WorshipCatObj->activeSelf());
    auto bowing = panel->m_WorshipCatModel->getComponentsInChildren<engine::ui::Image>();
    ASSERT_FALSE(bowing.empty());
    EXPECT_EQ(bowing.front()->sprite(), cats::board::art::catSprite(second));
    frames(3);
    EXPECT_TRUE(restsOn(list, 1));
    EXPECT_EQ(text(panel->m_BtnText), str(40107));
    EXPECT_FALSE(panel->m_WorshipBtn->interactable());
    frames(80);  // 1.38 s since the press
    EXPECT_TRUE(panel->m_WorshipCatObj->activeSelf());
    frames(15);
    EXPECT_FALSE(panel->m_WorshipCatObj->activeSelf());

    panel->ClickCloseBtn();
    EXPECT_NE(UIManager::Instance().current(), panel);
    EXPECT_FALSE(GameConfigData::stopAuto);
}

}  // namespace
