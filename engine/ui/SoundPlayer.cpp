/*
 * Checks the clip index and passes the clip with its settings to one handler shared by all
 * players; an empty clip list makes play() return false.
 */
#include "engine/ui/SoundPlayer.h"

namespace engine::ui {
namespace {
SoundPlayer::Handler& handler() {
    static SoundPlayer::Handler h;
    return h;
}
}  // namespace

void SoundPlayer::setHandler(Handler h) {
    handler() = std::move(h);
}

bool SoundPlayer::play(int index) {
    if (index < 0 || index >= static_cast<int>(clips_.size()) || !handler()) return false;
    // The request refers to the string inside clips_, so a handler that needs the name after the
    // call must copy it.
    handler()(Request{this, clips_[static_cast<size_t>(index)], volume_, loop_});
    return true;
}

void SoundPlayer::start() {
    if (playOnAwake_) play(0);
}

void SoundPlayer::readTemplate(const nlohmann::json& j, InstantiateContext&) {
    clips_.clear();
    if (auto c = j.find("clips"); c != j.end() && c->is_array())
        for (const auto& n : *c)
            if (n.is_string()) clips_.push_back(n.get<std::string>());
    volume_ = jsonFloat(j, "volume", 1);
    loop_ = jsonBool(j, "loop", false);
    playOnAwake_ = jsonBool(j, "playOnAwake", false);
}

}  // namespace engine::ui
