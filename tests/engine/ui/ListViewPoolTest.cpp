// Tests engine/ui/ListView.h (recycling, drag scrolling, inertia, snapping) and
// engine/ui/GameObjectPool.h (reuse and the cull rules) on the manual clock.
#include "engine/ui/ListView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GameObjectPool.h"
#include "engine/ui/Graphic.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

using engine::GameObject;
using engine::ui::ListView;

class ListViewTest : public uitest::UiTest {
protected:
    void SetUp() override {
        root_ = make(R"({"name": "Root", "components": [{"type": "Canvas"}],
          "children": [{"name": "List", "rect": {"size": [600, 500]},
            "components": [{"type": "Image"}, {"type": "Mask"},
                           {"type": "ListView", "itemSize": 100, "spacing": 0}]}]})");
        ASSERT_TRUE(root_);
        list_ = find(root_, "List")->getComponent<ListView>();
        ASSERT_TRUE(list_);
        list_->setItemFactory([this](engine::Transform* parent) {
            ++made_;
            GameObject* go = GameObject::create("Item", parent);
            go->addComponent<engine::ui::Image>();
            return go;
        });
        list_->setItemRenderer([this](GameObject& item, int index) {
            ++rendered_;
            item.setName("Item " + std::to_string(index));
        });
        list_->setItemCount(50);
        ui().layout();
    }

    // Every index in view is shown by an item named after it, at its place in the list.
    void expectConsistent(const char* when) {
        const auto range = list_->visibleRange();
        const float top = 960 - 250;
        for (int i = range.first; i <= range.last; ++i) {
            GameObject* item = list_->itemAt(i);
            ASSERT_TRUE(item) << when << " index " << i;
            EXPECT_EQ(item->name(), "Item " + std::to_string(i)) << when;
            const auto b = engine::ui::ensureRect(*item).worldBounds();
            EXPECT_NEAR(b.y, top + 100.0f * i - list_->scrollOffset(), 0.01)
                << when << " index " << i;
            EXPECT_NEAR(b.w, 600, 0.01) << when;
        }
        EXPECT_LE(list_->createdItemCount(), 6) << when;  // 5 in view + 1 partly scrolled in
    }

    GameObject* root_ = nullptr;
    ListView* list_ = nullptr;
    int made_ = 0;
    int rendered_ = 0;
};

TEST_F(ListViewTest, RecyclesItemsWhileDraggingWithInertiaAndSnap) {
    EXPECT_EQ(list_->createdItemCount(), 5);
    EXPECT_EQ(list_->visibleRange().first, 0);
    EXPECT_EQ(list_->visibleRange().last, 4);
    expectConsistent("at rest");

    // Drag upwards 600 px in small steps: the content scrolls down the list.
    const engine::ui::Point p = dragFrom({540, 1100}, {0, -10}, 60, [&] {
        ui().layout();
        expectConsistent("dragging");
    });
    const float released = list_->scrollOffset();
    EXPECT_NEAR(released, 600, 0.01);  // the content kept up with the finger, threshold included
    events().pointerUp(p);
    EXPECT_GT(list_->velocity(), 100.0f);

    // Inertia carries it on and dies out.
    run(0.25f);
    ui().layout();
    EXPECT_GT(list_->scrollOffset(), released + 20);
    expectConsistent("gliding");
    run(5.0f);
    EXPECT_EQ(list_->velocity(), 0.0f);
    ui().layout();
    expectConsistent("stopped");
    EXPECT_EQ(made_, 6);  // never more objects than fit in view
    EXPECT_GT(rendered_, 10);

    // Snapping lines the nearest item up with the top.
    list_->setSnap(true);
    list_->setScrollOffset(1234);
    run(1.0f);
    EXPECT_NEAR(list_->scrollOffset(), 1200, 0.01);

    // Past the end is clamped; a shorter list clamps the offset and hides the spare items.
    list_->setScrollOffset(1e6f);
    EXPECT_NEAR(list_->scrollOffset(), 50 * 100 - 500, 0.01);
    list_->setItemCount(3);
    ui().layout();
    EXPECT_EQ(list_->scrollOffset(), 0.0f);
    int active = 0;
    for (size_t i = 0; i < find(root_, "List")->transform().childCount(); ++i)
        active += find(root_, "List")->transform().child(i)->gameObject().activeSelf() ? 1 : 0;
    EXPECT_EQ(active, 3);
    expectConsistent("short list");
}

