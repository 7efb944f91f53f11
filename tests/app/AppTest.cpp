// Tests app/: the command line, bot scripts, and the host's frame loop run headless (input at the
// scripted frames, fixed steps, audio time, screenshots, exit codes).
//
// Sections: command line, bot scripts, headless runs, clicks reaching the game.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <utility>

#include "app/AppHost.h"
#include "app/AppOptions.h"
#include "app/BotScript.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "tests/support/DemoFrame.h"
#include "tests/support/UiDemo.h"

using namespace cats::app;
using engine::render::InputEvent;
using Type = engine::render::InputEvent::Type;

namespace {

// The shared prefix keeps these files apart from others in the system's temporary folder. The
// names are fixed, so a later run, or another test using the same name, meets the same file.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("cats_app_test_" + name)).string();
}

// The stream is a temporary that dies at the end of its statement, so the text is flushed and the
// file closed before the path is returned and a host opens it.
std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = tempPath(name);
    std::ofstream(path) << text;
    return path;
}

}  // namespace

// ---- command line -------------------------------------------------------------------------------

TEST(OptionsTest, ParsesEveryOptionAndRefusesBadOnes) {
    // Three passes: a line with the options set together, an empty line for the defaults, and a
    // table of lines that must be refused.
    auto parsed =
        parseOptions({"--headless", "--screenshot", "s.png", "--frames", "60", "--bot", "b.txt",
                      "--data-dir", "d", "--config", "c.json", "--content", "k", "--panel",
                      "ShopPanel", "--time-scale", "20", "--size", "1920x1080"});
    // A fatal check, because the next line dereferences the result and there is no value to read
    // after a failed parse.
    ASSERT_TRUE(parsed) << parsed.error();
    AppOptions o = *parsed;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_EQ(o.frames, 60);
    EXPECT_EQ(o.botScript, "b.txt");
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_EQ(o.configFile, "c.json");
    EXPECT_EQ(o.contentDir, "k");
    EXPECT_EQ(o.panel, "ShopPanel");
    EXPECT_EQ(o.timeScale, 20);
    EXPECT_EQ(o.width, 1920);
    EXPECT_EQ(o.height, 1080);
    // With no arguments, width and frames stay 0, meaning nothing was asked for, while the time
    // scale starts at 1, the lowest value the option itself accepts.
    parsed = parseOptions({});
    ASSERT_TRUE(parsed);
    o = *parsed;
    EXPECT_EQ(o.width, 0);
    EXPECT_EQ(o.timeScale, 1);
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.frames, 0);

    // Each row pairs arguments with a piece of the expected error. The range rows for --time-scale
    // carry --headless so that the number is what fails; the row with a valid 10 leaves it out and
    // must fail for being outside a headless run.
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "positive whole number"},
        {{"--frames", "-3"}, "positive whole number"},
        {{"--frames", "12x"}, "positive whole number"},
        {{"--frames", "99999999999"}, "is too many"},
        {{"--screenshot", "--headless"}, "needs a value, not the option \"--headless\""},
        {{"--bot", "--frames", "3"}, "--bot needs a value"},
        {{"--screenshot", "x.jpg"}, "name ending in .png"},
        {{"--screenshot"}, "--screenshot needs a value"},
        {{"--bot", ""}, "--bot needs a value"},
        {{"--window"}, "unknown option \"--window\""},
        {{"--headless", "--time-scale", "0"}, "from 1 to 60"},
        {{"--headless", "--time-scale", "61"}, "from 1 to 60"},
        {{"--headless", "--time-scale", "2.5"}, "from 1 to 60"},
        {{"--time-scale", "10"}, "for headless runs"},
        {{"--size", "1440"}, "WIDTHxHEIGHT"},
        {{"--size", "1440x"}, "WIDTHxHEIGHT"},
        {{"--size", "0x960"}, "WIDTHxHEIGHT"},
        {{"--size", "540x-960"}, "WIDTHxHEIGHT"},
        {{"--size", "99999x960"}, "WIDTHxHEIGHT"},
    };
    for (const Case& c : cases) {
        parsed = parseOptions(c.args);
        EXPECT_FALSE(parsed) << c.args[0];
        // A fragment found anywhere in the message is enough, so the table pins the reason for a
        // refusal and leaves the rest of the wording free.
        EXPECT_NE(parsed.error().find(c.error), std::string::npos) << parsed.error();
    }
}

// ---- bot scripts --------------------------------------------------------------------------------

