// Tests engine/core/Scene.h: single and additive loads at the end of the frame, objects kept
// across loads, the scene-loaded event, and finding objects by name, path and tag.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "tests/engine/core/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::LoadSceneMode;
using engine::Scene;
using enginetest::EngineTest;
using enginetest::Recorder;
using Journal = std::vector<std::string>;

// Registers small scene builders and a load listener on a fresh engine, then asks for loads and
// looks at what exists after the next step(). A request is only queued; at the end of the frame
// the old scene's objects are torn down, the builder runs and the listeners are told. Objects land
// in the active scene unless a builder is running or they are moved to the kept scene, which
// survives single loads. The journal shows the order of hooks across a load, while a second list
// shows which loads were reported and how.
class SceneTest : public EngineTest {
protected:
    SceneTest() {
        auto& scenes = engine_.scenes();
        scenes.registerScene("Update", [this](Scene&) {
            GameObject::create("updateRoot")->addComponent<Recorder>(j_, "update");
        });
        scenes.registerScene("Main", [this](Scene&) {
            GameObject* ui = GameObject::create("UI");
            GameObject::create("panel", &ui->transform())->addComponent<Recorder>(j_, "main");
        });
        scenes.registerScene("Popup", [](Scene&) { GameObject::create("popup"); });
        scenes.subscribeSceneLoaded([this](Scene& s, LoadSceneMode m) {
            loads_.push_back(s.name() + (m == LoadSceneMode::Single ? "/single" : "/additive"));
        });
    }
    // A second name for the fixture's journal. Recorders bind to the base member itself, which
    // outlives the engine and so can take what teardown writes.
    Journal& j_ = journal_;
    Journal loads_;
};

TEST_F(SceneTest, SingleLoadReplacesObjectsAtTheEndOfTheFrame) {
    auto& scenes = engine_.scenes();
    ASSERT_TRUE(scenes.loadScene("Update"));
    EXPECT_EQ(scenes.activeScene().name(), "");  // nothing until the frame ends
    engine_.step(0.1f);
    EXPECT_EQ(scenes.activeScene().name(), "Update");
    EXPECT_EQ(loads_, (Journal{"Update/single"}));

    GameObject* manager = GameObject::create("_GameManager");
    manager->addComponent<Recorder>(j_, "manager");
    // Moves the manager out of "Update" and into the kept scene, so the single load below must
    // pass it by.
    engine::dontDestroyOnLoad(manager);
    engine_.step(0.1f);

    j_.clear();
    scenes.loadScene("Main");
    engine_.step(0.1f);
    EXPECT_EQ(loads_, (Journal{"Update/single", "Main/single"}));
    EXPECT_EQ(GameObject::find("updateRoot"), nullptr);
    ASSERT_NE(GameObject::find("_GameManager"), nullptr);
    EXPECT_EQ(GameObject::find("_GameManager")->scene(), &scenes.dontDestroyOnLoadScene());
    // The kept scene is not counted among the loaded ones.
    EXPECT_EQ(scenes.loadedSceneCount(), 1u);
    // The old scene still gets its whole frame, late updates included, before it is torn down.
    // Only then does the new scene wake. The manager hears neither onDisable nor onDestroy.
    EXPECT_EQ(j_,
              (Journal{"update:update", "manager:update", "update:lateUpdate", "manager:lateUpdate",
                       "update:onDisable", "update:onDestroy", "main:awake", "main:onEnable"}));

    j_.clear();
    engine_.step(0.1f);
    // The new behaviour's start waits for the next frame. It updates after the manager, which
    // joined the list earlier.
    EXPECT_EQ(j_, (Journal{"main:start", "manager:update", "main:update", "manager:lateUpdate",
                           "main:lateUpdate"}));
}