// A carousel: cards snap to the middle of the strip, the ends can reach it, and each rest after
// a finger's move is reported once with the card it rests on.
TEST_F(ListViewTest, CarouselSnapsTheNearestCardToTheMiddleAndReportsItOnce) {
    root_->setActive(false);
    GameObject* row = make(R"({"name": "Row", "components": [{"type": "Canvas"}],
      "children": [{"name": "Strip", "rect": {"size": [900, 400]},
        "components": [{"type": "ListView", "vertical": false, "itemSize": 300, "spacing": 20,
                        "snap": true, "snapCentre": true}]}]})");
    auto* strip = find(row, "Strip")->getComponent<ListView>();
    strip->setItemFactory([](engine::Transform* parent) {
        GameObject* go = GameObject::create("Card", parent);
        go->addComponent<engine::ui::Image>();
        return go;
    });
    std::vector<int> snapped;
    strip->setSnapHandler([&](int i) { snapped.push_back(i); });
    strip->setItemCount(8);
    const float mid = 540;  // the strip's middle in layout space
    auto cardMiddle = [&](int i) {
        ui().layout();
        GameObject* card = strip->itemAt(i);
        return card ? centre(card).x : -1e6f;
    };

    // Placing a card needs no snap and reports nothing; both ends can sit in the middle.
    for (int i : {0, 3, 7}) {
        strip->scrollToIndex(i);
        run(0.5f);
        EXPECT_NEAR(cardMiddle(i), mid, 0.01) << "card " << i;
        EXPECT_EQ(strip->snapIndex(), i);
    }
    EXPECT_TRUE(snapped.empty());

    // From card 3, a slow drag of 1.4 cards to the left rests on card 4 or 5, whichever is
    // nearer when the glide stops, and says so once.
    strip->scrollToIndex(3);
    strip->setInertia(false);
    ui().layout();
    engine::ui::Point p = dragFrom({mid, 960}, {-16, 0}, 28);  // 448 px: 1.4 cards
    events().pointerUp(p);
    run(1.5f);
    EXPECT_NEAR(cardMiddle(4), mid, 0.01);
    ASSERT_EQ(snapped, (std::vector<int>{4}));
    run(1.0f);
    EXPECT_EQ(snapped.size(), 1u);  // resting is not reported again

    // A fling with inertia past the end comes back to the last card.
    strip->setInertia(true);
    p = dragFrom({mid, 960}, {-60, 0}, 10);
    events().pointerUp(p);
    run(4.0f);
    EXPECT_NEAR(cardMiddle(7), mid, 0.01);
    EXPECT_EQ(snapped, (std::vector<int>{4, 7}));
    // A drag just short of half a card, held still before the finger lifts, goes back to where
    // it was: the speed it had while moving is not handed to a glide.
    p = dragFrom({mid, 960}, {10, 0}, 15);  // 150 px of a 320 px stride
    run(0.25f);
    events().pointerUp(p);
    run(2.0f);
    EXPECT_EQ(snapped, (std::vector<int>{4, 7, 7}));
    EXPECT_NEAR(cardMiddle(7), mid, 0.01);
}

TEST_F(ListViewTest, HorizontalListsRunLeftToRight) {
    root_->setActive(false);  // only the strip below draws
    GameObject* row = make(R"({"name": "Row", "components": [{"type": "Canvas"}],
      "children": [{"name": "Strip", "rect": {"size": [500, 120]},
        "components": [{"type": "ListView", "vertical": false, "itemSize": 150, "spacing": 10, "paddingStart": 20}]}]})");
    auto* strip = find(row, "Strip")->getComponent<ListView>();
    // Cards with canvases of their own: scrolling enables and disables canvases mid-layout.
    strip->setItemFactory([](engine::Transform* parent) {
        GameObject* go = GameObject::create("Card", parent);
        go->addComponent<engine::ui::Canvas>()->setSortingOrder(3);
        go->addComponent<engine::ui::Image>();
        return go;
    });
    strip->setItemCount(10);
    strip->setScrollOffset(200);
    ui().layout();
    // Offset 200: item 1 (180..330) is the first in view, item 4 (660..810) starts at 700 - 40.
    EXPECT_EQ(strip->visibleRange().first, 1);
    EXPECT_EQ(strip->visibleRange().last, 4);
    const auto b = engine::ui::ensureRect(*strip->itemAt(1)).worldBounds();
    EXPECT_NEAR(b.x, 540 - 250 + 180 - 200, 0.01);
    EXPECT_NEAR(b.w, 150, 0.01);
    EXPECT_NEAR(b.h, 120, 0.01);  // stretched across the strip
    EXPECT_EQ(strip->itemAt(0), nullptr);

    strip->setScrollOffset(1000);
    engine::render::DrawList list;
    ui().buildDrawList(list);
    strip->setScrollOffset(0);
    ui().buildDrawList(list);
    EXPECT_EQ(list.quads().size(), static_cast<size_t>(strip->visibleRange().size()));
    EXPECT_EQ(events().objectAt({540 - 250 + 20 + 75, 960}), strip->itemAt(0));
}

