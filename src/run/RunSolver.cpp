/*
 * Plays a MapRun without drawing it, in fixed steps of 1/60 s, and decides frame by frame whether
 * the cat taps. Play collects the taps as it goes, replayTaps feeds such a list into a fresh run,
 * and tightestMargin replays shifted copies of it. Taps are tied to frame numbers alone, so both
 * loops must count alike: from 1, one Step a frame, with a tutorial click taking a frame of its
 * own.
 */
#include "src/run/RunSolver.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace {

// How far the cat is through its cell along the way it runs, 0 … 1.
float progress(const MapRun& run) {
    // floor keeps the fraction within 0 … 1 for negative places too: x = -0.25 with s = 1 gives
    // 0.75.
    const float s = run.cellSize();
    const float rx = run.pos1.x / s - std::floor(run.pos1.x / s);
    const float ry = run.pos1.y / s - std::floor(run.pos1.y / s);
    const float sign = run.climbing() ? 1.0f : -1.0f;
    const float a = run.rotationZ * 3.14159265358979f / 180.0f;
    // The larger part of the heading picks the axis, and running towards lower coordinates flips
    // the fraction. Climbing at rotation 90 gives vx = -1, so rx = 0.3 reads as 0.7.
    const float vx = -std::sin(a) * sign, vy = std::cos(a) * sign;
    if (std::fabs(vy) > std::fabs(vx)) return vy > 0 ? ry : 1 - ry;
    return vx > 0 ? rx : 1 - rx;
}

bool tutorialWaiting(const MapRun& run) {
    return run.tutorialOpen && run.outcome == MapRun::Outcome::Running;
}

void finish(const MapRun& run, RunSolution& out, int frames) {
    out.outcome = run.outcome;
    out.frames = frames;
    out.lostAt = run.lostAt;
    out.pearlsLeft = run.path.GemPoints.size();
}

}  // namespace

RunSolution RunSolver::solve(int32_t mapId, const catData* cat) {
    MapRun run;
    if (!run.Start(mapId, cat)) {
        RunSolution out;
        finish(run, out, 0);
        return out;
    }
    return Play(run);
}

RunSolution RunSolver::Play(MapRun& run, int stopAtNode) {
    RunSolution out;
    const int32_t mapId = run.mapId;
    int done = -1;  // the action node last tapped for
    int f = 1;
    for (; f <= kMaxFrames && run.outcome == MapRun::Outcome::Running; ++f) {
        if (tutorialWaiting(run)) {
            out.taps.push_back({f, true});
            run.Step(kFrame, false);
            run.ClickTutorial();
            continue;
        }
        bool tap = false;
        const mapNodeData* due = run.node(run.ArrowData);
        // Map 1 shows its first two arrows under the tutorial's overlay: wait for it.
        const bool overlayDue = mapId == 1 && run.m_TutorialNum < 2 && due && due->IsOperating;
        const bool tapping = stopAtNode < 0 || run.FoucsNode < stopAtNode;
        if (tapping && due && !overlayDue && run.ArrowData != done && !run.IsJump &&
            run.worldToCell(run.pos1) == due->cell()) {
            // The share of a cell covered in one frame. Adding it taps on the frame that reaches
            // the middle: with a step of 0.06, progress 0.45 taps, 0.43 waits.
            const float step = run.speed * kFrame / run.cellSize();
            if (progress(run) + step >= 0.5f) tap = true;
        }
        // Read before Step, which may move ArrowData on: `done` must name the node this tap was
        // for.
        const int arrow = run.ArrowData;
        run.Step(kFrame, tap);
        if (tap) {
            out.taps.push_back({f, false});
            done = arrow;
        }
    }
    finish(run, out, f - 1);
    return out;
}

RunSolution RunSolver::replayTaps(int32_t mapId, const catData* cat,
                                  const std::vector<RunTap>& taps) {
    RunSolution out;
    out.taps = taps;
    MapRun run;
    if (!run.Start(mapId, cat)) {
        finish(run, out, 0);
        return out;
    }
    std::set<int> at;
    // Taps on the same frame merge into one. The tutorial flag isn't read here: the run's state on
    // that frame decides.
    for (const RunTap& t : taps) at.insert(t.frame);
    int f = 1;
    for (; f <= kMaxFrames && run.outcome == MapRun::Outcome::Running; ++f) {
        const bool tap = at.contains(f);
        if (tap && tutorialWaiting(run)) {
            run.Step(kFrame, false);
            run.ClickTutorial();
        } else {
            run.Step(kFrame, tap);
        }
    }
    finish(run, out, f - 1);
    return out;
}

int RunSolver::tightestMargin(int32_t mapId, const catData* cat, const RunSolution& solution,
                              int limit) {
    int tightest = limit;
    for (size_t i = 0; i < solution.taps.size(); ++i) {
        if (solution.taps[i].tutorial) continue;
        for (int dir : {-1, 1}) {
            int ok = 0;
            // The bound shrinks with each result, so later taps are tried no further than the
            // tightest so far. A tap that wins moved by 4 but loses by 5 leaves 4.
            for (int k = 1; k <= tightest; ++k) {
                std::vector<RunTap> moved = solution.taps;
                moved[i].frame += dir * k;
                if (replayTaps(mapId, cat, moved).outcome != MapRun::Outcome::Won) break;
                ok = k;
            }
            tightest = std::min(tightest, ok);
        }
    }
    return tightest;
}

std::string RunSolver::toBotScript(const std::vector<RunTap>& taps, int firstFrame, int x, int y) {
    std::ostringstream s;
    for (const RunTap& t : taps)
        s << (t.frame + firstFrame - 1) << " click " << x << ' ' << y
          << (t.tutorial ? "  # the tutorial's tap\n" : "\n");
    return s.str();
}

std::vector<RunTap> RunSolver::fromBotScript(const std::string& text, int firstFrame) {
    std::vector<RunTap> taps;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        int frame = 0;
        std::string action;
        if (!(l >> frame >> action) || action != "click") continue;
        // Undoes toBotScript's offset: with firstFrame 100, run frame 10 is written as 109 and
        // read back as 10. The tutorial flag survives only through the word in the line's trailing
        // remark.
        taps.push_back({frame - firstFrame + 1, line.find("tutorial") != std::string::npos});
    }
    return taps;
}
