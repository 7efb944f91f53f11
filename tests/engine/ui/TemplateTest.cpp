// Tests engine/ui/Template.h: loading through an asset source, caching, broken and missing
// files, activation order, addChildUI and the sound player hook.
#include "engine/ui/Template.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/log/Log.h"
#include "engine/render/AssetSource.h"
#include "engine/ui/Effects.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ListView.h"
#include "engine/ui/SoundPlayer.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

using engine::GameObject;
namespace fs = std::filesystem;

// Builds objects from templates, some loaded from JSON files in a temporary folder and others
// given inline through make, and checks the resulting copies and the log. WakeProbe records
// whether its reference was already set when awake ran, and counts awakes across its copies in a
// static that SetUp clears. A component class must be registered by name before a template that
// uses it is built: SetUp does so for WakeProbe, and the tests using the other two classes
// register their own. A LogCapture has to exist before the call whose errors it should see.
class WakeProbe : public engine::Behaviour, public engine::ui::IBindable {
public:
    static inline int awakes = 0;
    GameObject* m_Target = nullptr;
    bool boundAtAwake = false;
    void describeRefs(engine::ui::RefBinder& b) override { b.bind("m_Target", m_Target); }

protected:
    void awake() override {
        ++awakes;
        boundAtAwake = m_Target != nullptr;
    }
};

// Adds a content folder on disk to the UI fixture. The fixture owns the source and templates_
// receives a plain pointer to it, so source_ must outlive the loads made in a test.
class TemplateTest : public uitest::UiTest {
protected:
    void SetUp() override {
        // SetUp runs before each test, so registering the same name again has to be harmless.
        engine::ui::ComponentRegistry::registerType<WakeProbe>("WakeProbe");
        WakeProbe::awakes = 0;
        // The process id keeps test programs running at the same time out of each other's folders.
        dir_ = fs::temp_directory_path() / ("cats_ui_templates_" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "Prefabs/UI");
        // Position, scale and rotation all differ from the defaults, so a copy that keeps them can
        // be told from one that was reset.
        write("Prefabs/UI/Pos.json",
              R"({"name": "Pos", "tag": "Grid", "rect": {"size": [200, 200], "pos": [300, 300]},
            "scale": [2, 2], "rotation": 30, "components": [{"type": "Image"}]})");
        // Valid JSON whose child lacks "name", so the failure comes from the template rules and
        // not from the JSON syntax.
        write("Prefabs/UI/Broken.json", R"({"name": "Broken", "children": [{"nam": "x"}]})");
        source_ = std::make_unique<engine::render::FolderAssetSource>(dir_.string());
        templates_.setSource(source_.get());
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The folder must already exist, since ofstream creates no directories. The temporary stream
    // closes at the end of the statement, so the text is on disk before a load reads it.
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(dir_ / rel) << text;
    }

    fs::path dir_;
    std::unique_ptr<engine::render::FolderAssetSource> source_;
};

TEST_F(TemplateTest, LoadsByGameNamesCachesAndReportsBadFilesOnce) {
    auto a = templates_.load("Assets/Prefabs/UI/Pos.prefab");
    auto b = templates_.load("Prefabs/UI/Pos");
    ASSERT_TRUE(a);
    // Both spellings reduce to one path, and equal pointers show that the second load returned the
    // cached template.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->path(), "Prefabs/UI/Pos");

    engine::LogCapture log;
    EXPECT_FALSE(templates_.load("Prefabs/UI/Missing"));
    EXPECT_FALSE(templates_.load("Prefabs/UI/Missing"));
    EXPECT_FALSE(templates_.load("Prefabs/UI/Broken"));
    EXPECT_FALSE(templates_.instantiate("Prefabs/UI/Broken", nullptr));
    // Four calls fail but only two errors are logged, one for each path: the second load of
    // Missing and the instantiate of Broken add none.
    EXPECT_EQ(log.count(engine::LogKind::Error), 2u);
    EXPECT_TRUE(log.contains("template Prefabs/UI/Missing: not found"));
    // The place is the parent's, because the faulty child has no name to add to the path.
    EXPECT_TRUE(log.contains("template Prefabs/UI/Broken: /Broken: \"name\""));
    // Names that would leave the content folder are refused by the source.
    EXPECT_FALSE(templates_.load("../../etc/passwd"));
}

