// Tweens: timed changes of a transform, an alpha or any float, advanced by the Engine each frame
// (in the Animation phase, after routines). Start values are taken when a tween first runs
// after its delay. A tween on a transform ends quietly when that object is destroyed; any
// tween can be tied to an object with setLink. Handles stay safe to use after the tween ended.
//
//   tween::localMove(t, {0, 40}, 0.3f).setEase(Ease::OutBack).onComplete([] { ... });
//   tween::sequence().append(tween::scale(t, 1.2f, 0.1f)).append(tween::scale(t, 1, 0.1f));
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Math.h"

namespace engine {

class Engine;
class GameObject;
class Object;
class Transform;

// Anything with an alpha: canvas groups, images, texts.
class AlphaTarget {
public:
    virtual ~AlphaTarget() = default;
    virtual float alpha() const = 0;
    virtual void setAlpha(float alpha) = 0;
};

enum class Ease { Linear, OutQuad, InOutQuad, OutBack };
float evaluateEase(Ease ease, float t);

enum class LoopType { Restart, Yoyo };
enum class RotateMode { Absolute, Relative };

namespace detail {
struct TweenState;
}

class Tween {
public:
    Tween() = default;

    Tween& setEase(Ease ease);
    // loops < 0 repeats forever; 0 counts as 1.
    Tween& setLoops(int loops, LoopType type = LoopType::Restart);
    Tween& setDelay(float seconds);
    // Unscaled tweens keep moving while the time scale is 0 (interface animation).
    Tween& setUnscaled(bool unscaled = true);
    // With auto-kill off a finished tween stays, paused at its end, and can be restarted.
    Tween& setAutoKill(bool autoKill);
    Tween& setLink(GameObject* object);
    Tween& onComplete(std::function<void()> fn);

    void pause();
    void play();
    // Back to the start values and playing from the beginning (delay included).
    void restart();
    // complete = true jumps to the end values and runs onComplete first.
    void kill(bool complete = false);

    bool isActive() const;  // not killed
    bool isPlaying() const;
    bool isComplete() const;
    float duration() const;  // one loop, without the delay

    bool valid() const { return state_ != nullptr; }

protected:
    friend class Sequence;
    friend class TweenManager;
    explicit Tween(std::shared_ptr<detail::TweenState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::TweenState> state_;
};

// Tweens one after another (append) or side by side (join). A tween handed to a sequence is run
// by it from then on.
class Sequence : public Tween {
public:
    Sequence() = default;

    Sequence& append(const Tween& tween);
    Sequence& join(const Tween& tween);  // starts with the last appended one
    Sequence& insert(float at, const Tween& tween);
    Sequence& appendInterval(float seconds);
    Sequence& appendCallback(std::function<void()> fn);

private:
    friend class TweenManager;
    explicit Sequence(std::shared_ptr<detail::TweenState> s) : Tween(std::move(s)) {}
};

// Per-engine list of running tweens (an Engine service).
class TweenManager {
public:
    explicit TweenManager(Engine& engine);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    static TweenManager& of(Engine& engine);

    Tween add(std::shared_ptr<detail::TweenState> state);
    Sequence addSequence();
    size_t activeCount() const;
    // Kills every tween tied to the object; returns how many.
    int killTweensOf(const GameObject& object, bool complete = false);

private:
    void update();

    Engine& engine_;
    uint64_t hook_;
    std::vector<std::shared_ptr<detail::TweenState>> tweens_;
};

namespace tween {

Tween move(Transform& t, Vec3 to, float duration);
Tween localMove(Transform& t, Vec3 to, float duration);
Tween localMoveX(Transform& t, float x, float duration);
Tween localMoveY(Transform& t, float y, float duration);
// World rotation about z; Relative turns by `degrees` from where it is.
Tween rotate(Transform& t, float degrees, float duration, RotateMode mode = RotateMode::Absolute);
Tween localRotate(Transform& t, float degrees, float duration,
                  RotateMode mode = RotateMode::Absolute);
Tween scale(Transform& t, Vec3 to, float duration);
Tween scale(Transform& t, float to, float duration);
// Tied to the target's object when the target is an engine component.
Tween fade(AlphaTarget& target, float to, float duration);
Tween value(float from, float to, float duration, std::function<void(float)> setter);
Sequence sequence();
int killTweensOf(const GameObject& object, bool complete = false);

}  // namespace tween

}  // namespace engine
