// Plays a map run by its laid nodes: each tap falls when the cat is in the middle of the tile of
// the action due, and a tutorial overlay is answered as soon as it shows. It proves a map can be
// won, writes the taps as a bot script for the real game, and measures how far each timed tap
// may move before the run is lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/run/MapRun.h"

struct RunTap {
    int frame = 0;          // frames of the run counted from 1
    bool tutorial = false;  // answers a tutorial overlay (not timed)
};

struct RunSolution {
    std::vector<RunTap> taps;
    MapRun::Outcome outcome = MapRun::Outcome::Running;
    int frames = 0;
    int lostAt = -1;
    size_t pearlsLeft = 0;
};

class RunSolver {
public:
    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr int kMaxFrames = 60 * 600;  // a run that has not ended in ten minutes

    // Solves map `mapId` for the cat row `cat` (null: the current speed stays 0, so give one).
    static RunSolution solve(int32_t mapId, const catData* cat);
    // Plays a started run (a map or a challenge's chain) to its end; with `stopAtNode` >= 0 it
    // stops tapping once the cat heads for that node, and the run goes on to its loss.
    static RunSolution Play(MapRun& run, int stopAtNode = -1);
    // Replays `taps` on a fresh run: each tap's frame is the frame of the run it lands on.
    static RunSolution replayTaps(int32_t mapId, const catData* cat,
                                  const std::vector<RunTap>& taps);
    // The fewest frames any timed tap of a winning `solution` may move, earlier or later, with
    // the run still won (capped at `limit`).
    static int tightestMargin(int32_t mapId, const catData* cat, const RunSolution& solution,
                              int limit = 30);
    // The taps as bot script lines ("F click X Y"), frames offset by `firstFrame` - 1.
    static std::string toBotScript(const std::vector<RunTap>& taps, int firstFrame, int x, int y);
    // The click frames of a bot script's lines, back to run frames (offset by `firstFrame` - 1).
    static std::vector<RunTap> fromBotScript(const std::string& text, int firstFrame);
};