TEST(BotScriptTest, ParsesActionsIntoFrames) {
    // The script lines are deliberately out of frame order: the list must come out sorted by
    // frame, with actions of the same frame left in script order. Comments, blank lines and a
    // carriage return at a line's end must not disturb it.
    BotScript bot;
    engine::Status parsed = bot.parse(
        "# a comment\n"
        "\n"
        "10 down 540 960\n"
        "11 move 560.5 960   # trailing comment\n"
        "12 up 560 960 2\n"
        "2.5s click 100 200\n"
        "5 drag 0 0 100 50 4\n"
        "20 screenshot out.png\n"
        "10 quit\r\n");
    ASSERT_TRUE(parsed) << parsed.error();
    // The drag of 4 steps from (0, 0) to (100, 50) presses on frame 5, moves a quarter of the way
    // on each of frames 6 to 9, giving (25, 12.5) first, and releases on frame 10. The time 2.5s
    // is 150 steps of a sixtieth of a second, and frames count from 1, so that click presses on
    // 151 and releases on 152.
    struct Want {
        int frame;
        BotAction::Kind kind;
        Type type;
        float x, y;
        int pointer;
    } want[] = {
        {5, BotAction::Kind::Input, Type::PointerDown, 0, 0, 0},
        {6, BotAction::Kind::Input, Type::PointerMove, 25, 12.5f, 0},
        {7, BotAction::Kind::Input, Type::PointerMove, 50, 25, 0},
        {8, BotAction::Kind::Input, Type::PointerMove, 75, 37.5f, 0},
        {9, BotAction::Kind::Input, Type::PointerMove, 100, 50, 0},
        {10, BotAction::Kind::Input, Type::PointerDown, 540, 960, 0},
        {10, BotAction::Kind::Input, Type::PointerUp, 100, 50, 0},  // the drag's release
        {10, BotAction::Kind::Quit, Type::PointerMove, 0, 0, 0},
        {11, BotAction::Kind::Input, Type::PointerMove, 560.5f, 960, 0},
        {12, BotAction::Kind::Input, Type::PointerUp, 560, 960, 2},
        {20, BotAction::Kind::Screenshot, Type::PointerMove, 0, 0, 0},
        {151, BotAction::Kind::Input, Type::PointerDown, 100, 200, 0},
        {152, BotAction::Kind::Input, Type::PointerUp, 100, 200, 0},
    };
    // Fatal, since the loop below indexes the parsed actions by the length of the wanted table.
    ASSERT_EQ(bot.actions().size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const BotAction& a = bot.actions()[i];
        const Want& w = want[i];
        EXPECT_EQ(a.frame, w.frame) << i;
        EXPECT_EQ(a.kind, w.kind) << i;
        // A quit or a screenshot has no input event to compare; the type and position in those
        // rows are fillers.
        if (a.kind != BotAction::Kind::Input) continue;
        EXPECT_EQ(a.event.type, w.type) << i;
        EXPECT_FLOAT_EQ(a.event.pos.x, w.x) << i;
        EXPECT_FLOAT_EQ(a.event.pos.y, w.y) << i;
        EXPECT_EQ(a.event.pointerId, w.pointer) << i;
    }
    // Index 10 is the row for frame 20, the one screenshot in the script.
    EXPECT_EQ(bot.actions()[10].path, "out.png");
    // The last frame is the release of the timed click, one after its press on 151, not the frame
    // of the last script line.
    EXPECT_EQ(bot.lastFrame(), 152);
    std::vector<const BotAction*> at10;
    bot.actionsAt(10, at10);
    ASSERT_EQ(at10.size(), 3u);
    EXPECT_EQ(at10[0]->event.type, Type::PointerDown);  // script order within a frame
    // Emptied by hand, so that the check for frame 13 does not depend on whether actionsAt clears
    // the list it is given.
    at10.clear();
    bot.actionsAt(13, at10);
    EXPECT_TRUE(at10.empty());
}

// Five lines make seven actions: compose and type give one each, and the two key lines give two
// each. Compose sends text still being edited, type sends finished text, and a bare compose sends
// an empty edit.
TEST(BotScriptTest, TypesComposesAndPressesKeysForTextFields) {
    BotScript bot;
    engine::Status parsed = bot.parse(
        "4 compose ming zi\n"
        "5 type 名字 and more  \n"
        "6 compose\n"
        "7 key shift+left\n"
        "8 key ctrl+v\n");
    ASSERT_TRUE(parsed) << parsed.error();
    const auto& a = bot.actions();
    ASSERT_EQ(a.size(), 7u);  // a key is a press and a release
    EXPECT_EQ(a[0].event.type, Type::TextEditing);
    EXPECT_EQ(a[0].event.text, "ming zi");
    EXPECT_EQ(a[1].event.type, Type::TextInput);
    EXPECT_EQ(a[1].event.text, "名字 and more");  // the rest of the line, trailing blanks cut
    EXPECT_EQ(a[2].event.type, Type::TextEditing);
    EXPECT_EQ(a[2].event.text, "");  // the composition ends
    EXPECT_EQ(a[3].event.type, Type::Key);
    // Actions 3 and 4 are the press and release of shift+left, and 5 is the press of ctrl+v.
    // KMOD_SHIFT and KMOD_CTRL are SDL's masks that cover the left and the right key together, so
    // these comparisons expect the whole mask.
    EXPECT_EQ(a[3].event.key, SDLK_LEFT);
    EXPECT_EQ(a[3].event.mods, KMOD_SHIFT);
    EXPECT_TRUE(a[3].event.down);
    EXPECT_FALSE(a[4].event.down);
    EXPECT_EQ(a[5].event.key, SDLK_v);
    EXPECT_EQ(a[5].event.mods, KMOD_CTRL);
}

