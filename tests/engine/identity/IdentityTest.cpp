// Tests engine/identity/Identity.h: the engine reads its settings and names its folders and
// window after the program it is given, also when it is given one after its first use.
#include "engine/identity/Identity.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/AppIdentity.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/render/Backend.h"

namespace {

namespace fs = std::filesystem;

// Gives the engine the identity of a made-up program and checks that folders, version, window
// title and log level follow it. The identity's prefix selects which environment variables are
// read, so the tests set variables of two programs and expect the current one's to count.
// Identity, environment, log level and Device settings belong to the whole process; the fixture
// therefore saves the outer variables and restores the app's own identity afterwards.
class IdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kOuter)
            if (const char* v = std::getenv(name)) saved_[name] = v;
        // The process id keeps test processes running at the same time out of each other's folder.
        root_ = fs::temp_directory_path() / ("identity-test-" + std::to_string(::getpid()));
        fs::create_directories(root_);
        engine::setIdentity({.name = "othergame",
                             .title = "Other Game",
                             .envPrefix = "OTHERGAME_",
                             .version = "9.8.7",
                             .contentFolder = (root_ / "built-in").string()});
    }
    void TearDown() override {
        for (const char* name : {"OTHERGAME_DATA_DIR", "OTHERGAME_CONTENT", "OTHERGAME_LOG",
                                 "CATS_DATA_DIR", "CATS_LOG", "XDG_DATA_HOME"})
            ::unsetenv(name);
        // Comes after the unsetting, because some names are in both lists and would be lost again.
        // It comes before useAppIdentity(), which reads the log level from CATS_LOG.
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
        cats::app::useAppIdentity();
        // Must follow the identity change, which sets the print level from the environment and
        // would override this.
        engine::Log::setPrintLevel(engine::LogKind::Log);
        engine::Device::configure({});
        fs::remove_all(root_);
    }
    static constexpr const char* kOuter[] = {"CATS_DATA_DIR", "CATS_LOG", "XDG_DATA_HOME"};
    std::map<std::string, std::string> saved_;
    fs::path root_;
};

TEST_F(IdentityTest, FoldersVersionAndTitleFollowTheProgram) {
    ::unsetenv("OTHERGAME_DATA_DIR");
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
    engine::Device::configure({});
    EXPECT_EQ(engine::Device::dataFolder(), root_ / "othergame");
    // Another program's setting is not ours.
    ::setenv("CATS_DATA_DIR", (root_ / "cats-data").c_str(), 1);
    EXPECT_EQ(engine::Device::dataFolder(), root_ / "othergame");
    ::setenv("OTHERGAME_DATA_DIR", (root_ / "mine").c_str(), 1);
    // No configure in between: the new variable takes effect on the next call.
    EXPECT_EQ(engine::Device::dataFolder(), root_ / "mine");

    EXPECT_EQ(engine::Device::appVersion(), "9.8.7");
    // No content folder exists along this path, so the identity's own folder is returned.
    EXPECT_EQ(engine::Device::contentFolderFor(root_ / "no" / "content" / "here"),
              root_ / "built-in");
    ::setenv("OTHERGAME_CONTENT", (root_ / "env-content").c_str(), 1);
    EXPECT_EQ(engine::Device::contentFolder(), root_ / "env-content");
    // The title is a default of freshly made options, so it reflects the identity set before.
    EXPECT_EQ(engine::render::WindowBackend::Options{}.title, "Other Game");
}

TEST_F(IdentityTest, LogLevelIsReadAgainWhenTheProgramNamesItselfLate) {
    // Puts the log to use before either variable is set. A level read just once would then let the
    // warning below through.
    engine::Log::info("the log in use before the program names itself");
    ::setenv("CATS_LOG", "error", 1);
    ::setenv("OTHERGAME_LOG", "quiet", 1);
    cats::app::useAppIdentity();  // CATS_LOG=error from now on
    testing::internal::CaptureStderr();
    engine::Log::warning("hidden warning");
    engine::Log::error("shown error");
    engine::setIdentity({.envPrefix = "OTHERGAME_"});  // quiet
    engine::Log::error("hidden error");
    const std::string err = testing::internal::GetCapturedStderr();
    // One search covers both lines: the warning, below the level "error", and the later error,
    // silenced by "quiet".
    EXPECT_EQ(err.find("hidden"), std::string::npos) << err;
    EXPECT_NE(err.find("shown error"), std::string::npos) << err;
}

// Runs without the fixture, so it needs CATS_ to be the prefix in force; envSetting puts it in
// front of the name.
TEST(IdentityEnv, EmptySettingsCountAsUnset) {
    ::setenv("CATS_SOMETHING", "", 1);
    EXPECT_FALSE(engine::envSetting("SOMETHING"));
    ::setenv("CATS_SOMETHING", "x", 1);
    EXPECT_EQ(engine::envSetting("SOMETHING"), "x");
    ::unsetenv("CATS_SOMETHING");
}

}  // namespace
