// The challenge: a chain of randomly drawn map levels laid as one climbing path and run with the
// map run's rules (MapRun in its challenge mode), the diamonds earned by how far the cat got, the
// stage and level advance, the daily revives and the tickets. No drawing: the challenge panels,
// tests and bots share it.
//
// Sections: rules, the chained run.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "src/run/MapRun.h"
#include "src/tables/challengeData.h"
#include "src/tables/mapsData.h"

struct worshipData;
namespace Player {
struct PlayMapInfo;
}

// ---- rules ------------------------------------------------------------------------------------

namespace cats::challenge {

// Two decimals, halves to even, as the progress labels and markers count them.
double Round2(double v);

struct Reward {
    float slider = 0;      // 0 … 1
    double percent = 0;    // progress in whole hundredths, as shown
    int32_t diamonds = 0;  // one per marker passed
};
// `reached`: the index of the last node the cat stood on, of `nodes`; `rewardDiamond` markers.
Reward rewardFor(int32_t reached, int32_t nodes, int32_t rewardDiamond);

// Only a run that stood on the chain's last node advances: the stage, and after the level's
// last stage the level (from stage 1). False, changing nothing, otherwise or without `level`.
bool advanceStage(Player::PlayMapInfo& info, const challengeData* level, int32_t reached,
                  int32_t nodes);

// Whether a lost run may be revived after `usedToday` revives: the first of a day always, the
// second and third only with a worshipped cat of type 2 and below its value plus the allowance.
bool canRevive(int32_t usedToday, const worshipData* worship, int32_t challengeRelive);

// The map whose finish a revived cat restarts at: -1 the start (progress not past the first
// map's share), else the first map's marker (0).
int32_t reviveMarker(int32_t reached, int32_t nodes, int32_t mapNumber);

enum class Ticket { Free, Video, None };
// Takes one ticket, the free ones first; None (nothing taken) when there is neither.
Ticket takeTicket(Player::PlayMapInfo& info);

}  // namespace cats::challenge

// ---- the chained run --------------------------------------------------------------------------

class ChallengeRun {
public:
    struct Label {
        int32_t percent = 0;            // of the whole chain when the cat reaches this finish
        std::optional<RunCell> finish;  // the map's "E"
    };

    MapRun run;
    std::optional<challengeData> level;
    std::vector<int32_t> MapNumberList;  // drawn map ids, in order (kept by a revive)
    int32_t MapNumber = 0, RewardDiamond = 0;
    std::optional<mapsData> firstMap, lastMap;  // the first and the last map laid
    std::vector<Label> labels;                  // one per laid map, by its place in the chain
    std::vector<float> markers;                 // the diamond markers along the bar, 0 … 1

    // Lays the chain of challenge level `levelId` (at most `maxMaps` maps) for the cat row `cat`.
    // `keepMaps`: a revive lays the maps of the last run again. False, with a log line and the
    // run lost, when nothing can be run (no such level, no map of the draw in the tables).
    bool Start(int32_t levelId, const catData* cat, bool keepMaps, std::mt19937& rnd,
               size_t maxMaps);
    // A revive: lays the same chain again and puts the cat at the finish of map `marker` (-1:
    // the start), heading up, with the next action taken from the node it stands on.
    bool Revive(int32_t marker, const catData* cat, std::mt19937& rnd, size_t maxMaps);

    int32_t nodes() const { return static_cast<int32_t>(run.path.linkedPoints.size()); }
    float slider() const {
        return nodes() > 0 ? static_cast<float>(run.m_CurrentIndex) / static_cast<float>(nodes())
                           : 0.0f;
    }
};
