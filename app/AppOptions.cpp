#include "app/AppOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string_view>

namespace cats::app {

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

bool isPngName(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png";
}

namespace {

bool parseSize(const std::string& text, int& w, int& h) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    auto whole = [](std::string_view s, int& v) {
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        return ec == std::errc() && end == s.data() + s.size() && v >= 16 && v <= 8192;
    };
    const std::string_view all(text);
    return whole(all.substr(0, x), w) && whole(all.substr(x + 1), h);
}

}  // namespace

bool parseOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error) {
    out = AppOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return false;
            }
            // "--screenshot --headless" is a forgotten value, not a file named "--headless".
            if (args[i + 1].starts_with("--")) {
                error = a + " needs a value, not the option \"" + args[i + 1] + "\"";
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--screenshot") {
            if (!value(out.screenshot)) return false;
            if (!isPngName(out.screenshot)) {
                error = "--screenshot writes a PNG; give a name ending in .png, not \"" +
                        out.screenshot + "\"";
                return false;
            }
        } else if (a == "--bot") {
            if (!value(out.botScript)) return false;
        } else if (a == "--data-dir") {
            if (!value(out.dataDir)) return false;
        } else if (a == "--config") {
            if (!value(out.configFile)) return false;
        } else if (a == "--content") {
            if (!value(out.contentDir)) return false;
        } else if (a == "--panel") {
            if (!value(out.panel)) return false;
        } else if (a == "--frames") {
            std::string n;
            if (!value(n)) return false;
            int frames = 0;
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), frames);
            if (ec == std::errc::result_out_of_range && end == n.data() + n.size() &&
                n.front() != '-') {
                error = "--frames " + n + " is too many (at most " +
                        std::to_string(std::numeric_limits<int>::max()) + ")";
                return false;
            }
            if (ec != std::errc() || end != n.data() + n.size() || frames <= 0) {
                error = "--frames needs a positive whole number, not \"" + n + "\"";
                return false;
            }
            out.frames = frames;
        } else if (a == "--time-scale") {
            std::string n;
            if (!value(n)) return false;
            int scale = 0;
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), scale);
            if (ec != std::errc() || end != n.data() + n.size() || scale < 1 || scale > 60) {
                error = "--time-scale needs a whole number from 1 to 60, not \"" + n + "\"";
                return false;
            }
            out.timeScale = scale;
        } else if (a == "--size") {
            std::string n;
            if (!value(n)) return false;
            if (!parseSize(n, out.width, out.height)) {
                error = "--size needs WIDTHxHEIGHT in pixels, each 16 to 8192, not \"" + n + "\"";
                return false;
            }
        } else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    if (out.timeScale != 1 && !out.headless) {
        error = "--time-scale is for headless runs (--headless)";
        return false;
    }
    return true;
}

}  // namespace cats::app