TEST(BotScriptTest, TakesAByteOrderMarkAndShowsStrayBytesEscaped) {
    BotScript bot;
    // The byte order mark stands in a literal of its own because a hex escape takes as many hex
    // digits as follow it: joined to the next piece, the 3 would become part of the last escape.
    engine::Status parsed = bot.parse(
        "\xEF\xBB\xBF"
        "3 click 10 20\n");
    ASSERT_TRUE(parsed) << parsed.error();
    ASSERT_EQ(bot.actions().size(), 2u);
    EXPECT_EQ(bot.actions()[0].frame, 3);

    // The length is passed explicitly, since building the string from a plain C literal would stop
    // at the NUL inside the word.
    const std::string nul("5 cl\0ick 1 2\n", 14);
    parsed = bot.parse(nul);
    EXPECT_FALSE(parsed);
    // Compared as a whole, because the escaped byte and the list of known actions are both part of
    // what the user reads.
    EXPECT_EQ(parsed.error(),
              "line 1: unknown action \"cl\\x00ick\" (down, move, up, click, drag, type, "
              "compose, key, pause, resume, screenshot, quit)");
    // A raw NUL would cut the message short wherever it is printed as a C string.
    EXPECT_EQ(parsed.error().find('\0'), std::string::npos);
    parsed = bot.parse("2 screenshot shot.jpg\n");
    EXPECT_FALSE(parsed);
    EXPECT_NE(parsed.error().find("must end in .png"), std::string::npos) << parsed.error();
}

TEST(BotScriptTest, RefusesBadLinesWithTheirNumberAndKeepsNothing) {
    // Each error begins with its line number; the first row puts the bad line second to show that
    // lines are really counted. The nan and 1e9 rows are readable as floating-point numbers and
    // must still be refused as coordinates.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"1 down 1 1\nx down 1 1", "line 2: a line starts with a frame"},
        {"0 down 1 1", "line 1: a line starts with a frame"},
        {"-4 down 1 1", "line 1: a line starts with a frame"},
        {"999999999 down 1 1", "line 1: frame past"},
        {"-1s click 1 1", "line 1: bad time"},
        {"3", "line 1: missing action"},
        {"3 tap 1 1", "line 1: unknown action \"tap\""},
        {"3 down 1", "line 1: down takes x y [pointer]"},
        {"3 down 1 nan", "line 1: down takes x y [pointer]"},
        {"3 down 1 1e9", "line 1: down takes x y [pointer]"},
        {"3 move 1 2 3 4", "line 1: move takes x y [pointer]"},
        {"3 drag 1 2 3", "line 1: drag takes"},
        {"3 drag 1 2 3 4 0", "line 1: drag takes"},
        {"3 screenshot", "line 1: screenshot takes one path"},
        {"3 quit now", "line 1: quit takes nothing"},
        {"3 pause 1", "line 1: pause takes nothing"},
        {"3 type", "line 1: type takes a text"},
        {"3 key", "line 1: key takes one of"},
        {"3 key a", "line 1: key takes one of"},  // letters are typed, not pressed
        {"3 key ctrl+q", "line 1: key takes one of"},
    };
    for (const Case& c : cases) {
        BotScript bot;
        // A good script is loaded first, so the emptiness check below proves that a failed parse
        // drops the earlier actions as well as its own.
        ASSERT_TRUE(bot.parse("1 down 5 5"));
        engine::Status parsed = bot.parse(c.text);
        EXPECT_FALSE(parsed) << c.text;
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a starts-with test: the line number has to come first.
        EXPECT_EQ(parsed.error().rfind(c.error, 0), 0u) << c.text << " -> " << parsed.error();
        EXPECT_TRUE(bot.empty()) << c.text;
    }
    BotScript bot;
    // A file that is not there must give a readable error from load, before any parsing.
    EXPECT_NE(bot.load(tempPath("no-such-script.txt")).error().find("cannot read bot script"),
              std::string::npos);
}

// ---- headless runs ------------------------------------------------------------------------------

