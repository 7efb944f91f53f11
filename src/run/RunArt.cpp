/*
 * Turns the run's picture names and cat levels into content files, and loads a cat's four poses
 * into a skeleton animation.
 */
#include "src/run/RunArt.h"

#include <algorithm>

#include "engine/ui/Effects.h"

namespace cats::run::art {

std::string Picture(const std::string& name) {
    // substr(4) drops "Map/", so "Map/catrun_scene_pearl" becomes "ui/run/catrun_scene_pearl.svg".
    if (name.starts_with("Map/")) return "ui/run/" + name.substr(4) + ".svg";
    return name;
}

void setRunModel(engine::ui::SkeletonAnimation* model, int32_t catId) {
    if (!model) return;
    // Eight tiers of five levels share a running cat.
    const int tier = std::clamp((catId - 1) / 5 + 1, 1, 8);
    // Levels 1 to 5 give tier 1, level 6 gives tier 2, and 36 and above stay at tier 8.
    const std::string base = "ui/runcats/tier" + std::to_string(tier) + "_";
    model->setFrames({base + "run_a.svg", base + "run_b.svg", base + "jump.svg", base + "die.svg"});
    // The clip's indices point into the frame list above: 0 and 1 are the run poses, 2 the jump, 3
    // the death.
    model->addClip("run", {8.0f, {0, 1}, true});
    model->addClip("Jump", {8.0f, {2}, false});
    model->addClip("Die", {8.0f, {3}, false});
    model->setScaledTime(true);
    model->play("run");
}

}  // namespace cats::run::art
