/*
 * Reads a script of timed actions into one list sorted by frame and hands out the actions of a
 * given frame. load reads the file and passes its text to parse, which goes line by line, may turn
 * one line into several actions, and stores the list once the whole text has proved good.
 * actionsAt searches that list by halves and so depends on the order parse leaves. After a failure
 * in load or parse the list is empty.
 */
#include "app/BotScript.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/AppOptions.h"
#include "engine/core/Hex.h"

namespace cats::app {

namespace {

using engine::render::InputEvent;

// Applied to the frame a line starts with. It also leaves room for the later frames of a click or
// drag: 100,000,000 plus the longest drag and its release is 100,100,001, well within an int.
constexpr int kMaxFrame = 100'000'000;  // about 19 days at 60 fps

// The words are views into the line, not copies, so they last as long as the script text; parse
// also uses their addresses to find where a typed text begins. A carriage return counts as a
// blank, so files with CRLF line ends read the same.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // After trailing blanks start is already the end of the line, and without this test an
        // empty word would be added.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole word must be a number, so "2.5x" fails. from_chars also reads "inf" and "nan", which
// isfinite refuses.
bool number(std::string_view s, double& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// Accepts a minus sign, so each caller checks the range itself.
bool whole(std::string_view s, int& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Coordinates may lie a little outside the layout (a drag off the edge) but not absurdly far.
bool coordinate(std::string_view s, float& out) {
    double v;
    // number must come first: v has no value until it succeeds.
    if (!number(s, v) || std::fabs(v) > 100000.0) return false;
    out = static_cast<float>(v);
    return true;
}

// Script text quoted in an error: control and high bytes shown as \xNN, so a NUL cannot cut the
// message short and a stray byte cannot garble the terminal.
std::string shown(std::string_view s) {
    std::string out;
    // Read as unsigned char, so bytes from 0x80 up compare as high values instead of negative
    // ones. The backslash is escaped as well, so a script that contains a literal \x41 cannot be
    // mistaken for an escaped byte.
    for (unsigned char c : s) {
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            out += "\\x";
            engine::appendHex(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// "shift+left", "ctrl+v", "backspace": an SDL key code and its modifier bits.
bool keyNamed(std::string_view name, int& key, int& mods) {
    static const std::pair<std::string_view, int> kKeys[] = {{"backspace", SDLK_BACKSPACE},
                                                             {"delete", SDLK_DELETE},
                                                             {"left", SDLK_LEFT},
                                                             {"right", SDLK_RIGHT},
                                                             {"home", SDLK_HOME},
                                                             {"end", SDLK_END},
                                                             {"enter", SDLK_RETURN},
                                                             {"a", SDLK_a},
                                                             {"c", SDLK_c},
                                                             {"x", SDLK_x},
                                                             {"v", SDLK_v}};
    // The prefixes are peeled off in a loop, so "ctrl+shift+left" and "shift+ctrl+left" give the
    // same bits. What is left must match a name in the table exactly, in lower case.
    mods = 0;
    for (;;) {
        if (name.starts_with("shift+")) {
            mods |= KMOD_SHIFT;
            name.remove_prefix(6);
        } else if (name.starts_with("ctrl+")) {
            mods |= KMOD_CTRL;
            name.remove_prefix(5);
        } else {
            break;
        }
    }
    for (const auto& [n, k] : kKeys) {
        if (n != name) continue;
        // So "a" and "shift+a" are refused, while "ctrl+a" and "ctrl+shift+a" pass.
        if (n.size() == 1 && !(mods & KMOD_CTRL)) return false;  // letters arrive as text
        key = k;
        return true;
    }
    return false;
}

}  // namespace

// Reads one action a line: a frame or time, a verb, then its arguments. Actions gather in a local
// list and replace the old one at the end, so a bad line leaves no actions at all instead of the
// first half of a script. fps turns times into frames.
engine::Status BotScript::parse(std::string_view text, double fps) {
    actions_.clear();
    // Editors on some systems start UTF-8 files with a byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<BotAction> parsed;
    int lineNo = 0;
    size_t pos = 0;
    auto fail = [&](const std::string& what) {
        return engine::Failure{"line " + std::to_string(lineNo) + ": " + what};
    };
    // With <=, an empty text and the empty piece after a final newline go through once as a blank
    // line, which does no harm. A last line without a newline ends at the end of the text.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // The comment is cut off before the verb is known, so a # also ends the text of "type" and
        // a screenshot path.
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const auto w = words(line);
        if (w.empty()) {
            if (end == text.size()) break;
            continue;
        }
        int frame = 0;
        // Times count from zero and frames from 1: at 60 fps "0s" is frame 1 and "2.5s" is 1 + 150
        // = 151. The limit on seconds is tested before the conversion to int. A lone "s" is too
        // short for this branch and fails as a frame number below.
        if (w[0].size() > 1 && w[0].back() == 's') {
            double seconds;
            if (!number(w[0].substr(0, w[0].size() - 1), seconds) || seconds < 0 || seconds > 1e6)
                return fail("bad time \"" + shown(w[0]) + "\"");
            frame = 1 + static_cast<int>(std::lround(seconds * fps));
        } else if (!whole(w[0], frame) || frame < 1) {
            return fail("a line starts with a frame (1, 2, ...) or a time (2.5s), not \"" +
                        shown(w[0]) + "\"");
        }
        if (frame > kMaxFrame) return fail("frame past " + std::to_string(kMaxFrame));
        if (w.size() < 2) return fail("missing action");
        const std::string_view verb = w[1];
        // Leaves kind at the default of BotAction, as the text, key and pause actions below do;
        // screenshot and quit set it.
        auto pointer = [&](InputEvent::Type type, int f, float x, float y, int id) {
            BotAction a;
            a.frame = f;
            a.event.type = type;
            a.event.pos = {x, y};
            a.event.pointerId = id;
            parsed.push_back(a);
        };
        if (verb == "down" || verb == "move" || verb == "up" || verb == "click") {
            float x, y;
            int id = 0;
            // The order of the tests matters: the word count is checked before w[2] and w[3] are
            // read, and w[4] is read only when there are five words. The pointer id stays 0 when
            // it is left out.
            if (w.size() < 4 || w.size() > 5 || !coordinate(w[2], x) || !coordinate(w[3], y) ||
                (w.size() == 5 && (!whole(w[4], id) || id < 0)))
                return fail(std::string(verb) + " takes x y [pointer]");
            if (verb == "click") {
                // The release comes a frame after the press, so the host runs an update between
                // them: a click at frame 10 goes down in 10 and up in 11.
                pointer(InputEvent::Type::PointerDown, frame, x, y, id);
                pointer(InputEvent::Type::PointerUp, frame + 1, x, y, id);
            } else {
                pointer(verb == "down"   ? InputEvent::Type::PointerDown
                        : verb == "move" ? InputEvent::Type::PointerMove
                                         : InputEvent::Type::PointerUp,
                        frame, x, y, id);
            }
        } else if (verb == "drag") {
            float x0, y0, x1, y1;
            int steps = 10;
            if (w.size() < 6 || w.size() > 7 || !coordinate(w[2], x0) || !coordinate(w[3], y0) ||
                !coordinate(w[4], x1) || !coordinate(w[5], y1) ||
                (w.size() == 7 && (!whole(w[6], steps) || steps < 1 || steps > 100000)))
                return fail("drag takes x0 y0 x1 y1 [frames]");
            pointer(InputEvent::Type::PointerDown, frame, x0, y0, 0);
            // "5 drag 0 0 100 0 4" presses at frame 5, moves to x 25, 50, 75 and 100 in frames 6
            // to 9, and releases at frame 10. At the last step t is exactly 1, so the pointer has
            // reached the end point before it is let go.
            for (int k = 1; k <= steps; ++k) {
                const float t = static_cast<float>(k) / static_cast<float>(steps);
                pointer(InputEvent::Type::PointerMove, frame + k, x0 + (x1 - x0) * t,
                        y0 + (y1 - y0) * t, 0);
            }
            pointer(InputEvent::Type::PointerUp, frame + steps + 1, x1, y1, 0);
        } else if (verb == "type" || verb == "compose") {
            // The rest of the line, after one space, is the text (UTF-8): typed text is
            // committed at once; composed text stands at the caret as an input method shows it,
            // "compose" with nothing ends the composition.
            size_t from = static_cast<size_t>(w[1].data() + w[1].size() - line.data());
            // The offset just found is the end of the verb, which works because w[1] points into
            // line. One space is dropped, so a second one becomes part of the text.
            if (from < line.size() && line[from] == ' ') ++from;
            std::string_view rest = line.substr(from);
            // This also drops the blanks before a trailing comment: "5 type hi  # note" types
            // "hi".
            while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' '))
                rest.remove_suffix(1);
            if (verb == "type" && rest.empty()) return fail("type takes a text");
            BotAction a;
            a.frame = frame;
            a.event.type =
                verb == "type" ? InputEvent::Type::TextInput : InputEvent::Type::TextEditing;
            a.event.text = std::string(rest);
            parsed.push_back(a);
        } else if (verb == "key") {
            int key = 0, mods = 0;
            if (w.size() != 3 || !keyNamed(w[2], key, mods))
                return fail(
                    "key takes one of backspace, delete, left, right, home, end, enter, "
                    "with shift+ or ctrl+ before it, or ctrl+a, ctrl+c, ctrl+x, ctrl+v");
            // Press and release fall in the same frame, press first, so both reach the game before
            // that frame's update, unlike a click.
            for (bool down : {true, false}) {
                BotAction a;
                a.frame = frame;
                a.event.type = InputEvent::Type::Key;
                a.event.key = key;
                a.event.mods = mods;
                a.event.down = down;
                parsed.push_back(a);
            }
        } else if (verb == "screenshot") {
            if (w.size() != 3) return fail("screenshot takes one path (no spaces)");
            // The same test as for --screenshot, so both ways of asking for a picture accept the
            // same names.
            if (!isPngName(std::string(w[2])))
                return fail("screenshot writes a PNG; the path must end in .png, not \"" +
                            shown(w[2]) + "\"");
            BotAction a;
            a.frame = frame;
            a.kind = BotAction::Kind::Screenshot;
            a.path = std::string(w[2]);
            parsed.push_back(a);
        } else if (verb == "pause" || verb == "resume") {
            // What the window reports when it goes to the background and comes back.
            if (w.size() != 2) return fail(std::string(verb) + " takes nothing");
            BotAction a;
            a.frame = frame;
            a.event.type = InputEvent::Type::Pause;
            // For a Pause event down carries the state: true going to the background, false coming
            // back. The host passes it straight to the engine.
            a.event.down = verb == "pause";
            parsed.push_back(a);
        } else if (verb == "quit") {
            if (w.size() != 2) return fail("quit takes nothing");
            BotAction a;
            a.frame = frame;
            // The host still finishes the frame it quits in, so a screenshot at the same frame is
            // taken whichever line comes first.
            a.kind = BotAction::Kind::Quit;
            parsed.push_back(a);
        } else {
            return fail("unknown action \"" + shown(verb) +
                        "\" (down, move, up, click, drag, type, compose, key, pause, resume, "
                        "screenshot, quit)");
        }
        if (end == text.size()) break;
    }
    // Lines may come in any order, and clicks and drags reach into later frames, so the list has
    // to be sorted for actionsAt. The sort must be stable to keep script order within a frame:
    // after "10 click 1 1" and "11 down 2 2", the click's release in frame 11 stays ahead of the
    // new press.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const BotAction& a, const BotAction& b) { return a.frame < b.frame; });
    actions_ = std::move(parsed);
    return {};
}

engine::Status BotScript::load(const std::string& path) {
    std::error_code ec;
    // Tested apart because on some systems a folder opens as a stream without an error and would
    // then read as an empty script.
    if (std::filesystem::is_directory(path, ec)) {
        actions_.clear();
        return engine::Failure{"bot script \"" + path + "\" is a folder, not a file"};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        actions_.clear();
        return engine::Failure{"cannot read bot script \"" + path + "\""};
    }
    std::ostringstream text;
    text << in.rdbuf();
    engine::Status parsed = parse(text.str());
    if (!parsed) return engine::Failure{path + ": " + parsed.error()};
    return {};
}

// Adds to out without clearing it, so the caller clears it first. The pointers lead into actions_
// and hold until the next load or parse. A frame with no actions adds nothing.
void BotScript::actionsAt(int frame, std::vector<const BotAction*>& out) const {
    auto it = std::lower_bound(actions_.begin(), actions_.end(), frame,
                               [](const BotAction& a, int f) { return a.frame < f; });
    for (; it != actions_.end() && it->frame == frame; ++it) out.push_back(&*it);
}

}  // namespace cats::app