TEST(AppHostTest, HeadlessRunDeliversScriptedInputAtItsFramesAndWritesTheLastFrame) {
    const std::string shot = tempPath("last.png"), early = tempPath("early.png");
    // Pictures left by an earlier run would satisfy the width checks even if this run wrote none.
    std::filesystem::remove(shot);
    std::filesystem::remove(early);
    AppOptions o;
    o.headless = true;
    o.frames = 8;
    o.screenshot = shot;
    // The click presses on frame 3 and releases on 4. The move is also on frame 4 but later in the
    // script, so it must arrive after the release.
    o.botScript = writeFile("bot1.txt", "3 click 100 200\n4 move 300 400\n5 screenshot " + early);
    AppHost host(o);
    engine::Status started = host.start();
    ASSERT_TRUE(started) << started.error();
    struct Seen {
        int frame;
        Type type;
        float x;
    };
    std::vector<Seen> seen;
    std::vector<float> steps;
    // The host's own frame number is read at delivery, which ties each event to the frame it was
    // scripted for.
    host.onInput([&](const InputEvent& e) {
        seen.push_back({host.frameNumber(), e.type, e.pos.x});
    });
    host.onUpdate([&](float dt) { steps.push_back(dt); });
    // The frame number as a bar width, so each picture shows which frame it is.
    host.onDraw([&](engine::render::DrawList& list) {
        list.addRect({0, 0, 100.0f * float(host.frameNumber()), 100}, {255, 0, 0, 255});
    });
    EXPECT_EQ(host.run(), 0);

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].frame, 3);
    EXPECT_EQ(seen[0].type, Type::PointerDown);
    EXPECT_EQ(seen[1].frame, 4);
    EXPECT_EQ(seen[1].type, Type::PointerUp);
    EXPECT_EQ(seen[2].frame, 4);
    EXPECT_EQ(seen[2].type, Type::PointerMove);
    EXPECT_FLOAT_EQ(seen[2].x, 300.0f);
    // Eight frames give eight updates of exactly a sixtieth of a second, however long the machine
    // takes for them.
    ASSERT_EQ(steps.size(), 8u);
    for (float dt : steps) EXPECT_FLOAT_EQ(dt, 1.0f / 60.0f);

    // Measures the red bar by walking right along row 50, halfway down its height of 100, until
    // the red byte is no longer 255. The conversion to RGBA32 puts red in byte 0 whatever format
    // the file loaded as. A picture that cannot be loaded gives -1, which no expected width
    // equals.
    auto barWidth = [](const std::string& path) {
        SDL_Surface* raw = IMG_Load(path.c_str());
        if (!raw) return -1;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        int w = 0;
        while (w < s->w && static_cast<uint8_t*>(s->pixels)[50 * s->pitch + w * 4] == 255) ++w;
        SDL_FreeSurface(s);
        return w;
    };
    // The bar is 100 wide per frame number: 500 means the early picture shows frame 5, and 800
    // means the final one shows frame 8, the last.
    EXPECT_EQ(barWidth(early), 500);
    EXPECT_EQ(barWidth(shot), 800);
    std::filesystem::remove(shot);
    std::filesystem::remove(early);
}

TEST(AppHostTest, FramesWaitingForAServerNeitherCountNorMoveTimeAndTheHoldEnds) {
    AppOptions o;
    o.headless = true;
    o.frames = 6;
    o.botScript = writeFile("bot-hold.txt", "2 click 100 200\n");
    // Runs the same six-frame script under a given waiting rule and returns the update count, the
    // updates done before the press, and the time steps. Checks in here are EXPECT, because ASSERT
    // can be used just in functions that return nothing.
    const auto run = [&](const std::function<bool(int updates)>& waiting) {
        AppHost host(o);
        engine::Status started = host.start();
        EXPECT_TRUE(started) << started.error();
        int updates = 0, downAt = -1;
        std::vector<float> steps;
        host.onInput([&](const InputEvent& e) {
            // Input comes ahead of its frame's update, so this is the number of updates already
            // finished when the press arrives.
            if (e.type == Type::PointerDown) downAt = updates;
        });
        host.onUpdate([&](float dt) {
            steps.push_back(dt);
            ++updates;
        });
        // The rule sees how many updates have run, and the 50 milliseconds bound how long the host
        // may go on holding.
        host.onHold([&] { return waiting(updates); }, std::chrono::milliseconds(50));
        EXPECT_EQ(host.run(), 0);
        EXPECT_EQ(host.frameNumber(), 6);
        return std::make_tuple(updates, downAt, steps);
    };
    // The answer comes after five updates: they move no time, and the tap meant for frame 2
    // lands on the second counted frame after them.
    const auto [updates, downAt, steps] = run([](int n) { return n < 5; });
    // Five held updates plus the six counted frames make 11.
    EXPECT_EQ(updates, 11);
    // The press belongs to counted frame 2, so the five held updates and that of frame 1 come
    // before it: 5 + 1 = 6.
    EXPECT_EQ(downAt, 6);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 0.0f), 5);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 1.0f / 60.0f), 6);
    // A server that never answers holds for a bounded time only: the run still ends.
    const auto [held, heldDown, heldSteps] = run([](int) { return true; });
    // How many updates fit into the hold depends on the machine's speed, so there is just a lower
    // bound: more than the six counted ones.
    EXPECT_GT(held, 6);
    EXPECT_EQ(std::count(heldSteps.begin(), heldSteps.end(), 1.0f / 60.0f), 6);
    // Counting back from the end avoids that unknown number: the updates of frames 2 to 6 follow
    // the press, which makes five, and holding has to be over before them.
    EXPECT_EQ(heldDown, held - 5);
}

