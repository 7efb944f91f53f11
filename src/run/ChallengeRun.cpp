// The challenge's rules and its chained path (see ChallengeRun.h).
//
// Sections: rules, the chained run.
#include "src/run/ChallengeRun.h"

#include <cmath>

#include "engine/log/Log.h"
#include "src/player/PlayerData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/worshipData.h"

// ---- rules ------------------------------------------------------------------------------------

namespace cats::challenge {

// 0.125 becomes 12.5, then 12, and returns 0.12, while 0.375 returns 0.38.
double Round2(double v) {
    return std::nearbyint(v * 100.0) / 100.0;  // the default rounding mode: halves to even
}

// With 3 diamonds b is 33, so the thresholds are 33, 66 and 99. Reaching index 5 of 11 nodes gives
// percent 50, which passes one threshold and earns 1. The last threshold sets the full count
// directly. One node or none leaves the slider at 0, and a diamond count below 1 returns before
// the division.
Reward rewardFor(int32_t reached, int32_t nodes, int32_t rewardDiamond) {
    Reward r;
    if (nodes > 1) r.slider = static_cast<float>(reached) / static_cast<float>(nodes - 1);
    r.percent = Round2(r.slider) * 100.0;
    if (rewardDiamond < 1) return r;
    const int32_t b = 100 / rewardDiamond;
    for (int32_t i = 1; i <= rewardDiamond; ++i)
        if (r.percent >= static_cast<double>(b * i))
            r.diamonds = i == rewardDiamond ? rewardDiamond : r.diamonds + 1;
    return r;
}

bool advanceStage(Player::PlayMapInfo& info, const challengeData* level, int32_t reached,
                  int32_t nodes) {
    if (!level || nodes < 1 || reached != nodes - 1) return false;
    // With NumberOfChallenges 3, stage 2 goes to 3, and stage 3 goes to stage 1 of the next level.
    if (info.challengenCp < level->NumberOfChallenges) {
        info.challengenCp += 1;
    } else {
        info.challengenLv += 1;
        info.challengenCp = 1;
    }
    return true;
}

bool canRevive(int32_t usedToday, const worshipData* worship, int32_t challengeRelive) {
    if (usedToday == 0) return true;
    if (usedToday != 1 && usedToday != 2) return false;
    // With Value 1 and an allowance of 1, the second revive passes (1 < 2) and the third does not
    // (2 < 2).
    return worship && worship->Type == 2 && usedToday < worship->Value + challengeRelive;
}

int32_t reviveMarker(int32_t reached, int32_t nodes, int32_t mapNumber) {
    if (mapNumber < 1) return 0;
    const int32_t a = 100 / mapNumber;
    const double p =
        nodes > 1 ? Round2(static_cast<double>(reached) / static_cast<double>(nodes - 1)) * 100
                  : 0.0;
    // The shares rise with k, so progress past the first share returns 0 at once. With 4 maps the
    // share is 25: progress 26 gives 0, and exactly 25 gives -1.
    for (int32_t k = 0; k < mapNumber; ++k)
        if (p > static_cast<double>(a * (k + 1))) return k;
    return -1;
}

Ticket takeTicket(Player::PlayMapInfo& info) {
    if (info.challengeNumber > 0) {
        info.challengeNumber -= 1;
        return Ticket::Free;
    }
    if (info.adNumber > 0) {
        info.adNumber -= 1;
        return Ticket::Video;
    }
    return Ticket::None;
}

}  // namespace cats::challenge

// ---- the chained run --------------------------------------------------------------------------