TEST_F(TemplateTest, AddChildUIResetsPlacementAndKeepsTheTemplateUntouched) {
    GameObject* canvas = make(R"({"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "Roots", "rect": {"size": [400, 400]}}]})");
    engine::Transform* roots = &find(canvas, "Roots")->transform();
    auto tpl = templates_.load("Prefabs/UI/Pos");
    ASSERT_TRUE(tpl);

    // A plain instantiate keeps the file's own placement, which is the contrast to addChildUI
    // below.
    GameObject* plain = tpl->instantiate(roots);
    EXPECT_EQ(plain->tag(), "Grid");
    EXPECT_FLOAT_EQ(plain->transform().localScale().x, 2);
    EXPECT_FLOAT_EQ(plain->transform().localRotationZ(), 30);
    EXPECT_FLOAT_EQ(engine::ui::ensureRect(*plain).anchoredPosition().x, 300);

    GameObject* child = engine::ui::addChildUI(*tpl, roots);
    EXPECT_EQ(child->transform().parent(), roots);
    EXPECT_EQ(child->transform().localPosition(), engine::Vec3(0, 0, 0));
    EXPECT_EQ(child->transform().localScale(), engine::Vec3(1, 1, 1));
    EXPECT_FLOAT_EQ(child->transform().localRotationZ(), 0);
    const auto bounds = engine::ui::ensureRect(*child).worldBounds();
    // 540 is the middle of the layout space, where Roots is centred; had the template's x of 300
    // been kept, the centre would be at 840. The width of 200 shows that the size is kept while
    // the scale of 2 is dropped.
    EXPECT_NEAR(bounds.x + bounds.w / 2, 540, 0.01);
    EXPECT_NEAR(bounds.w, 200, 0.01);
    // The reset applies to the copy only, since the cached template serves later copies too.
    EXPECT_FLOAT_EQ(tpl->rootScale().x, 2);
    EXPECT_FALSE(engine::ui::addChildUI("Prefabs/UI/Nothing", roots));
}

TEST_F(TemplateTest, ComponentsWakeAfterReferencesAndOnlyWhenActive) {
    GameObject* shown = make(
        R"({"name": "Panel", "components": [{"type": "WakeProbe", "refs": {"m_Target": "Inner/Deep"}}],
        "children": [{"name": "Inner", "children": [{"name": "Deep"}]},
                     {"name": "Later", "active": false, "components": [{"type": "WakeProbe", "refs": {"m_Target": ""}}]}]})");
    ASSERT_TRUE(shown);
    // Only Panel's probe has woken; the one on the inactive Later is bound already but waits for
    // setActive.
    EXPECT_EQ(WakeProbe::awakes, 1);
    EXPECT_TRUE(shown->getComponent<WakeProbe>()->boundAtAwake);
    GameObject* later = find(shown, "Later");
    EXPECT_EQ(later->getComponent<WakeProbe>()->m_Target, shown);  // "" is the root
    later->setActive(true);
    EXPECT_EQ(WakeProbe::awakes, 2);

    GameObject* hidden =
        make(R"({"name": "Hidden", "active": false, "components": [{"type": "WakeProbe"}]})");
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_EQ(WakeProbe::awakes, 2);
    EXPECT_EQ(hidden->getComponent<WakeProbe>()->m_Target, nullptr);  // not mentioned: untouched
}

// Throws while its references are being bound, to stand for a component class with a faulty field
// list.
class BrokenBinder : public engine::Behaviour, public engine::ui::IBindable {
public:
    void describeRefs(engine::ui::RefBinder&) override {
        throw std::runtime_error("bad field table");
    }
};

TEST_F(TemplateTest, AClassThatFailsToBindIsLoggedAndTheCopyStillActivates) {
    engine::ui::ComponentRegistry::registerType<BrokenBinder>("BrokenBinder");
    engine::LogCapture log;
    // WakeProbe comes after BrokenBinder in the list, so its awake shows that the exception did
    // not stop the components behind it.
    GameObject* go = make(
        R"({"name": "Panel", "components": [{"type": "BrokenBinder"}, {"type": "WakeProbe"}]})");
    ASSERT_TRUE(go);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(WakeProbe::awakes, 1);
    EXPECT_TRUE(log.contains("template Test/Inline: binding BrokenBinder: bad field table"));
}