// Each case names what ends the run. With neither script nor frame count it is 60 frames; a script
// whose last action is on frame 30 runs to 31; a quit on frame 5 wins over a count of 100.
TEST(AppHostTest, RunEndsAtQuitOrDefaultsAndReportsFailedScreenshots) {
    struct Case {
        std::string script;
        int frames;
        std::string screenshot;
        int wantFrames;
        int wantCode;
    } cases[] = {
        {"", 0, "", 60, 0},             // headless default: one second
        {"30 move 1 1", 0, "", 31, 0},  // until the script is done
        {"5 quit", 100, "", 5, 0},      // the bot quits
    };
    for (const Case& c : cases) {
        AppOptions o;
        o.headless = true;
        o.frames = c.frames;
        o.screenshot = c.screenshot;
        if (!c.script.empty()) o.botScript = writeFile("bot2.txt", c.script);
        AppHost host(o);
        engine::Status started = host.start();
        ASSERT_TRUE(started) << started.error();
        int updates = 0;
        host.onUpdate([&](float) { ++updates; });
        EXPECT_EQ(host.run(), c.wantCode) << c.script;
        EXPECT_EQ(updates, c.wantFrames) << c.script;
        // Once the run has ended, asking for another frame must be refused.
        EXPECT_FALSE(host.frame());  // over
    }
    AppOptions bad;
    bad.headless = true;
    // A script that cannot be parsed has to fail in start, with the parser's line number kept in
    // the error, and not during the run.
    bad.botScript = writeFile("bot3.txt", "1 jump 3 3");
    AppHost host(bad);
    engine::Status started = host.start();
    EXPECT_FALSE(started);
    EXPECT_NE(started.error().find("line 1: unknown action"), std::string::npos) << started.error();
}

// Everything a run needs is checked before its first frame: nothing runs for minutes and then
// fails on a path, and nothing that cannot be kept is reported as success.
TEST(AppHostTest, RefusesPathsItCannotUseBeforeTheFirstFrame) {
    // This plain file takes the place of a folder in two rows: used directly it is the wrong kind
    // of thing, and a folder below it cannot be created because its parent is a file.
    const std::string file = writeFile("plain_file", "x");
    const std::string folder = tempPath("a_folder");
    std::filesystem::create_directories(folder);
    // The fields are content folder, data folder, final screenshot and bot script text, with one
    // of them set per row so that the error can come from that path alone. In the row with the
    // trailing slash the folder exists, but the path names a directory and not a picture.
    struct Case {
        std::string content, dataDir, screenshot, bot;
        const char* error;
    } cases[] = {
        {"/nonexistent", "", "", "", "content folder \"/nonexistent\" does not exist"},
        {"", file, "", "", "is a file, not a folder"},
        {"", file + "/sub", "", "", "cannot be created"},
        {"", "", "/nonexistent-folder/shot.png", "", "cannot be written"},
        {"", "", folder + "/x.png/", "", "cannot be written"},
        {"", "", "", "1 screenshot /nonexistent-folder/s.png\n", "cannot be written"},
    };
    for (const Case& c : cases) {
        AppOptions o;
        o.headless = true;
        o.frames = 2;
        o.contentDir = c.content;
        o.dataDir = c.dataDir;
        o.screenshot = c.screenshot;
        if (!c.bot.empty()) o.botScript = writeFile("bot_paths.txt", c.bot);
        AppHost host(o);
        int updates = 0;
        // Registered before start, so an update run during a failed start would be counted too.
        host.onUpdate([&](float) { ++updates; });
        engine::Status started = host.start();
        EXPECT_FALSE(started) << c.error;
        EXPECT_NE(started.error().find(c.error), std::string::npos) << started.error();
        // A host that refused to start must also refuse to step; the zero below confirms that no
        // update ran.
        EXPECT_FALSE(host.frame());
        EXPECT_EQ(updates, 0);
    }
    // Kept out of the table because a script given there is written to a file first, whereas here
    // the script path itself is a folder.
    AppOptions o;
    o.headless = true;
    o.botScript = folder;
    AppHost host(o);
    engine::Status started = host.start();
    EXPECT_FALSE(started);
    EXPECT_NE(started.error().find("is a folder"), std::string::npos) << started.error();
}

