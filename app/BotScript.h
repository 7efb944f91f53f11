// Scripted input: a text file of timed actions in layout coordinates (1080 x 1920,
// origin top-left), replayed by the app frame by frame. The format is described in
// app/README.md; in short, one action a line:
//
//   # comment
//   30 down 540 960          at frame 30 press at (540, 960)
//   31 move 560 960
//   32 up 560 960
//   2.5s click 540 1700      at 2.5 s (frame 151 at 60 fps): press, release one frame later
//   90 drag 300 800 700 800 10   press, move over 10 frames, release
//   100 pause                the application goes to the background (focus lost)
//   110 resume               and comes back
//   100 type 名字                text for the field being edited (the rest of the line)
//   101 compose ming             the input method's composition; "compose" alone ends it
//   102 key backspace            a key press: backspace, delete, arrows, home, end, enter, ctrl+v
//   120 screenshot shot.png
//   200 quit
//
// Frames count from 1; the actions of a frame are delivered before that frame is simulated.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "engine/render/Backend.h"

namespace cats::app {

struct BotAction {
    enum class Kind { Input, Screenshot, Quit };
    int frame = 1;
    Kind kind = Kind::Input;
    engine::render::InputEvent event;  // Input
    std::string path;                  // Screenshot
};

class BotScript {
public:
    // Replaces the script; fails with "line N: ..." on the first bad line (the script is then
    // empty: nothing half-played).
    engine::Status parse(std::string_view text, double framesPerSecond = 60.0);
    engine::Status load(const std::string& path);

    // The actions of one frame, in script order.
    void actionsAt(int frame, std::vector<const BotAction*>& out) const;
    const std::vector<BotAction>& actions() const { return actions_; }
    int lastFrame() const { return actions_.empty() ? 0 : actions_.back().frame; }
    bool empty() const { return actions_.empty(); }

private:
    std::vector<BotAction> actions_;  // sorted by frame, stable
};

}  // namespace cats::app