TEST_F(SceneTest, ALoadAskedForInsideAnUpdateSurvivesWhatTheDyingObjectsDo) {
    auto& scenes = engine_.scenes();
    scenes.loadScene("Update");
    engine_.step(0.1f);
    GameObject* neighbour = GameObject::create("neighbour");
    GameObject::create("kept");
    auto* old = GameObject::create("late")->addComponent<Recorder>(j_, "late");  // goes first
    old->onUpdate = [&] {
        scenes.loadScene("Main");
        old->onUpdate = nullptr;
    };
    old->onDestroyed = [&] {
        GameObject::create("orphan");  // made in the scene that is going away
        engine::destroy(neighbour);    // already on its way too
        // Can still be found, because the teardown has not reached it yet; once moved, it is
        // spared.
        engine::dontDestroyOnLoad(GameObject::find("kept"));  // saved at the last moment
        scenes.loadScene("Popup", LoadSceneMode::Additive);
    };
    // One step holds it all: the request from the update, the teardown with its interference, and
    // the building of "Main".
    engine_.step(0.1f);
    EXPECT_EQ(scenes.activeScene().name(), "Main");
    EXPECT_EQ(GameObject::find("orphan"), nullptr);
    EXPECT_EQ(GameObject::find("neighbour"), nullptr);
    ASSERT_NE(GameObject::find("kept"), nullptr);
    EXPECT_EQ(GameObject::find("kept")->scene(), &scenes.dontDestroyOnLoadScene());
    EXPECT_EQ(GameObject::find("popup"), nullptr);  // asked for during the load: next frame
    // The popup asked for during the teardown was kept in the queue, not lost.
    engine_.step(0.1f);
    EXPECT_NE(GameObject::find("popup"), nullptr);
    EXPECT_EQ(loads_, (Journal{"Update/single", "Main/single", "Popup/additive"}));
    EXPECT_EQ(engine_.objectCount(), 4u);  // UI, panel, popup, kept
}

TEST_F(SceneTest, ObjectsCannotLeaveOrJoinAHierarchyThatIsBeingDestroyed) {
    auto& scenes = engine_.scenes();
    scenes.loadScene("Update");
    engine_.step(0.1f);
    engine::LogCapture log;
    GameObject* outside = GameObject::create("outside");
    outside->addComponent<Recorder>(j_, "outside");
    GameObject* box = GameObject::create("box");  // the last root: torn down first
    GameObject* inside = GameObject::create("inside", &box->transform());
    inside->addComponent<Recorder>(j_, "inside");
    auto* lid = box->addComponent<Recorder>(j_, "box");
    lid->onDestroyed = [&] {
        // Success here would take the object out of a teardown already under way, so the move is
        // refused with an error.
        inside->transform().setParent(nullptr);             // escaping the teardown
        outside->transform().setParent(&box->transform());  // joining it
    };
    scenes.loadScene("Main");
    engine_.step(0.1f);  // the unload must end, with every object heard and freed
    // One error for each refused move.
    EXPECT_EQ(log.count(engine::LogKind::Error), 2u);
    // All three must be heard exactly because of the moves: inside still goes down with its box,
    // outside as a root of its own.
    for (const char* name : {"inside", "outside", "box"})
        EXPECT_NE(std::find(j_.begin(), j_.end(), std::string(name) + ":onDestroy"), j_.end())
            << name;
    EXPECT_EQ(engine_.objectCount(), 2u);  // UI and panel of the new scene
}

TEST_F(SceneTest, AdditiveLoadAddsBesideAndUnloadRemovesOnlyThatScene) {
    auto& scenes = engine_.scenes();
    scenes.loadScene("Main");
    engine_.step(0.1f);
    scenes.loadScene("Popup", LoadSceneMode::Additive);
    engine_.step(0.1f);
    EXPECT_EQ(scenes.loadedSceneCount(), 2u);
    // An additive load leaves the active scene as it was.
    EXPECT_EQ(scenes.activeScene().name(), "Main");
    ASSERT_NE(GameObject::find("popup"), nullptr);
    EXPECT_EQ(GameObject::find("popup")->scene(), scenes.sceneByName("Popup"));
    EXPECT_EQ(loads_.back(), "Popup/additive");

    // Objects made outside a builder go to the active scene.
    EXPECT_EQ(GameObject::create("loose")->scene(), scenes.sceneByName("Main"));

    ASSERT_TRUE(scenes.unloadScene("Popup"));
    engine_.step(0.1f);
    EXPECT_EQ(GameObject::find("popup"), nullptr);
    // The panel of "Main" is still reachable, so the unload took only the popup's objects.
    EXPECT_NE(GameObject::find("UI/panel"), nullptr);
    EXPECT_EQ(scenes.loadedSceneCount(), 1u);
}

TEST_F(SceneTest, UnknownScenesAreRefusedWithAnError) {
    engine::LogCapture log;
    auto& scenes = engine_.scenes();
    // Refused at the call, not at the end of the frame, so the caller learns of it from the
    // result.
    EXPECT_FALSE(scenes.loadScene("Nowhere"));
    EXPECT_FALSE(scenes.unloadScene("Main"));  // registered but not loaded
    engine_.step(0.1f);
    EXPECT_EQ(log.count(engine::LogKind::Error), 2u);
    EXPECT_TRUE(log.contains("Nowhere"));
    // A refused load tells the listeners nothing.
    EXPECT_EQ(loads_.size(), 0u);
}