TEST(AppHostTest, WindowModeTakesAnInvisibleDriverOnlyWhenAskedForIt) {
    // The value is copied at once: the pointer from getenv may become invalid when the variable is
    // changed below. Whether it was set at all is remembered separately, as an empty value differs
    // from none.
    const char* before = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = before ? before : "";
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_TRUE(AppHost::windowDriverAllowed("x11"));
    EXPECT_TRUE(AppHost::windowDriverAllowed("wayland"));
    EXPECT_FALSE(AppHost::windowDriverAllowed("offscreen"));
    EXPECT_FALSE(AppHost::windowDriverAllowed("dummy"));
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Asking for one invisible driver allows that one and not the other.
    EXPECT_TRUE(AppHost::windowDriverAllowed("offscreen"));
    EXPECT_FALSE(AppHost::windowDriverAllowed("dummy"));
    // The environment belongs to the whole process, so later tests would inherit the change. The
    // checks above are EXPECT and not ASSERT, so a failed one still reaches this restore.
    if (before)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

// Only the captured frame is rasterised in a headless run: the pixels of the frame before the
// capture never reach the backend.
TEST(AppHostTest, HeadlessRunDrawsOnlyTheFramesItCaptures) {
    class CountingBackend final : public engine::render::Backend {
    public:
        // Points at a counter in the test body, because the host takes ownership of the backend.
        int* submits;
        explicit CountingBackend(int* n) : submits(n) {}
        void beginFrame() override {}
        void submit(const engine::render::DrawList&) override { ++*submits; }
        void endFrame() override {}
        engine::render::Size outputSize() const override { return {1080, 1920}; }
        bool screenshot(const std::string&) override { return true; }
        void pollEvents(std::vector<InputEvent>&) override {}
    };
    int submits = 0, draws = 0;
    AppOptions o;
    o.headless = true;
    o.frames = 30;
    o.screenshot = tempPath("only_last.png");
    // The script captures frame 10, and the screenshot option captures frame 30, the last.
    o.botScript = writeFile("bot_shots.txt", "10 screenshot " + tempPath("tenth.png") + "\n");
    AppHost host(o);
    engine::Status started = host.start(std::make_unique<CountingBackend>(&submits));
    ASSERT_TRUE(started) << started.error();
    int layouts = 0;
    host.onUpdate([](float) {});
    host.onDraw([&](engine::render::DrawList&) { ++draws; });
    host.onLayout([&] { ++layouts; });
    // Of 30 frames four are drawn, which leaves 30 - 4 = 26 to be laid out without drawing. A
    // submit counted outside the two captures would mean a picture was rasterised for nothing.
    EXPECT_EQ(host.run(), 0);
    EXPECT_EQ(draws, 4);     // frames 9, 10, 29 and 30: each capture and the frame before it
    EXPECT_EQ(layouts, 26);  // the interface is still laid out every other frame
    EXPECT_EQ(submits, 2);   // frames 10 and 30
}

// In the window a frame that shows nothing new is not drawn; every change, a capture, a window
// that lost its picture and texts that waited for their glyphs are.
TEST(AppHostTest, TheWindowDrawsTheFramesThatShowSomethingNew) {
    struct Window final : public engine::render::Backend {
        std::vector<int> drawn;  // frames submitted and presented
        int skipped = 0, frame = 0;
        bool stale = false;
        void beginFrame() override { ++frame; }
        void submit(const engine::render::DrawList&) override {
            drawn.push_back(frame);
            // True for frame 1 and false for later ones, so frame 2 has to be drawn although the
            // scene has not changed.
            stats_.textsWaiting = frame == 1;  // the first frame's glyphs come later
        }
        void endFrame() override {}
        void skipFrame() override { ++skipped; }
        // Reading the flag also clears it, so one lost picture asks for one redraw and not for a
        // redraw on each later frame.
        bool takeStale() override { return std::exchange(stale, false); }
        engine::render::Size outputSize() const override { return {540, 960}; }
        bool screenshot(const std::string&) override { return true; }
        void pollEvents(std::vector<InputEvent>&) override {}
    };
    AppOptions o;
    // Window mode is what is tested, with no real window: the backend is passed to start instead.
    o.headless = false;
    o.frames = 20;
    o.botScript = writeFile("bot_window_shot.txt", "12 screenshot " + tempPath("w12.png") + "\n");
    AppHost host(o);
    auto window = std::make_unique<Window>();
    // Taken before the pointer is moved away. It stays usable for the checks after the run because
    // the host is still in scope.
    Window* w = window.get();
    engine::Status started = host.start(std::move(window));
    ASSERT_TRUE(started) << started.error();
    int frame = 0;
    host.onUpdate([&](float) {
        ++frame;
        // Raised during the update, ahead of the drawing decision for the same frame, so frame 15
        // itself must be drawn.
        if (frame == 15) w->stale = true;
    });
    host.onDraw([&](engine::render::DrawList& list) {
        list.clear();
        // Still, then from frame 5 a slow drift of an eighth of a window pixel (a quarter of a
        // layout unit) a frame; a colour change on frame 9.
        const float x = 100 + (frame >= 5 ? 0.25f * float(frame - 4) : 0);
        list.addRect({x, 100, 50, 50},
                     frame >= 9 ? engine::render::Rgba{255, 0, 0, 255} : engine::render::kWhite);
    });
    host.run();
    // The first frame; 2, with the glyphs the first one waited for; 8, where the drift reaches
    // half a window pixel; 9, the colour; 12, the capture; 15, the lost picture; 19, half a pixel
    // on from 15.
    const std::vector<int> want = {1, 2, 8, 9, 12, 15, 19};
    // Drift is measured from the last picture drawn. Frame 8 is four steps past the resting place,
    // 4 x 1/8 = 1/2 pixel. From 12 to 15 it is just 3/8, so 15 is drawn for the lost picture
    // alone, and the four steps after it lead to 19. Frame 20 is a single step on and is skipped.
    EXPECT_EQ(w->drawn, want);
    // A frame is either drawn or reported as skipped: 7 + 13 = 20.
    EXPECT_EQ(w->skipped, 20 - static_cast<int>(w->drawn.size()));
}

// Sound in a headless run must advance by simulated frames and not by the clock, or playback
// checks would depend on how fast the machine is.
TEST(AppHostTest, AudioTimeFollowsTheFrames) {
    AppOptions o;
    o.headless = true;
    o.frames = 30;  // half a second
    AppHost host(o);
    ASSERT_TRUE(host.start().ok());
    engine::audio::AudioSource shortClip, longClip;
    // At 60 frames a second 0.25 s lasts 15 frames and ends inside the run of 30, while 1 s would
    // need 60 and is cut off halfway.
    shortClip.setClip(engine::audio::AudioClip::silent("short", 0.25));
    longClip.setClip(engine::audio::AudioClip::silent("long", 1.0));
    shortClip.play();
    longClip.play();
    std::vector<bool> shortPlaying;
    host.onUpdate([&](float) { shortPlaying.push_back(shortClip.isPlaying()); });
    host.run();
    EXPECT_FALSE(shortClip.isPlaying());
    EXPECT_TRUE(longClip.isPlaying());
    // Thirty steps of a sixtieth add up to half a second; the tolerance takes up the rounding of
    // the sum.
    EXPECT_NEAR(longClip.time(), 0.5, 1e-4);
    // Still playing in frame 15 (0.233 s done before its update), over by frame 17.
    EXPECT_TRUE(shortPlaying[14]);
    // Index 16 is frame 17. Frame 16 is left unchecked because exactly 15/60 = 0.25 s has passed
    // by its update, where rounding could decide either way.
    EXPECT_FALSE(shortPlaying[16]);
}

// ---- clicks reaching the game -------------------------------------------------------------------

TEST(AppHostTest, ScriptedClickOnTheDialogButtonReachesTheGame) {
    DemoFrame demo(8);
    const auto ok = demo.okButton();
    AppOptions o;
    o.headless = true;
    // The first click is far from the button and the second 5 units inside its corner point. No
    // frame count is set, so the script's length decides: the release of the second click falls on
    // frame 7, and the run ends after 8.
    o.botScript = writeFile("bot4.txt", "2 click 10 10\n6 click " + std::to_string(ok.x + 5) + " " +
                                            std::to_string(ok.y + 5) + "\n");
    AppHost host(o);
    ASSERT_TRUE(host.start().ok());
    std::vector<bool> open;
    // The demo is told of presses alone, so the dialog closes on the press frame, 6, and does not
    // wait for the release on 7.
    host.onInput([&](const InputEvent& e) {
        if (e.type == Type::PointerDown) demo.pointerDown(e.pos);
    });
    host.onUpdate([&](float dt) {
        demo.update(dt);
        // Recorded after the demo's update, so index i holds the state at the end of frame i + 1.
        open.push_back(demo.dialogOpen());
    });
    host.onDraw([&](engine::render::DrawList& list) { demo.draw(list); });
    EXPECT_EQ(host.run(), 0);
    ASSERT_EQ(open.size(), 8u);  // until the script is done
    EXPECT_TRUE(open[4]);        // the click outside the button did nothing
    EXPECT_FALSE(open[5]);       // frame 6: closed
}

TEST(AppHostTest, ScriptedPauseAndResumeRaiseTheApplicationPausedEvent) {
    engine::Engine engine;
    // Notes each pause event with the test's frame number. The pointers are filled in after
    // addComponent, which constructs the component, so they must be set before the host runs.
    struct Listener : engine::Behaviour {
        std::vector<std::pair<int, bool>>* seen = nullptr;
        int* frame = nullptr;
        void onApplicationPause(bool paused) override { seen->push_back({*frame, paused}); }
    };
    std::vector<std::pair<int, bool>> seen;
    int frame = 0;
    auto* l = engine::GameObject::create("Listener")->addComponent<Listener>();
    l->seen = &seen;
    l->frame = &frame;
    AppOptions o;
    o.headless = true;
    o.frames = 8;
    o.botScript = writeFile("bot_pause.txt", "3 pause\n6 resume\n");
    AppHost host(o);
    engine::Status started = host.start();
    ASSERT_TRUE(started) << started.error();
    int pointerEvents = 0;
    // Counts whatever reaches the input callback. The script has no pointer actions, so a pause or
    // resume delivered as interface input would show up here.
    host.onInput([&](const InputEvent&) { ++pointerEvents; });
    host.onUpdate([&](float dt) {
        frame = host.frameNumber();
        engine.step(dt);
    });
    frame = 0;
    // The event arrives before the frame is simulated, so the listener sees the previous number.
    EXPECT_EQ(host.run(), 0);
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{2, true}, {5, false}}));
    EXPECT_EQ(pointerEvents, 0) << "the pause is the engine's, not the interface's";
}

