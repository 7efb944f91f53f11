/*
 * Turns the words of the command line into an AppOptions, or into a Failure that says what is
 * wrong with them, and holds the help text. parseOptions walks the words once from left to right;
 * an option with a value takes the next word through one shared lambda, and the first bad word
 * ends the parse. Single values are checked as they are read, while the rule that ties two options
 * together waits until all words are seen. Paths are checked by name at most, so a missing folder
 * still passes here. The bot script parser uses isPngName too.
 */
#include "app/AppOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string_view>

namespace cats::app {

// The text repeats defaults and limits that live in code elsewhere, such as the 1 to 60 of
// --time-scale, so a change to either needs the other changed by hand.
const char* usageText() {
    return "usage: cats [options]\n"
           "  --headless          run without a window (fixed 1/60 s frames)\n"
           "  --screenshot PATH   write the last frame to a PNG (PATH ends in .png)\n"
           "  --frames N          run N frames and exit (with --screenshot: the frame written;\n"
           "                      headless without it: 60, or until the bot script ends)\n"
           "  --bot FILE          replay scripted pointer input (see app/README.md)\n"
           "  --data-dir DIR      writable data folder (settings, records)\n"
           "  --config FILE       deployment settings: the launch server address (JSON with\n"
           "                      \"ip\" and \"port\"); default: GameConfig.json of the\n"
           "                      config folder (CATS_CONFIG_DIR)\n"
           "  --content DIR       built-in content folder\n"
           "  --panel NAME        open this panel over the main screen at start (a UIForm\n"
           "                      name, e.g. ShopPanel)\n"
           "  --time-scale N      headless: each frame is N/60 s of game time (1 to 60;\n"
           "                      tests that need minutes of play)\n"
           "  --size WxH          output size in pixels (headless: the screenshot's; window:\n"
           "                      the first size); default 1080x1920 headless, 540x960 window\n"
           "  --help              this text\n";
}

// The last four characters decide, in either case: "shot.PNG" passes and "shot.png.txt" does not.
// The length test comes first because size() - 4 would wrap round on a shorter name.
bool isPngName(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char may have for bytes above 0x7f.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png";
}

namespace {

// Splits at the first lower-case x: "1080x1920" gives 1080 and 1920, while "10x20x30" fails. w may
// already be written when the height turns out bad, so a caller must not use either after false.
bool parseSize(const std::string& text, int& w, int& h) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    auto whole = [](std::string_view s, int& v) {
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // Comparing end with the end of the text refuses trailing characters, as in "1080px"; an
        // empty half, as in "x1920", already fails in from_chars.
        return ec == std::errc() && end == s.data() + s.size() && v >= 16 && v <= 8192;
    };
    const std::string_view all(text);
    return whole(all.substr(0, x), w) && whole(all.substr(x + 1), h);
}

}  // namespace

// A repeated option overwrites its earlier value, so the last one counts. Options not given keep
// the defaults of AppOptions.
engine::Result<AppOptions> parseOptions(const std::vector<std::string>& args) {
    AppOptions out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) -> engine::Status {
            // An empty word is refused because the host reads an empty path as an option that was
            // not given.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return engine::Failure{a + " needs a value"};
            }
            // "--screenshot --headless" is a forgotten value, not a file named "--headless".
            if (args[i + 1].starts_with("--")) {
                return engine::Failure{a + " needs a value, not the option \"" + args[i + 1] +
                                       "\""};
            }
            // Moves the loop's own index onto the value, so the loop's ++i then steps to the next
            // option: for "--frames 60 --headless", i goes from 0 to 1 here and on to 2.
            into = args[++i];
            return {};
        };
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--help" || a == "-h") {
            // The parse goes on after this, so a bad word later in the line still gives a Failure.
            out.help = true;
        } else if (a == "--screenshot") {
            ENGINE_TRY(value(out.screenshot));
            if (!isPngName(out.screenshot)) {
                return engine::Failure{
                    "--screenshot writes a PNG; give a name ending in .png, not \"" +
                    out.screenshot + "\""};
            }
        } else if (a == "--bot") {
            ENGINE_TRY(value(out.botScript));
        } else if (a == "--data-dir") {
            ENGINE_TRY(value(out.dataDir));
        } else if (a == "--config") {
            ENGINE_TRY(value(out.configFile));
        } else if (a == "--content") {
            ENGINE_TRY(value(out.contentDir));
        } else if (a == "--panel") {
            ENGINE_TRY(value(out.panel));
        } else if (a == "--frames") {
            std::string n;
            ENGINE_TRY(value(n));
            int frames = 0;
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), frames);
            // On overflow from_chars leaves frames at 0, so this test must come before the next
            // one, which would call 99999999999 not a positive whole number. A huge negative
            // number goes on to that message.
            if (ec == std::errc::result_out_of_range && end == n.data() + n.size() &&
                n.front() != '-') {
                return engine::Failure{"--frames " + n + " is too many (at most " +
                                       std::to_string(std::numeric_limits<int>::max()) + ")"};
            }
            // Zero is refused since AppOptions uses 0 frames for a run without a set end.
            if (ec != std::errc() || end != n.data() + n.size() || frames <= 0) {
                return engine::Failure{"--frames needs a positive whole number, not \"" + n + "\""};
            }
            out.frames = frames;
        } else if (a == "--time-scale") {
            std::string n;
            ENGINE_TRY(value(n));
            int scale = 0;
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), scale);
            if (ec != std::errc() || end != n.data() + n.size() || scale < 1 || scale > 60) {
                return engine::Failure{"--time-scale needs a whole number from 1 to 60, not \"" +
                                       n + "\""};
            }
            out.timeScale = scale;
        } else if (a == "--size") {
            std::string n;
            ENGINE_TRY(value(n));
            if (!parseSize(n, out.width, out.height)) {
                return engine::Failure{
                    "--size needs WIDTHxHEIGHT in pixels, each 16 to 8192, not \"" + n + "\""};
            }
        } else {
            return engine::Failure{"unknown option \"" + a + "\""};
        }
    }
    // Checked after the loop so the two options may come in either order. A scale of 1 passes in a
    // window too, being the default.
    if (out.timeScale != 1 && !out.headless) {
        return engine::Failure{"--time-scale is for headless runs (--headless)"};
    }
    return out;
}

}  // namespace cats::app
