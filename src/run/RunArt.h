// Where the run's pictures come from: the path's picture names ("Map/catrun_scene_pearl") as
// content pictures, and the running cat of a cat level (its tier's poses, made by
// tools/content/make_run.py) as named clips "run", "Jump" and "Die".
#pragma once

#include <cstdint>
#include <string>

namespace engine::ui {
class SkeletonAnimation;
}

namespace cats::run::art {

// "Map/<name>" is ui/run/<name>.svg; any other name is a content path already.
std::string Picture(const std::string& name);
void setRunModel(engine::ui::SkeletonAnimation* model, int32_t catId);

}  // namespace cats::run::art
