// Tests src/scenes/UpdateScene.h with the loading screen, the intro comic and the main scene:
// the first scene of a fresh data folder reaches the main screen from the built-in packages
// without a download, the comic plays once, an application update stops at dialog 1002, and
// the loading screen's progress runs as players see it.
#include "src/scenes/UpdateScene.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Backend.h"
#include "engine/render/DrawList.h"
#include "engine/time/Clock.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "src/board/UI_Main.h"
#include "src/content/ABManager.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/PlayerRecords.h"
#include "src/scenes/Boot.h"
#include "src/scenes/LoadScene.h"
#include "src/scenes/UI_CgPanel.h"
#include "src/tutorial/Tutorial.h"
#include "src/ui/SysDialog.h"
#include "src/ui/UIManager.h"
#include "tests/support/TempDir.h"

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setClock(&clock_);
        engine::DeviceOptions device;
        device.dataFolder = dir_;
        engine::Device::configure(device);
        engine::Prefs::open(dir_ / "prefs.db");
        Player::PlayerRecords::setCurrent(&records_);
        engine::ui::Screen::setResolution(1080, 1920);
    }
    void TearDown() override {
        game_.reset();
        ABManager::shutdown();
        Player::PlayerRecords::setCurrent(nullptr);
        engine::Prefs::close();
        engine::setClock(nullptr);
        engine::Device::configure({});
    }
    cats::GameBoot& boot(bool intro) {
        cats::BootOptions options;
        options.packages = CATS_PACKAGES_DIR;
        options.intro = intro;
        game_ = std::make_unique<cats::GameBoot>(options);
        EXPECT_TRUE(game_->start()) << game_->error();
        return *game_;
    }
    void seconds(double s) {
        for (int i = 0, n = static_cast<int>(s * 60.0 + 0.5); i < n; ++i) {
            clock_.advanceSeconds(1.0 / 60.0);
            game_->update(1.0f / 60.0f);
        }
    }
    // A software-drawn frame of the game into shots/ when CATS_SHOTS names a folder.
    void shot(const char* name) {
        const char* folder = std::getenv("CATS_SHOTS");
        if (!folder) return;
        engine::render::SoftwareBackend backend({540, 960});
        engine::render::DrawList list;
        game_->draw(list);
        const auto size = engine::ui::UiSystem::of(game_->engine()).layoutSize();
        backend.setLayoutSize(size.x, size.y);
        backend.beginFrame();
        backend.submit(list);
        backend.endFrame();
        EXPECT_TRUE(backend.screenshot((std::filesystem::path(folder) / name).string()));
    }

    TempDir temp_;  // a folder of this process alone, removed after the test
    const std::filesystem::path& dir_ = temp_.path();
    engine::ManualClock clock_;
    Player::PlayerRecords records_;
    std::unique_ptr<cats::GameBoot> game_;
};

TEST_F(StartupTest, AFreshDataFolderReachesTheMainScreenFromTheBuiltInPackages) {
    boot(false);
    ASSERT_NE(UpdateScene::Active, nullptr);
    EXPECT_TRUE(UpdateScene::Active->fromPackages());
    EXPECT_TRUE(UpdateScene::Active->gameStarted());
    // Nothing was downloaded: the data folder holds the stored settings and the device id only.
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name.starts_with("prefs.db") || name == "device_id") << name;
    }
    ASSERT_NE(UI_Main::mInstance, nullptr);
    // The new main screen is on top, or the first-run guide it resumed stands over it.
    EXPECT_TRUE(UIManager::Instance().current() == UI_Main::mInstance ||
                (Tutorial::Active && UIManager::Instance().current() == Tutorial::Active));
    // The loading screen came over the change and goes once the main scene has finished it.
    ASSERT_NE(LoadScene::Active, nullptr);
    EXPECT_TRUE(LoadScene::Active->finishing());
    seconds(0.1);
    EXPECT_FLOAT_EQ(LoadScene::Active->progress(), 1.0f);
    EXPECT_EQ(LoadScene::Active->m_Progress->text(), "100.0%");
    seconds(0.2);
    EXPECT_FALSE(LoadScene::Active->gameObject().activeSelf());
    // The pictures and templates came from the packages: the main screen draws its frame.
    engine::render::DrawList list;
    game_->draw(list);
    EXPECT_GT(list.quads().size(), 40u);
    shot("startup_main.png");
    // The first scene's objects went with the change.
    EXPECT_EQ(UpdateScene::Active, nullptr);
}

TEST_F(StartupTest, TheComicPlaysOnceAndTheMainScreenFollowsAfterTwentyTwoSeconds) {
    boot(true);
    EXPECT_EQ(UI_Main::mInstance, nullptr);
    seconds(0.5);
    auto* cgObject = engine::GameObject::find("CgPanel");
    ASSERT_NE(cgObject, nullptr);
    auto* cg = cgObject->getComponent<UI_CgPanel>();
    ASSERT_NE(cg, nullptr);
    EXPECT_EQ(cg->shownPages(), 1);
    seconds(6.0);
    EXPECT_EQ(cg->shownPages(), 4);
    EXPECT_FALSE(cg->m_SecondImage->gameObject().activeSelf());
    seconds(6.0);  // 12.5 s: the last page and its extra picture
    EXPECT_EQ(cg->shownPages(), 7);
    EXPECT_TRUE(cg->m_SecondImage->gameObject().activeSelf());
    EXPECT_TRUE(UI_CgPanel::introSeen());
    shot("startup_comic.png");
    seconds(9.0);  // 21.5 s
    EXPECT_EQ(UI_Main::mInstance, nullptr);
    seconds(1.0);
    ASSERT_NE(UI_Main::mInstance, nullptr);

    // The next start goes to the main screen at once.
    game_.reset();
    ABManager::shutdown();
    boot(true);
    EXPECT_NE(UI_Main::mInstance, nullptr);
    EXPECT_EQ(engine::GameObject::find("CgPanel"), nullptr);
}

