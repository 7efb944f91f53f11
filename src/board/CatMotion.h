// CatMotion: the life of a cat picture on the board. At rest a cat breathes (the lower tiers) or
// floats (the winged and glowing ones from level 21), each on its own phase and period so that a
// full board never moves in lockstep; a cat that arrives drops in and squashes on its feet, a
// cat picked up grows and wriggles, and a merge result jumps for joy.
//
// It moves only its own object (the cat holder inside the view): position as an offset on top
// of whatever the layout gives, scale and tilt. Everything is worked out from the time since the
// last cue, so a steady frame computes a few sines and allocates nothing.
#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

class CatMotion : public engine::Behaviour {
public:
    enum class Cue { Rest, Arrive, Celebrate };

    static constexpr float kArriveSeconds = 0.62f;
    static constexpr float kCelebrateSeconds = 0.9f;
    static constexpr int32_t kFloatFromLevel = 21;

    // Phase and period from the cell and the cat's level, the rest style from the level: the
    // same board moves the same way on every run (headless pictures repeat), neighbours apart.
    void setCat(int32_t cell, int32_t level);
    void arrive() { play(Cue::Arrive); }
    void celebrate() { play(Cue::Celebrate); }
    // Held in the player's hand or set down again.
    void lift(bool held);

    Cue cue() const { return cue_; }
    bool held() const { return held_; }

protected:
    void update() override;
    void onDisable() override;

private:
    struct Pose {
        float dy = 0;  // layout units, y grows downwards
        float sx = 1, sy = 1;
        float tilt = 0;  // degrees
    };
    void play(Cue cue);
    Pose restPose(float t) const;
    void apply(const Pose& pose);

    Cue cue_ = Cue::Rest;
    float cueTime_ = 0;
    float restTime_ = 0;
    float phase_ = 0;
    float period_ = 2.6f;
    bool floats_ = false;
    bool held_ = false;
    float hold_ = 0;  // 0 at rest .. 1 fully lifted, eased both ways
    float holdTime_ = 0;
    engine::Vec3 applied_{};  // the offset this component added to the layout's position
};