// describeRefs is only declared in this class and in RefsPanel; the ENGINE_UI_REFS macros below
// supply the bodies.
class RefsBase : public engine::Behaviour, public engine::ui::IBindable {
public:
    GameObject* m_Root = nullptr;
    void describeRefs(engine::ui::RefBinder& b) override;
};
class RefsPanel : public RefsBase {
public:
    engine::ui::Graphic* m_Hit = nullptr;
    engine::Handle<engine::ui::Graphic> m_HitHandle;
    std::vector<engine::Transform*> m_Cells;
    engine::Transform* m_Last = nullptr;
    void describeRefs(engine::ui::RefBinder& b) override;
};
ENGINE_UI_REFS(RefsBase, m_Root);
// The derived form also names the base class, so m_Root is bound along with RefsPanel's own
// fields. A field's name is its key under "refs", so renaming a field means changing the templates
// too.
ENGINE_UI_REFS_DERIVED(RefsPanel, RefsBase, m_Hit, m_HitHandle, m_Cells, m_Last);

TEST_F(TemplateTest, ADeclaredFieldListBindsEachFieldUnderItsOwnName) {
    engine::ui::ComponentRegistry::registerType<RefsPanel>("RefsPanel");
    engine::LogCapture log;
    GameObject* go = make(R"({"name": "Panel", "components": [{"type": "RefsPanel", "refs": {
        "m_Root": "", "m_Hit": "Hit", "m_HitHandle": "Plain", "m_Cells": ["A", "Hit"], "m_Last": "A"}}],
        "children": [{"name": "Hit", "components": [{"type": "Graphic"}]}, {"name": "Plain"}, {"name": "A"}]})");
    ASSERT_TRUE(go);
    auto* panel = go->getComponent<RefsPanel>();
    EXPECT_EQ(panel->m_Root, go);  // the base's list first
    EXPECT_EQ(panel->m_Hit, find(go, "Hit")->getComponent<engine::ui::Graphic>());
    EXPECT_FALSE(panel->m_HitHandle.alive());  // an object without the component
    EXPECT_TRUE(log.contains("RefsPanel.m_HitHandle names an object without the component"));
    // The order is that of the "refs" list, A then Hit, not that of the children, where Hit comes
    // first.
    EXPECT_EQ(panel->m_Cells, (std::vector<engine::Transform*>{&find(go, "A")->transform(),
                                                               &find(go, "Hit")->transform()}));
    EXPECT_EQ(panel->m_Last, &find(go, "A")->transform());  // the list's last name
}

TEST_F(TemplateTest, HostileNumbersAreKeptToSaneRanges) {
    GameObject* root = make(R"({"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [
        {"name": "T", "components": [{"type": "Text", "text": "x", "fontSize": -5, "maxSize": 1e9, "alpha": 5.8, "outline": "#000000"}]},
        {"name": "P", "components": [{"type": "ParticleEffect", "maxParticles": 1000000000, "burst": 1000000000, "rate": 1e12}]},
        {"name": "L", "rect": {"size": [500, 500]}, "components": [{"type": "ListView", "itemSize": 0.0001, "spacing": -50, "itemCount": 100000000}]},
        {"name": "S", "components": [{"type": "SkeletonAnimation", "frames": ["cats/cat_01.svg", "cats/cat_02.svg"], "speed": -3,
                                      "clips": {"idle": {"fps": 10, "frames": [1, 0]}}}]}
      ]})");
    ASSERT_TRUE(root);
    auto* t = find(root, "T")->getComponent<engine::ui::Text>();
    // Values outside the range are moved to its nearest end and the component is kept: -5 becomes
    // 1, a maxSize of 1e9 becomes 400 and an alpha of 5.8 becomes 1.
    EXPECT_EQ(t->fontSize(), 1.0f);
    EXPECT_EQ(t->style().maxSize, 400.0f);
    EXPECT_EQ(t->color().a, 1.0f);
    auto* p = find(root, "P")->getComponent<engine::ui::ParticleEffect>();
    EXPECT_EQ(p->settings().maxParticles, 1024);
    auto* list = find(root, "L")->getComponent<engine::ui::ListView>();
    list->setItemFactory([](engine::Transform* parent) { return GameObject::create("i", parent); });
    frame();
    ui().layout();
    // The view is 500 high, so a step of at least 1 per item means no more than 500 in view plus
    // one partly scrolled in, however small itemSize is or however negative the spacing.
    EXPECT_LE(list->createdItemCount(), 501);
    EXPECT_LE(p->particleCount(), 1024);
    auto* skel = find(root, "S")->getComponent<engine::ui::SkeletonAnimation>();
    run(0.5f);  // running backwards holds the first frame instead of reading before the list
    // The idle clip lists frames 1, 0, so its first frame is number 1 of the component's list.
    EXPECT_EQ(skel->currentFrame(), 1);
    engine::render::DrawList list2;
    // Nothing is checked afterwards; the drawing code just has to get through these values.
    ui().buildDrawList(list2);
}