bool ChallengeRun::Start(int32_t levelId, const catData* cat, bool keepMaps, std::mt19937& rnd,
                         size_t maxMaps) {
    // Reset clears the challenge flag with the rest of the run, so the flag is set after it.
    run.Reset();
    run.challenge = true;
    labels.clear();
    markers.clear();
    firstMap.reset();
    lastMap.reset();
    RewardDiamond = 0;
    const auto* levels = TableWrapper<challengeData>::Instance;
    const challengeData* row = levels ? levels->GetData(levelId) : nullptr;
    level = row ? std::optional<challengeData>(*row) : std::nullopt;
    if (!row) {
        engine::Log::errorf("challenge: no challenge level {} in the tables", levelId);
        run.BattleResultLose();
        return false;
    }
    RewardDiamond = row->RewardDiamond;
    MapNumber = row->MapNumber;
    if (!keepMaps || MapNumberList.empty()) {
        MapNumberList.clear();
        const int32_t lo = row->RandomMapId.Min;
        // Min 1 and Max 5 draw from 1 to 4. The bound never falls below lo, as the distribution
        // needs lo <= hi.
        const int32_t hi = std::max(lo, row->RandomMapId.Max - 1);  // the maximum is left out
        std::uniform_int_distribution<int32_t> draw(lo, hi);
        for (int32_t i = 0; i < MapNumber; ++i) MapNumberList.push_back(draw(rnd));
    }

    // 3 diamonds give a step of 0.33 and markers at 0.33, 0.66 and 0.99.
    const double step = cats::challenge::Round2(100.0 / RewardDiamond / 100.0);
    for (int32_t k = 0; k < RewardDiamond; ++k)
        markers.push_back(static_cast<float>(step * (k + 1)));

    const auto* maps = TableWrapper<mapsData>::Instance;
    const int32_t count = static_cast<int32_t>(MapNumberList.size());
    const int32_t a = count > 0 ? 100 / count : 0;
    RunPath path;
    ChainCursor at;
    for (int32_t i = 0; i < count; ++i) {
        const mapsData* m = maps ? maps->GetData(MapNumberList[static_cast<size_t>(i)]) : nullptr;
        // A skipped map keeps its place in the numbering: the next label still goes to its own
        // index i, and the gap holds an empty label without a finish.
        if (!m || static_cast<size_t>(i) >= maxMaps) continue;
        at.last = i == count - 1;
        LayChained(*m, path, at);
        at.first = false;
        labels.resize(static_cast<size_t>(i) + 1);
        // Three maps are labelled 33, 66 and 100; the last is set outright, as 3 * 33 would stop
        // at 99.
        labels[static_cast<size_t>(i)] = {at.last ? 100 : a * (i + 1), at.finish};
        if (!firstMap) firstMap = *m;
        lastMap = *m;
    }
    path.GemPoints.clear();  // pearls are laid, but the challenge keeps no count of them
    if (!firstMap) {
        engine::Log::errorf("challenge: level {} drew no map the tables have", levelId);
        run.BattleResultLose();
        return false;
    }
    // Speed, scale and jump of the first map; the tilt of the last one laid; everything climbs.
    mapsData rules = *firstMap;
    rules.Direction = 1;
    rules.IsRotate = lastMap->IsRotate;
    return run.startRun(rules, std::move(path), cat);
}

bool ChallengeRun::Revive(int32_t marker, const catData* cat, std::mt19937& rnd, size_t maxMaps) {
    if (!level || !Start(level->ID, cat, true, rnd, maxMaps)) return false;
    // Without a label or a finish the cat stays where Start put it.
    const Label* label =
        marker >= 0 && static_cast<size_t>(marker) < labels.size() ? &labels[marker] : nullptr;
    if (label && label->finish) {
        const float s = run.cellSize();
        run.pos1 = {(label->finish->x + 0.5f) * s, (label->finish->y + 0.5f) * s};
    }
    run.cellPos = run.worldToCell(run.pos1);
    run.FoucsNode = 1;
    // The last node lying on the cat's cell wins; without one the focus stays at 1.
    for (int32_t i = 0; i < nodes(); ++i)
        if (run.path.linkedPoints[static_cast<size_t>(i)].cell() == run.cellPos) run.FoucsNode = i;
    // Start already looked for an action from the beginning of the path. Both indices have to be
    // set before the search runs again, or it would not begin at the node the cat now stands on.
    run.FoucsNode1 = run.FoucsNode;
    run.FindNextAction();
    return true;
}
