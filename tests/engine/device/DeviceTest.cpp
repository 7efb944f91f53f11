// Tests engine/device/Device.h: folders, device facts, the lasting id and opening addresses.
#include "engine/device/Device.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "engine/log/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Exercises the static Device interface against a temporary folder and a controlled environment.
// Device keeps its settings for the whole process, so the fixture clears the variables that
// matter, resets Device before and after a test, and puts the outer values back. Tests usually
// prepare files or variables, call configure and then query, because a new configure makes Device
// look at the disk again. The address tests go further: they install a shell script as the opener,
// wait for the processes it ran in and read what the script wrote down.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, because ofstream does not. The temporary stream closes at the
// end of the statement, so the content is complete before the next line reads it.
void writeFile(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cats-device-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, which is why the pattern is a modifiable
        // string.
        root_ = ::mkdtemp(pattern.data());
        for (const char* name : kEnv) {
            // A variable that was unset gets no entry in saved_. TearDown relies on that to tell
            // it from one that was set but empty.
            if (const char* v = std::getenv(name)) saved_[name] = v;
            ::unsetenv(name);
        }
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        Device::configure({});
    }
    // Undoes process-wide changes, since later tests run in the same process. The environment goes
    // back first, then Device is reset, and the folder is deleted last.
    void TearDown() override {
        for (const char* name : kEnv) {
            if (auto it = saved_.find(name); it != saved_.end()) {
                ::setenv(name, it->second.c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
        Device::configure({});
        Device::setReachabilityOverride(std::nullopt);
        Device::setUrlOpener("xdg-open");
        fs::remove_all(root_);
    }

    // The variables that are cleared before a test and restored after it. A test that sets another
    // one has to clean it up itself or add it here.
    static constexpr const char* kEnv[] = {"HOME",         "XDG_DATA_HOME", "CATS_DATA_DIR",
                                           "CATS_CONTENT", "DISPLAY",       "WAYLAND_DISPLAY"};
    fs::path root_;
    std::map<std::string, std::string> saved_;
};

// The order of precedence is option, CATS_DATA_DIR, XDG_DATA_HOME, HOME. The first two name the
// folder itself, while the XDG path gets "cats" appended. The rows set lower sources as well, to
// show that the higher one wins.
TEST_F(DeviceTest, DataFolderComesFromOptionEnvironmentXdgOrHomeAndIsCreated) {
    struct Case {
        const char* name;
        std::optional<fs::path> option;
        std::map<std::string, std::string> env;
        fs::path expected;
    };
    const fs::path r = root_;
    const Case cases[] = {
        {"option wins",
         r / "opt",
         {{"CATS_DATA_DIR", r / "env"}, {"XDG_DATA_HOME", r / "xdg"}},
         r / "opt"},
        {"environment",
         std::nullopt,
         {{"CATS_DATA_DIR", r / "env"}, {"XDG_DATA_HOME", r / "xdg"}},
         r / "env"},
        {"xdg", std::nullopt, {{"XDG_DATA_HOME", r / "xdg"}}, r / "xdg" / "cats"},
        {"relative xdg is ignored",
         std::nullopt,
         {{"XDG_DATA_HOME", "rel"}},
         r / "home/.local/share/cats"},
        {"home", std::nullopt, {}, r / "home/.local/share/cats"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [k, v] : c.env) ::setenv(k.c_str(), v.c_str(), 1);
        Device::configure({.dataFolder = c.option});
        EXPECT_EQ(Device::dataFolder(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
        for (const auto& [k, v] : c.env) ::unsetenv(k.c_str());
        // The last two rows expect the same folder. Left in place, it would let the "home" row
        // pass without Device creating anything.
        fs::remove_all(c.expected);
    }
}

// The search starts in the folder of the executable and goes upwards: from build/bin it passes
// build and reaches game/content. Once bin has its own content folder, that nearer one wins. With
// none on the way, the built-in path is the answer; the executable itself need not exist.
TEST_F(DeviceTest, ContentFolderIsFoundBesideTheExecutableOrAbove) {
    fs::path exe = root_ / "game" / "build" / "bin" / "cats";
    EXPECT_EQ(Device::contentFolderFor(exe), fs::path(CATS_CONTENT_DIR));
    fs::create_directories(root_ / "game" / "content");
    EXPECT_EQ(Device::contentFolderFor(exe), root_ / "game" / "content");
    fs::create_directories(root_ / "game" / "build" / "bin" / "content");
    EXPECT_EQ(Device::contentFolderFor(exe), root_ / "game" / "build" / "bin" / "content");

    ::setenv("CATS_CONTENT", (root_ / "from-env").c_str(), 1);
    EXPECT_EQ(Device::contentFolder(), root_ / "from-env");
    // CATS_CONTENT is still set here, so this shows that the option goes before the environment.
    Device::configure({.contentFolder = root_ / "from-option"});
    EXPECT_EQ(Device::contentFolder(), root_ / "from-option");
}

TEST_F(DeviceTest, DeviceIdIsMadeOnceAndKeptInTheDataFolder) {
    Device::configure({.dataFolder = root_ / "a"});
    std::string id = Device::deviceId();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    // The file holds the 32 lowercase hex digits and a newline, nothing else.
    EXPECT_EQ(readFile(root_ / "a" / "device_id"), id + "\n");
    EXPECT_EQ(Device::deviceId(), id);

    Device::configure({.dataFolder = root_ / "a"});  // a restart reads the kept id
    EXPECT_EQ(Device::deviceId(), id);

    Device::configure({.dataFolder = root_ / "b"});
    std::string other = Device::deviceId();
    EXPECT_NE(other, id);

    // Kept ids that do not count: empty, too short, the right length of 32 but with an X, and 34
    // digits. Each is replaced by a new id, with one warning, and the file is rewritten.
    for (const char* broken :
         {"", "short", "0123456789abcdef0123456789abcdeX", "0123456789abcdef0123456789abcdef00"}) {
        SCOPED_TRACE(broken);
        writeFile(root_ / "c" / "device_id", broken);
        // Has to follow the write, so that the next deviceId() reads the broken file instead of
        // returning the id of the previous round.
        Device::configure({.dataFolder = root_ / "c"});
        LogCapture log;
        std::string fresh = Device::deviceId();
        EXPECT_EQ(fresh.size(), 32u);
        EXPECT_EQ(log.count(LogKind::Warning), 1u);
        EXPECT_EQ(readFile(root_ / "c" / "device_id"), fresh + "\n");
    }
}

TEST_F(DeviceTest, DeviceIdStillWorksWhenItCannotBeKept) {
    // A folder where the file should be: neither root nor anyone else can write the id.
    fs::create_directories(root_ / "data" / "device_id" / "inside");
    Device::configure({.dataFolder = root_ / "data"});
    LogCapture log;
    std::string id = Device::deviceId();
    EXPECT_EQ(id.size(), 32u);
    // Nothing could be stored, so the same id has to come from memory. The single error counted
    // below covers both calls.
    EXPECT_EQ(Device::deviceId(), id);
    EXPECT_EQ(log.count(LogKind::Error), 1u);
    EXPECT_TRUE(fs::is_directory(root_ / "data" / "device_id" / "inside"));
    // A failed attempt must not leave its temporary file behind.
    EXPECT_FALSE(fs::exists(root_ / "data" / "device_id.tmp"));
}

// The model is the first line with the spaces around it removed. If that leaves nothing, or there
// is no file, the fallback "Linux PC" is used.
TEST_F(DeviceTest, ModelComesFromTheProductNameOrFallsBack) {
    struct Case {
        std::optional<std::string> content;
        const char* expected;
    };
    const Case cases[] = {
        {"ThinkPad X1 Carbon\n", "ThinkPad X1 Carbon"},
        {"  Standard PC (Q35 + ICH9, 2009)  \nsecond line", "Standard PC (Q35 + ICH9, 2009)"},
        {"", "Linux PC"},
        {" \n", "Linux PC"},
        {std::nullopt, "Linux PC"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new file name for each row keeps the last one, which writes nothing, from finding an
        // earlier row's file.
        fs::path file = root_ / ("product_name" + std::to_string(n++));
        if (c.content) writeFile(file, *c.content);
        EXPECT_EQ(Device::deviceModelFrom(file), c.expected);
    }
    // The real name depends on the machine running the test, so just its presence can be checked.
    EXPECT_FALSE(Device::deviceModel().empty());
}

TEST_F(DeviceTest, VersionAndOsTextDescribeThisBuildAndMachine) {
    EXPECT_EQ(Device::appVersion(), CATS_EXPECTED_VERSION);
    utsname name{};
    ASSERT_EQ(::uname(&name), 0);
    std::string os = Device::osText();
    EXPECT_TRUE(os.starts_with(std::string(name.sysname) + " ")) << os;
    EXPECT_NE(os.find(name.release), std::string::npos) << os;
}

TEST_F(DeviceTest, ReachabilityCanBeFixedByTests) {
    EXPECT_TRUE(Device::isNetworkReachable());
    Device::setReachabilityOverride(false);
    EXPECT_FALSE(Device::isNetworkReachable());
    // An empty optional lifts the override, whereas false is a fixed answer. TearDown lifts it
    // too, in case a test ends early.
    Device::setReachabilityOverride(std::nullopt);
    EXPECT_TRUE(Device::isNetworkReachable());
}

// The opener is started through two forks and so would be adopted by init, out of sight. As a
// subreaper this test process adopts it instead and can wait for every opener launched, so a
// check that none was launched is proven rather than merely not yet contradicted.
class OpenUrlTest : public DeviceTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    static void TearDownTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }

    void SetUp() override {
        DeviceTest::SetUp();
        // Later counts are exact only if no child process is left when the test begins.
        ASSERT_EQ(reapOpeners(), 0) << "a process left over from before";
        opener_ = root_ / "opener";
        output_ = root_ / "opened";
        writeFile(opener_, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + output_.string() +
                               ".part'\n"
                               "mv '" +
                               output_.string() + ".part' '" + output_.string() + "'\n");
        ::chmod(opener_.c_str(), 0755);
        Device::setUrlOpener(opener_.string());
    }
    // Waits until every process started since the last call has ended (at most 10 s) and
    // returns how many there were.
    static int reapOpeners() {
        int reaped = 0;
        for (int i = 0; i < 2000; ++i) {
            int status = 0;
            // A positive result is one ended child, and the loop asks again at once. Zero means
            // some are still running, so it sleeps 5 ms; 2000 such rounds make the 10 s. ECHILD
            // means no child is left, the normal way out.
            pid_t pid = ::waitpid(-1, &status, WNOHANG);
            if (pid > 0) {
                ++reaped;
                continue;
            }
            if (pid < 0 && errno == ECHILD) return reaped;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "an opener did not end";
        return reaped;
    }
    fs::path opener_;
    fs::path output_;
};

TEST_F(OpenUrlTest, OnlyWebAddressesAreOpened) {
    ::setenv("DISPLAY", ":0", 1);
    // Refused are other schemes, web schemes without a host, blanks or line breaks inside, a
    // leading dash and the empty string. DISPLAY is set, so a missing display cannot be the
    // reason.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/",
                            "http://", "https://", "https://exa mple.com", "https://a.b/\nx",
                            "-https://example.com", "mailto:cat@example.com", ""}) {
        LogCapture log;
        EXPECT_FALSE(Device::openUrl(url)) << url;
        EXPECT_EQ(log.count(LogKind::Warning), 1u) << url;
    }
    EXPECT_EQ(reapOpeners(), 0);
    EXPECT_FALSE(fs::exists(output_));
}

// SetUp cleared both display variables. The address must still show up in the log, although no
// process is started.
TEST_F(OpenUrlTest, NothingOpensWithoutADisplay) {
    LogCapture log;
    EXPECT_FALSE(Device::openUrl("https://example.com/update"));
    EXPECT_TRUE(log.contains("https://example.com/update"));
    EXPECT_EQ(reapOpeners(), 0);
    EXPECT_FALSE(fs::exists(output_));
}

TEST_F(OpenUrlTest, TheAddressReachesTheOpenerAsOneUntouchedArgument) {
    // Full of characters a shell would act on. If one interpreted the address, either id command
    // would create the file "pwned", which is checked for below.
    const std::string url = "HTTPS://example.com/a?b=1&c='x';$(id>" + (root_ / "pwned").string() +
                            ")`id>" + (root_ / "pwned").string() + "`#\"frag\"|x";
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        SCOPED_TRACE(display);
        // Without this the second round could read the output of the first.
        fs::remove(output_);
        ::setenv(display, display[0] == 'D' ? ":0" : "wayland-0", 1);
        LogCapture log;
        EXPECT_TRUE(Device::openUrl(url));
        EXPECT_TRUE(log.contains(url));
        // Waits for the script to end, so it has to come before reading the output. The count of 1
        // is the opener alone; the process between the two forks has already been collected by
        // then.
        EXPECT_EQ(reapOpeners(), 1);
        EXPECT_EQ(readFile(output_), "1|" + url);
        EXPECT_FALSE(fs::exists(root_ / "pwned"));
        ::unsetenv(display);
    }
}

TEST_F(OpenUrlTest, AMissingOpenerIsReported) {
    ::setenv("DISPLAY", ":0", 1);
    Device::setUrlOpener("cats-no-such-opener");
    LogCapture log;
    // The failed start has to be known before openUrl returns, as the result is false and one
    // error is logged. No child process may remain either.
    EXPECT_FALSE(Device::openUrl("https://example.com/"));
    EXPECT_EQ(log.count(LogKind::Error), 1u);
    EXPECT_EQ(reapOpeners(), 0);
}

}  // namespace
}  // namespace engine