TEST_F(SceneTest, AFailingBuilderIsLoggedAndListenersMayLeave) {
    engine::LogCapture log;
    auto& scenes = engine_.scenes();
    scenes.registerScene("Broken", [](Scene&) {
        GameObject::create("half");
        // Thrown after one object was made, to show what becomes of a scene that is only half
        // built.
        throw std::runtime_error("scene file damaged");
    });
    Journal heard;
    // Captured by reference, since the value arrives only when the subscription returns, before
    // any load runs.
    engine::SceneManager::SubscriptionId id = 0;
    id = scenes.subscribeSceneLoaded([&](Scene& s, LoadSceneMode) {
        heard.push_back(s.name());
        scenes.unsubscribeSceneLoaded(id);  // leaving from inside its own call
    });
    scenes.loadScene("Broken");
    // The failed single load must not stop the one queued behind it.
    scenes.loadScene("Popup", LoadSceneMode::Additive);  // several loads in a frame, in order
    engine_.step(0.1f);
    EXPECT_TRUE(log.contains("scene file damaged"));
    EXPECT_EQ(scenes.activeScene().name(), "Broken");  // what it built so far stays
    EXPECT_NE(GameObject::find("half"), nullptr);
    EXPECT_NE(GameObject::find("popup"), nullptr);
    // This listener heard one load and left. The fixture's own still hears both, so leaving during
    // delivery does not disturb the others.
    EXPECT_EQ(heard, (Journal{"Broken"}));
    EXPECT_EQ(loads_, (Journal{"Broken/single", "Popup/additive"}));
}

TEST_F(SceneTest, FindByNamePathAndTagSeesOnlyActiveObjects) {
    GameObject* board = GameObject::create("board");
    GameObject* cell = GameObject::create("cell", &board->transform());
    GameObject* cat = GameObject::create("cat", &cell->transform());
    GameObject* other = GameObject::create("cat");
    cat->setTag("Cat");
    other->setTag("Cat");
    // Leaves two active cats in different scenes, so the lookups below have to choose between
    // them.
    engine::dontDestroyOnLoad(other);

    EXPECT_EQ(GameObject::find("cat"), cat);  // loaded scenes before the kept one
    EXPECT_EQ(GameObject::find("board/cell/cat"), cat);
    EXPECT_EQ(GameObject::find("cell/cat"), nullptr);  // paths start at a root
    EXPECT_EQ(GameObject::findWithTag("Cat"), cat);
    // The search by tag collects from the kept scene too.
    EXPECT_EQ(GameObject::findGameObjectsWithTag("Cat").size(), 2u);

    // The cat itself stays switched on, but an inactive parent hides it from every lookup, and the
    // search by name falls through to the kept one.
    cell->setActive(false);
    EXPECT_EQ(GameObject::find("cat"), other);
    EXPECT_EQ(GameObject::find("board/cell/cat"), nullptr);
    EXPECT_EQ(GameObject::findGameObjectsWithTag("Cat"), (std::vector<GameObject*>{other}));
    EXPECT_EQ(GameObject::find("cell"), nullptr);
    EXPECT_EQ(GameObject::findWithTag("Dog"), nullptr);
}

TEST_F(SceneTest, ComponentLookupsWalkTheHierarchy) {
    struct Marker : engine::Behaviour {};
    GameObject* root = GameObject::create("root");
    GameObject* mid = GameObject::create("mid", &root->transform());
    GameObject* leaf = GameObject::create("leaf", &mid->transform());
    auto* top = root->addComponent<Marker>();
    auto* low = leaf->addComponent<Marker>();
    EXPECT_EQ(root->getComponent<Marker>(), top);
    // getComponent looks at the one object only; the InParent and InChildren forms climb up or go
    // down from it.
    EXPECT_EQ(mid->getComponent<Marker>(), nullptr);
    EXPECT_EQ(mid->getComponentInParent<Marker>(), top);
    EXPECT_EQ(mid->getComponentInChildren<Marker>(), low);
    EXPECT_EQ(root->getComponentsInChildren<Marker>().size(), 2u);
    // Asking for the base type finds the derived component as well.
    EXPECT_EQ(root->getComponents<engine::Behaviour>().size(), 1u);
    mid->setActive(false);
    // The leaf is now inactive through mid, which leaves only the root's own marker.
    EXPECT_EQ(root->getComponentsInChildren<Marker>().size(), 1u);
    EXPECT_EQ(mid->getComponentInChildren<Marker>(), nullptr);
    // The argument true takes in inactive objects.
    EXPECT_EQ(mid->getComponentInChildren<Marker>(true), low);
}

}  // namespace