TEST_F(TemplateTest, IntegersBeyondIntAreRefusedByName) {
    // Such numbers were cast straight to int; the component is logged as broken with the key,
    // the rest of the panel still builds.
    struct Case {
        // Two rows sit just past the limits of int: 2147483648 is one above the largest and
        // -2147483649 one below the smallest. The fillAmount row is a float case, as 1e39 exceeds
        // the largest float, about 3.4e38. In the clips row the bad number is inside a list, and
        // the error names the list's key.
        const char* component;
        const char* key;
    } cases[] = {
        {R"({"type": "ParticleEffect", "burst": 7377777777})", "burst"},
        {R"({"type": "ParticleEffect", "maxParticles": -3e9})", "maxParticles"},
        {R"({"type": "Canvas", "sortingOrder": 1e300})", "sortingOrder"},
        {R"({"type": "Image", "fillOrigin": 2147483648})", "fillOrigin"},
        {R"({"type": "GridLayoutGroup", "constraintCount": -2147483649})", "constraintCount"},
        {R"({"type": "ListView", "itemCount": 9e18})", "itemCount"},
        {R"({"type": "Image", "fillAmount": 1e39})", "fillAmount"},
        {R"({"type": "SkeletonAnimation", "clips": {"run": {"frames": [0, 5.5e28]}}})", "frames"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each row keeps an earlier row's message from satisfying this one's
        // check.
        engine::LogCapture log;
        GameObject* root = make(std::string(R"({"name": "h", "components": [)") + c.component +
                                R"(], "children": [{"name": "kid"}]})");
        ASSERT_TRUE(root) << c.component;
        EXPECT_TRUE(log.contains(std::string("\"") + c.key + "\" is out of range")) << c.component;
        EXPECT_TRUE(find(root, "kid")) << c.component;
    }
    engine::LogCapture log;
    // 2147483647 is the largest int and must still be accepted, which fixes the limit from the
    // other side.
    ASSERT_TRUE(
        make(R"({"name": "h", "components": [{"type": "ParticleEffect", "burst": 2147483647}]})"));
    EXPECT_FALSE(log.contains("out of range"));
}

TEST_F(TemplateTest, SoundPlayerHandsRequestsToTheInstalledHandler) {
    std::vector<std::string> played;
    GameObject* go = make(
        R"({"name": "Btn", "components": [{"type": "SoundPlayer", "clips": ["click", "coin"], "volume": 0.5}]})");
    auto* sp = go->getComponent<engine::ui::SoundPlayer>();
    ASSERT_TRUE(sp);
    EXPECT_FALSE(sp->play(0));  // nobody listening yet
    // The handler is static and so shared by all sound players. It holds played by reference, so
    // it has to be removed before this test returns.
    engine::ui::SoundPlayer::setHandler([&](const engine::ui::SoundPlayer::Request& r) {
        // Volume is turned into whole tenths, 0.5 * 10 = 5, so the comparison needs no float
        // formatting.
        played.push_back(r.clip + "@" + std::to_string(static_cast<int>(r.volume * 10)));
    });
    EXPECT_TRUE(sp->play(1));
    // Two clips give the indices 0 and 1, so 2 and -1 lie just outside on either side.
    EXPECT_FALSE(sp->play(2));
    EXPECT_FALSE(sp->play(-1));
    engine::ui::SoundPlayer::setHandler(nullptr);
    // The single entry also shows that the refused calls never reached the handler.
    EXPECT_EQ(played, std::vector<std::string>{"coin@5"});
}

}  // namespace