TEST_F(StartupTest, AnApplicationUpdateShowsDialog1002AndNeverLoadsMain) {
    boot(true);
    // The version reply of the launch step (during the comic, before the step reads it).
    auto& data = GameManager::Manager()->GameData();
    data.m_bupdate = true;
    data.m_updateurl = "";
    seconds(23.0);
    ASSERT_NE(UpdateScene::Active, nullptr);
    EXPECT_TRUE(UpdateScene::Active->stoppedForUpdate());
    EXPECT_FALSE(UpdateScene::Active->gameStarted());
    ASSERT_NE(SysDialog::mInstance, nullptr);
    EXPECT_TRUE(SysDialog::mInstance->gameObject().activeInHierarchy());
    EXPECT_EQ(SysDialog::mInstance->m_Des->text(), Global::GetString(1002));
    seconds(10.0);
    EXPECT_EQ(UI_Main::mInstance, nullptr);
    EXPECT_EQ(game_->canvas(), nullptr);
}

TEST_F(StartupTest, TheLoadingScreenCountsToNinetyPercentInFiveSecondsThenFinishes) {
    boot(false);
    seconds(0.5);  // the first change is over
    ASSERT_NE(LoadScene::Active, nullptr);
    LoadScene& load = *LoadScene::Active;
    // A second change, with the main scene already built, is animated by the screen alone.
    LoadScene::ChangeScene("Main", false);
    EXPECT_TRUE(load.gameObject().activeInHierarchy());
    EXPECT_TRUE(load.animating());
    // The tip is one of the tips table's.
    EXPECT_FALSE(load.tipText().empty());
    EXPECT_EQ(load.tipText(), Global::GetTipString(load.tipId()));
    seconds(2.5);
    EXPECT_NEAR(load.progress(), 0.45f, 0.01f);
    shot("startup_loading.png");
    seconds(3.0);
    EXPECT_FLOAT_EQ(load.progress(), LoadScene::maxprogress);
    seconds(20.0);
    EXPECT_FLOAT_EQ(load.progress(), LoadScene::maxprogress);
    EXPECT_EQ(load.m_Progress->text(), "90.0%");
    load.Finish();
    seconds(0.05);
    EXPECT_GT(load.progress(), 0.9f);
    EXPECT_LT(load.progress(), 1.0f);
    seconds(0.1);
    EXPECT_FLOAT_EQ(load.progress(), 1.0f);
    seconds(0.15);
    EXPECT_FALSE(load.gameObject().activeSelf());

    // A change while one runs is refused; a scene other than "Main" is refused too.
    LoadScene::sceneLoading = true;
    LoadScene::ChangeScene("Main", false);
    EXPECT_FALSE(load.gameObject().activeSelf());
    LoadScene::sceneLoading = false;
    LoadScene::ChangeScene("Elsewhere", false);
    EXPECT_FALSE(LoadScene::sceneLoading);
}

TEST_F(StartupTest, GoingBackToTheUpdateSceneRunsTheSequenceAgainToANewMainScreen) {
    boot(false);
    seconds(0.5);
    GameManager* first = GameManager::Manager();
    ASSERT_NE(first, nullptr);
    UI_Main* firstMain = UI_Main::mInstance;
    ASSERT_NE(firstMain, nullptr);
    GameManager::PlayerData().CurDiamond = 5;
    GameManager::storeAllRecords();
    first->GotoUpdate();  // a language change does this
    seconds(1.0);
    ASSERT_NE(GameManager::Manager(), nullptr);
    ASSERT_NE(UI_Main::mInstance, nullptr);
    EXPECT_NE(game_->canvas(), nullptr);
    // The new main screen is on top, or the first-run guide it resumed stands over it.
    EXPECT_TRUE(UIManager::Instance().current() == UI_Main::mInstance ||
                (Tutorial::Active && UIManager::Instance().current() == Tutorial::Active));
    EXPECT_EQ(GameManager::PlayerData().CurDiamond, 5);
    // The package manager kept its state; the loading screen went again.
    ASSERT_NE(ABManager::Active, nullptr);
    EXPECT_TRUE(ABManager::Active->m_preload);
    ASSERT_NE(LoadScene::Active, nullptr);
    EXPECT_FALSE(LoadScene::Active->gameObject().activeSelf());
}

TEST(LoadSceneText, ProgressShowsOneDecimalAndPercent) {
    const std::pair<float, const char*> cases[] = {{1.0f / 3.0f, "33.3%"},
                                                   {0.0f, "0.0%"},
                                                   {0.9f, "90.0%"},
                                                   {1.0f, "100.0%"},
                                                   {0.0049f, "0.5%"}};
    for (const auto& [pg, text] : cases) EXPECT_EQ(LoadScene::progressText(pg), text) << pg;
}

}  // namespace