class PoolTest : public uitest::UiTest {};

TEST_F(PoolTest, ReusesIdleCopiesAndCullsAboveTheLimit) {
    GameObject* holder = GameObject::create("toptipsRoot");
    int made = 0, created = 0;
    engine::ui::GameObjectPool pool("toptips",
                                    [&](engine::Transform* parent) {
                                        ++made;
                                        return GameObject::create("tip", parent);
                                    },
                                    &holder->transform(), {true, 5, 1.0f, 3});
    pool.setOnCreate([&](GameObject&) { ++created; });

    std::vector<GameObject*> out;
    for (int i = 0; i < 9; ++i) out.push_back(pool.spawn());
    EXPECT_EQ(made, 9);
    EXPECT_EQ(created, 9);
    EXPECT_EQ(out[0]->transform().parent(), &holder->transform());
    for (GameObject* go : out) EXPECT_TRUE(pool.despawn(go));
    EXPECT_FALSE(out[0]->activeSelf());
    EXPECT_EQ(pool.idleCount(), 9);

    struct Step {
        float runFor;
        int idle;
    } steps[] = {
        {0.5f, 9},  // over the limit, but not yet for 1 s
        {0.6f, 6},  // first pass: 3 at most
        {1.0f, 5},  // second pass: only what is above the limit
        {5.0f, 5},  // nothing more to cull
    };
    for (const auto& s : steps) {
        run(s.runFor);
        EXPECT_EQ(pool.idleCount(), s.idle) << "after " << s.runFor;
        EXPECT_EQ(holder->transform().childCount(), static_cast<size_t>(s.idle))
            << "after " << s.runFor;
    }

    // Spawning takes idle copies before making new ones.
    GameObject* a = pool.spawn();
    GameObject* b = pool.spawn();
    EXPECT_EQ(made, 9);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(pool.spawnedCount(), 2);
    EXPECT_EQ(pool.idleCount(), 3);

    // Under the limit nothing is culled, however long it waits.
    pool.despawn(a);
    run(3.0f);
    EXPECT_EQ(pool.idleCount(), 4);

    engine::LogCapture log;
    EXPECT_FALSE(pool.despawn(a));  // already idle
    EXPECT_FALSE(pool.despawn(holder));
    EXPECT_EQ(log.count(engine::LogKind::Error), 2u);

    // A copy destroyed by someone else (its scene went away) is simply forgotten.
    engine::destroyImmediate(b);
    EXPECT_EQ(pool.spawnedCount(), 0);
}

TEST_F(PoolTest, CopiesComeFromATemplate) {
    auto tpl = templates_.add("Prefabs/UI/TopTip", R"({"name": "TopTip", "active": true,
        "components": [{"type": "CanvasGroup"}],
        "children": [{"name": "Label", "components": [{"type": "Text", "text": "tip"}]}]})");
    ASSERT_TRUE(tpl);
    GameObject* holder = GameObject::create("root");
    engine::ui::GameObjectPool pool("toptips", tpl, &holder->transform(), {});
    GameObject* tip = pool.spawn();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->name(), "TopTip");
    EXPECT_TRUE(tip->activeInHierarchy());
    ASSERT_TRUE(tip->transform().find("Label"));
    EXPECT_TRUE(tip->transform().find("Label")->gameObject().getComponent<engine::ui::Text>());

    engine::ui::GameObjectPool empty("none", std::shared_ptr<const engine::ui::Template>(), nullptr,
                                     {});
    engine::LogCapture log;
    EXPECT_EQ(empty.spawn(), nullptr);
    EXPECT_TRUE(log.contains("pool none: nothing to make copies from"));
}

}  // namespace
