// Light stand-ins for effect players, enough for the game to drive them and for them to show
// something sensible:
//   ParticleEffect     sprites thrown out from the centre, fading over their lifetime
//   Animator           named clips of keyframed position offset, scale, rotation and alpha
//   SkeletonAnimation  named clips over a sprite sequence (or a gently bobbing single sprite),
//                      with speed, pause and flips
// All run on unscaled frame time, like interface animation, unless told to follow the engine's
// time scale (a model in the world that must freeze when the game is paused).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Signal.h"
#include "engine/ui/Template.h"

namespace engine::ui {

class ParticleEffect : public Graphic, public ITemplateReadable {
public:
    struct Settings {
        std::string sprite;  // empty: soft squares of the colour
        float rate = 20.0f;  // particles per second while emitting
        float lifetime = 0.8f;
        float speed = 300.0f;  // layout units per second
        float size = 24.0f;
        float duration = 1.0f;  // emitting time of one play
        bool loop = false;
        bool playOnAwake = true;
        int maxParticles = 64;
        int burst = 0;  // particles thrown at once when play starts
    };

    Settings& settings() { return settings_; }
    void play();
    void stop(bool clear = false);
    bool isPlaying() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }

    void draw(DrawContext& ctx) override;
    void readTemplate(const nlohmann::json& props, InstantiateContext& ctx) override;

protected:
    void start() override;
    void update() override;

private:
    struct Particle {
        Point pos, vel;
        float age = 0;
    };
    void emit();
    float random01();

    Settings settings_;
    std::vector<Particle> particles_;
    bool playing_ = false;
    float elapsed_ = 0;
    float carry_ = 0;
    uint32_t seed_ = 0x9E3779B9u;
};

class Animator : public Behaviour, public ITemplateReadable {
public:
    struct Key {
        float t = 0;
        std::optional<Vec2> pos;        // offset from the rest position
        std::optional<Vec2> scale;      // times the rest scale
        std::optional<float> rotation;  // degrees added to the rest rotation
        std::optional<float> alpha;
    };
    struct Clip {
        float length = 1.0f;
        bool loop = false;
        std::vector<Key> keys;  // by time
    };

    void addClip(std::string name, Clip clip);
    bool hasClip(const std::string& name) const { return clips_.count(name) > 0; }
    // Restarts the clip from its beginning; false for an unknown name.
    bool play(const std::string& name);
    void stop();
    bool isPlaying() const { return playing_; }
    const std::string& currentClip() const { return current_; }
    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }
    float clipTime() const { return time_; }
    bool scaledTime() const { return scaled_; }
    void setScaledTime(bool s) { scaled_ = s; }
    Signal<const std::string&>& onClipEnd() { return onClipEnd_; }

    void readTemplate(const nlohmann::json& props, InstantiateContext& ctx) override;

protected:
    void start() override;
    void update() override;

private:
    void apply(const Clip& clip, float t);

    std::map<std::string, Clip, std::less<>> clips_;
    std::string defaultClip_;
    std::string current_;
    bool playing_ = false;
    float time_ = 0;
    float speed_ = 1.0f;
    bool restSaved_ = false;
    Vec3 restPos_, restScale_{1, 1, 1};
    float restRotation_ = 0;
    bool scaled_ = false;
    Signal<const std::string&> onClipEnd_;
};

class SkeletonAnimation : public Graphic, public ITemplateReadable {
public:
    struct Clip {
        float fps = 8.0f;
        std::vector<int> frames;  // indices into the sprite list; empty: all in order
        bool loop = true;
    };

    void setFrames(std::vector<std::string> sprites) { frames_ = std::move(sprites); }
    void addClip(std::string name, Clip clip) { clips_[std::move(name)] = std::move(clip); }
    // Starts a named clip; an unknown name keeps the current one and returns false.
    bool setAnimation(const std::string& name, bool loop);
    // The same, looping or playing once as the clip itself says.
    bool play(const std::string& name);
    bool hasClip(const std::string& name) const { return clips_.count(name) > 0; }
    // A clip played once has shown its last frame (onComplete has been sent).
    bool isComplete() const { return completed_; }
    // A paused animation holds its frame; the clip goes on from there when unpaused.
    bool paused() const { return paused_; }
    void setPaused(bool p) { paused_ = p; }
    bool scaledTime() const { return scaled_; }
    void setScaledTime(bool s) { scaled_ = s; }
    const std::string& animationName() const { return current_; }
    float timeScale() const { return speed_; }
    void setTimeScale(float s) { speed_ = s; }
    bool flipX() const { return flip_; }
    void setFlipX(bool f) { flip_ = f; }
    // Upside down.
    bool flipY() const { return flipY_; }
    void setFlipY(bool f) { flipY_ = f; }
    // Height of the idle bob, as a fraction of the rect's height (0: still).
    void setBob(float b) { bob_ = b; }
    int currentFrame() const;
    Signal<const std::string&>& onComplete() { return onComplete_; }

    void draw(DrawContext& ctx) override;
    void readTemplate(const nlohmann::json& props, InstantiateContext& ctx) override;

protected:
    void update() override;

private:
    std::vector<std::string> frames_;
    std::map<std::string, Clip, std::less<>> clips_;
    std::string current_;
    bool loop_ = true;
    float time_ = 0;
    float speed_ = 1.0f;
    bool flip_ = false;
    bool flipY_ = false;
    float bob_ = 0.0f;
    bool completed_ = false;
    bool paused_ = false;
    bool scaled_ = false;
    std::vector<const render::Image*> pictures_;
    Signal<const std::string&> onComplete_;
};

}  // namespace engine::ui