// No input, update or draw callback is set, so the host has to step the engine, pass on the input
// and draw the interface by itself.
TEST(AppHostTest, DefaultFrameRunsTheEngineInterfaceAndScriptedClicksReachButtons) {
    engine::Engine engine;  // the current engine for this test
    UiDemo demo(30);
    // Fatal, as the button position and the clicks below mean nothing without the demo's
    // interface.
    ASSERT_NE(demo.root(), nullptr);
    const auto ok = demo.okButtonCentre();
    const std::string before = tempPath("ui_before.png"), after = tempPath("ui_after.png");
    AppOptions o;
    o.headless = true;
    o.frames = 40;
    o.screenshot = after;
    // A press away from the button first: nothing closes.
    o.botScript =
        writeFile("bot5.txt", "5 click 540 100\n20 screenshot " + before + "\n30 click " +
                                  std::to_string(ok.x) + " " + std::to_string(ok.y) + "\n");
    AppHost host(o);
    ASSERT_TRUE(host.start().ok());
    std::vector<bool> open;
    // The hook runs inside the engine's own frame, one record each, which also shows that the host
    // steps the engine on all 40 frames.
    engine.addFrameHook(engine::FramePhase::Update, [&] { open.push_back(demo.dialogOpen()); });
    EXPECT_EQ(host.run(), 0);
    ASSERT_EQ(open.size(), 40u);
    // Index 28 is frame 29, the last before the press: the stray click on frame 5 has left the
    // dialog open. Frame 30, with the button held down, is not checked.
    EXPECT_TRUE(open[28]);
    EXPECT_FALSE(open[30]);  // clicked (press at 30, release at 31)

    // Reads one pixel of a saved picture. A file that does not load fails the test and yields a
    // default colour, so the function can return without touching a null surface.
    auto pixel = [](const std::string& path, int x, int y) {
        SDL_Surface* raw = IMG_Load(path.c_str());
        EXPECT_NE(raw, nullptr) << path;
        if (!raw) return engine::render::Rgba{};
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        // Rows are stepped by the surface's pitch, which may be larger than width times 4.
        const uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
        // Copied out before the surface is freed, since p points into its memory.
        const engine::render::Rgba c{p[0], p[1], p[2], p[3]};
        SDL_FreeSurface(s);
        return c;
    };
    // The backdrop darkens the board while the dialog is up; the green confirm button shows.
    const auto boardBefore = pixel(before, 100, 1500), boardAfter = pixel(after, 100, 1500);
    // The same board point is compared by the sum of its three channels: darker at frame 20 under
    // the dialog, brighter at frame 40 once it has closed.
    EXPECT_LT(boardBefore.r + boardBefore.g + boardBefore.b,
              boardAfter.r + boardAfter.g + boardAfter.b);
    const auto button = pixel(before, int(ok.x), int(ok.y) + 30);
    // Green must lead red by more than 40, which a grey or white surface cannot do because its
    // channels are equal.
    EXPECT_GT(button.g, button.r + 40) << int(button.r) << "," << int(button.g);
    // The tip has slid down to y 260..356 (dark pill) in both.
    const auto tip = pixel(after, 540, 270);
    // The sum can reach 765, so less than 300 means clearly dark; y 270 lies just inside the
    // pill's upper edge.
    EXPECT_LT(tip.r + tip.g + tip.b, 300);
}
