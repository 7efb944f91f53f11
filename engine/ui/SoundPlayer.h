// A sound player on an interface object, for templates made before the game's sound code runs:
// it keeps the clip names and settings and hands every play request to one handler that the
// game's sound manager installs. Without a handler, requests are dropped quietly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/Template.h"

namespace engine::ui {

class SoundPlayer : public Behaviour, public ITemplateReadable {
public:
    struct Request {
        const SoundPlayer* player;
        const std::string& clip;
        float volume;
        bool loop;
    };
    using Handler = std::function<void(const Request&)>;

    static void setHandler(Handler handler);

    const std::vector<std::string>& clips() const { return clips_; }
    void setClips(std::vector<std::string> clips) { clips_ = std::move(clips); }
    float volume() const { return volume_; }
    void setVolume(float v) { volume_ = v; }
    bool loop() const { return loop_; }
    void setLoop(bool l) { loop_ = l; }
    bool playOnAwake() const { return playOnAwake_; }

    // Plays clip `index`; false when there is no such clip or nobody to play it.
    bool play(int index = 0);

    void readTemplate(const nlohmann::json& props, InstantiateContext& ctx) override;

protected:
    void start() override;

private:
    std::vector<std::string> clips_;
    float volume_ = 1.0f;
    bool loop_ = false;
    bool playOnAwake_ = false;
};

}  // namespace engine::ui
