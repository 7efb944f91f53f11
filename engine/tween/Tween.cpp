// Sections: state and easing, playing a state, Tween handle, Sequence, manager, makers.

#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"

namespace engine {

// ---- state and easing ---------------------------------------------------------------------------

namespace detail {

enum class TweenKind {
    Move,
    LocalMove,
    LocalMoveX,
    LocalMoveY,
    Rotate,
    LocalRotate,
    Scale,
    Fade,
    Value,
    Sequence,
    Callback
};

// Everything one tween knows, shared by its handles, the manager's list and a sequence that
// adopted it. setTime() places the state at an absolute moment instead of stepping it, which is
// what lets a sequence run its children backwards or jump them to their end.
struct TweenState {
    TweenKind kind = TweenKind::Value;
    Transform* transform = nullptr;
    AlphaTarget* alphaTarget = nullptr;
    ObjectRef link;
    // Kept apart from link so that a tween tied to no object is not taken for one whose object has
    // died.
    bool linked = false;

    // Rotate, LocalRotate, Fade and Value hold their single number in x.
    Vec3 from{}, to{};
    bool relative = false;
    // For a leaf, from (and a relative to) is final; for a sequence, it has been applied at least
    // once.
    bool captured = false;
    std::function<void(float)> setter;
    std::function<void()> callback;
    std::function<void()> completed;

    float duration = 0;
    float delay = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    bool unscaled = false;
    bool autoKill = true;
    bool playing = true;
    bool killed = false;
    bool complete = false;
    bool nested = false;  // run by a sequence
    double elapsed = 0;   // including the delay

    struct Child {
        std::shared_ptr<TweenState> tween;
        float at;
    };
    std::vector<Child> children;
    // Start of the latest appended step, where join() places its tween.
    float lastStart = 0;
    // The loop applied last, -1 before the first; applySequence() is told of a new loop by
    // comparing with it.
    int lastLoop = -1;

    bool linkLost() const { return linked && !link.alive(); }
    // Delay plus every loop; an endless tween inside a sequence plays once.
    float span() const { return delay + duration * static_cast<float>(std::max(loops, 1)); }
};

}  // namespace detail

using detail::TweenKind;
using detail::TweenState;

// Maps 0 to 0 and 1 to 1, but OutBack passes 1 on the way: t = 0.5 gives about 1.088. OutQuad
// gives 0.75 there.
float evaluateEase(Ease ease, float t) {
    t = clamp01(t);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
        case Ease::OutBack: {
            constexpr float c1 = 1.70158f, c3 = c1 + 1;
            const float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

// ---- playing a state ----------------------------------------------------------------------------

namespace {

constexpr double kTimeSlack = 1e-6;  // sums of float frame times land a hair short of the end

void runGuarded(const std::function<void()>& fn) {
    if (fn) Log::guard(fn);
}

// Reads the starting value when the tween is first applied, not when it is made, so a step in a
// sequence starts from wherever the earlier steps left the object. Later calls change nothing.
void capture(TweenState& s) {
    if (s.captured) return;
    s.captured = true;
    Transform* t = s.transform;
    switch (s.kind) {
        case TweenKind::Move:
            s.from = t->position();
            break;
        case TweenKind::LocalMove:
        case TweenKind::LocalMoveX:
        case TweenKind::LocalMoveY:
            s.from = t->localPosition();
            // The two other axes are pinned to their values at this moment, and applyLeaf() writes
            // them back along with the moving one.
            if (s.kind == TweenKind::LocalMoveX) s.to = {s.to.x, s.from.y, s.from.z};
            if (s.kind == TweenKind::LocalMoveY) s.to = {s.from.x, s.to.y, s.from.z};
            break;
        case TweenKind::Rotate:
            s.from = {t->rotationZ(), 0, 0};
            break;
        case TweenKind::LocalRotate:
            s.from = {t->localRotationZ(), 0, 0};
            break;
        case TweenKind::Scale:
            s.from = t->localScale();
            break;
        case TweenKind::Fade:
            s.from = {s.alphaTarget->alpha(), 0, 0};
            break;
        case TweenKind::Value:
        case TweenKind::Sequence:
        case TweenKind::Callback:
            break;
    }
    // Added once only, thanks to the captured flag: at 30 degrees, a relative 90 becomes a target
    // of 120 and stays so through loops and restarts.
    if (s.relative) s.to = s.from + s.to;
}

// Declared ahead because applySequence() and setTime() call each other: a step may itself be a
// sequence.
void setTime(TweenState& s, double local);

// Puts a leaf at fraction p (0..1, before easing) of one loop.
void applyLeaf(TweenState& s, float p) {
    capture(s);
    const float e = evaluateEase(s.ease, p);
    const Vec3 v = lerp(s.from, s.to, e);
    switch (s.kind) {
        case TweenKind::Move:
            s.transform->setPosition(v);
            break;
        case TweenKind::LocalMove:
        case TweenKind::LocalMoveX:
        case TweenKind::LocalMoveY:
            s.transform->setLocalPosition(v);
            break;
        case TweenKind::Rotate:
            s.transform->setRotationZ(v.x);
            break;
        case TweenKind::LocalRotate:
            s.transform->setLocalRotationZ(v.x);
            break;
        case TweenKind::Scale:
            s.transform->setLocalScale(v);
            break;
        case TweenKind::Fade:
            s.alphaTarget->setAlpha(v.x);
            break;
        case TweenKind::Value:
            if (s.setter) s.setter(v.x);
            break;
        case TweenKind::Sequence:
        case TweenKind::Callback:
            break;
    }
}

// A sequence at time `t` (0..duration) within one loop.
void applySequence(TweenState& s, double t, bool newLoop) {
    s.captured = true;
    // Clearing the flags lets callbacks and the steps' own onComplete functions run again in the
    // new loop.
    if (newLoop)
        for (auto& c : s.children) c.tween->complete = false;
    const size_t n = s.children.size();
    // Steps still ahead of t go back to their start once (yoyo, restart), latest first, so that
    // an earlier step of the same value ends up owning it; the steps under way then apply in
    // order and a later one is never snapped back by a step that waits behind it.
    for (size_t i = n; i-- > 0;) {
        TweenState& c = *s.children[i].tween;
        if (c.killed || t - s.children[i].at >= 0) continue;
        c.complete = false;
        // Going to time 0 also sets elapsed to 0, which keeps the step out of this branch until it
        // has run again.
        if (c.kind != TweenKind::Callback && c.captured && c.elapsed > 0) setTime(c, 0);
    }
    for (size_t i = 0; i < n; ++i) {
        TweenState& c = *s.children[i].tween;
        if (c.killed) continue;
        const double ct = t - s.children[i].at;
        if (ct < 0) continue;
        if (c.kind == TweenKind::Callback) {
            if (!c.complete) {
                // Marked before the call, so the callback runs once per pass; the loop above
                // rearms it when t falls back before its start.
                c.complete = true;
                runGuarded(c.callback);
            }
            continue;
        }
        // Finished steps are applied too, held at their end: a step at 1 s with a span of 2 s gets
        // 2 when t is 4. Of two steps on the same value, the later in the list wins.
        setTime(c, std::min<double>(ct, c.span()));
    }
}

// Puts a tween at `local` seconds since its start (delay included) and handles completion.
void setTime(TweenState& s, double local) {
    if (s.killed) return;
    // Must come before anything is applied, since the transform and alpha target are plain
    // pointers that do not keep their object alive.
    if (s.linkLost()) {
        s.killed = true;
        return;
    }
    s.elapsed = local;
    const double t = local - s.delay;
    // During the delay nothing is applied or captured, so changes made to the object meanwhile
    // count towards its starting value.
    if (t < 0) return;
    const bool isSequence = s.kind == TweenKind::Sequence;
    const double d = s.duration;
    const bool endless = s.loops < 0 && !s.nested;
    const int loops = std::max(s.loops, 1);
    // A loop of no length has nowhere to go but its end, even when it would repeat forever.
    if (d <= 0 || (!endless && t + kTimeSlack >= d * loops)) {
        // Yoyo with an even number of loops ends where it began: with 2 loops, the last one has
        // index 1 and runs backwards.
        const bool backAtStart = s.loopType == LoopType::Yoyo && (loops - 1) % 2 == 1;
        if (isSequence)
            applySequence(s, backAtStart ? 0 : d, s.lastLoop != loops - 1);
        else
            applyLeaf(s, backAtStart ? 0.0f : 1.0f);
        // Remembering the final loop keeps a repeated call at the end from rearming the steps and
        // firing their callbacks again.
        s.lastLoop = loops - 1;
        // A setter may have killed its own tween just now; then onComplete is not run.
        if (!s.complete && !s.killed) {
            s.complete = true;
            if (!s.nested && s.autoKill) s.killed = true;
            // Held aside while it runs: the callback may set a new one on its own tween.
            std::function<void()> done = std::move(s.completed);
            runGuarded(done);
            if (!s.completed) s.completed = std::move(done);
        }
        return;
    }
    s.complete = false;
    // With d = 1 and t = 1.25, loop is 1 and in is 0.25; a yoyo turns that into 0.75, on the way
    // back.
    const int loop = static_cast<int>(std::floor(t / d));
    double in = t - loop * d;
    const bool backwards = s.loopType == LoopType::Yoyo && loop % 2 == 1;
    if (backwards) in = d - in;
    if (isSequence) {
        // The ease of a sequence bends the time its steps see, on top of the ease each step has
        // itself.
        const double eased = evaluateEase(s.ease, static_cast<float>(in / d)) * d;
        applySequence(s, eased, loop != s.lastLoop && s.loopType == LoopType::Restart);
    } else {
        applyLeaf(s, static_cast<float>(in / d));
    }
    s.lastLoop = loop;
}

// Builds a state without registering it; the maker hands it to the manager. Given a transform, it
// links the tween to that object, so the tween dies with it.
std::shared_ptr<TweenState> leaf(TweenKind kind, Transform* t, Vec3 to, float duration) {
    auto s = std::make_shared<TweenState>();
    s->kind = kind;
    s->transform = t;
    s->to = to;
    s->duration = duration > 0 ? duration : 0;  // NaN too
    if (t) {
        s->link = ObjectRef(&t->gameObject());
        s->linked = true;
    }
    return s;
}

// Without a transform there is no object to lead to an engine, so the process-wide instance is
// used.
TweenManager& managerFor(Transform* t) {
    return TweenManager::of(t ? t->gameObject().engine() : Engine::instance());
}

}  // namespace

// ---- Tween handle -------------------------------------------------------------------------------

Tween& Tween::setEase(Ease ease) {
    if (state_) state_->ease = ease;
    return *this;
}
// Negative counts repeat forever and 0 counts as 1. Like the delay, set this before adding the
// tween to a sequence, which reads the span only once, in adopt().
Tween& Tween::setLoops(int loops, LoopType type) {
    if (state_) {
        state_->loops = loops == 0 ? 1 : loops;
        state_->loopType = type;
    }
    return *this;
}
Tween& Tween::setDelay(float seconds) {
    // The order of the arguments matters: std::max returns the first when the comparison fails, so
    // NaN becomes 0 as well.
    if (state_) state_->delay = std::max(0.0f, seconds);
    return *this;
}
Tween& Tween::setUnscaled(bool unscaled) {
    if (state_) state_->unscaled = unscaled;
    return *this;
}
// With auto-kill off, a finished tween stays in the manager, idle, and can be restarted.
Tween& Tween::setAutoKill(bool autoKill) {
    if (state_) state_->autoKill = autoKill;
    return *this;
}
// Replaces the link made by the maker. Null unlinks the tween, and killTweensOf() then no longer
// finds it.
Tween& Tween::setLink(GameObject* object) {
    if (state_) {
        state_->link = ObjectRef(object);
        state_->linked = object != nullptr;
    }
    return *this;
}
Tween& Tween::onComplete(std::function<void()> fn) {
    if (state_) state_->completed = std::move(fn);
    return *this;
}

void Tween::pause() {
    if (state_) state_->playing = false;
}
void Tween::play() {
    if (state_) state_->playing = true;
}

// Does nothing once the tween is killed, which auto-kill does on completion. The starting value
// captured on the first run is used again, not read anew, and the delay is waited out again.
void Tween::restart() {
    if (!state_ || state_->killed) return;
    TweenState& s = *state_;
    s.complete = false;
    s.playing = true;
    s.lastLoop = -1;
    if (s.captured) {
        if (s.kind == TweenKind::Sequence) {
            // Latest first, so that the earliest step on a shared value has the last word: after
            // moves from 0 to 5 and 5 to 9, the object ends at 0.
            for (auto it = s.children.rbegin(); it != s.children.rend(); ++it) {
                TweenState& c = *it->tween;
                c.complete = false;
                if (c.captured && c.kind != TweenKind::Callback) setTime(c, c.delay);
                c.elapsed = 0;
            }
        } else if (!s.linkLost()) {
            applyLeaf(s, 0);
        }
    }
    s.elapsed = 0;
}

// With complete set, the tween jumps to its end and runs onComplete first, unless it had completed
// already or its object is gone. The state is only marked here; the manager drops it in update().
void Tween::kill(bool complete) {
    if (!state_ || state_->killed) return;
    TweenState& s = *state_;
    if (complete && !s.linkLost()) {
        const bool wasNested = s.nested;
        s.nested = true;  // reach the end without auto-kill bookkeeping
        const int loops = std::max(s.loops, 1);
        // Being marked nested also makes an endless tween finite: with a delay of 0.5 and a
        // duration of 1, it goes to 1.5, the end of one loop.
        setTime(s, s.delay + static_cast<double>(s.duration) * loops);
        s.nested = wasNested;
    }
    s.killed = true;
    for (auto& c : s.children) c.tween->killed = true;
}

bool Tween::isActive() const {
    return state_ && !state_->killed;
}
// True during the delay as well, since only pausing, completion or a kill ends it.
bool Tween::isPlaying() const {
    return isActive() && state_->playing && !state_->complete;
}
bool Tween::isComplete() const {
    return state_ && state_->complete;
}
// The length of one loop, without delay or repeats; for a sequence, the length built up so far.
float Tween::duration() const {
    return state_ ? state_->duration : 0.0f;
}

// ---- Sequence -----------------------------------------------------------------------------------

namespace {

// Hands the child over to the sequence: marked nested, it is skipped and then dropped by the
// manager, and the sequence's pointer keeps it alive. The length only grows: in a sequence of 3 s,
// a child at 1 with a delay of 0.5 and two loops of 1 s ends at 3.5, the new length.
void adopt(TweenState& seq, const std::shared_ptr<TweenState>& child, float at) {
    child->nested = true;
    if (child->loops < 0) child->loops = 1;
    seq.children.push_back({child, at});
    seq.duration = std::max(seq.duration, at + child->span());
}

}  // namespace

// Starts the tween at the current end. A sequence refuses itself, as it would otherwise own itself
// and recurse without end when played.
Sequence& Sequence::append(const Tween& tween) {
    if (!state_ || !tween.state_ || tween.state_ == state_) return *this;
    const float at = state_->duration;
    state_->lastStart = at;
    adopt(*state_, tween.state_, at);
    return *this;
}

Sequence& Sequence::join(const Tween& tween) {
    if (!state_ || !tween.state_ || tween.state_ == state_) return *this;
    adopt(*state_, tween.state_, state_->lastStart);
    return *this;
}

// Leaves lastStart alone, so a join() after it still lines up with the latest appended step.
Sequence& Sequence::insert(float at, const Tween& tween) {
    if (!state_ || !tween.state_ || tween.state_ == state_) return *this;
    adopt(*state_, tween.state_, std::max(0.0f, at));
    return *this;
}

Sequence& Sequence::appendInterval(float seconds) {
    if (state_) {
        // An interval counts as a step: after 2 s of steps and a 0.5 s interval, join() starts at
        // 2 and append() at 2.5.
        state_->lastStart = state_->duration;
        state_->duration += std::max(0.0f, seconds);
    }
    return *this;
}

// The callback is a child of no length, so the sequence does not grow and the next append() starts
// at the same moment. Its state never enters the manager's list.
Sequence& Sequence::appendCallback(std::function<void()> fn) {
    if (!state_) return *this;
    auto c = std::make_shared<TweenState>();
    c->kind = TweenKind::Callback;
    c->callback = std::move(fn);
    state_->lastStart = state_->duration;
    adopt(*state_, c, state_->duration);
    return *this;
}

// ---- manager ------------------------------------------------------------------------------------

TweenManager::TweenManager(Engine& engine) : engine_(engine) {
    hook_ = engine_.addFrameHook(FramePhase::Animation, [this] { update(); });
}

TweenManager::~TweenManager() {
    // The hook holds a pointer to this manager, so it must go before the manager does.
    engine_.removeFrameHook(hook_);
}

TweenManager& TweenManager::of(Engine& engine) {
    return engine.service<TweenManager>();
}

Tween TweenManager::add(std::shared_ptr<TweenState> state) {
    tweens_.push_back(state);
    return Tween(std::move(state));
}

Sequence TweenManager::addSequence() {
    auto s = std::make_shared<TweenState>();
    s->kind = TweenKind::Sequence;
    // The default OutQuad would warp the timing of the steps.
    s->ease = Ease::Linear;
    tweens_.push_back(s);
    return Sequence(std::move(s));
}

// Paused tweens and finished ones kept without auto-kill are counted; a sequence counts as one,
// without its steps.
size_t TweenManager::activeCount() const {
    return static_cast<size_t>(std::count_if(
        tweens_.begin(), tweens_.end(), [](const auto& s) { return !s->killed && !s->nested; }));
}

// Steps inside a sequence are passed over, so a sequence is found only by its own link.
int TweenManager::killTweensOf(const GameObject& object, bool complete) {
    int n = 0;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        // A copy of the pointer and an index, because completing a tween may run callbacks that
        // add tweens and move the vector's storage.
        auto s = tweens_[i];
        if (s->killed || s->nested || !s->linked) continue;
        if (s->link.getEvenIfDestroyed() != &object) continue;
        Tween(s).kill(complete);
        ++n;
    }
    return n;
}

void TweenManager::update() {
    if (tweens_.empty()) return;
    const Time& time = engine_.time();
    const float scaled = time.deltaTime();
    const float unscaled = time.unscaledDeltaTime();
    bool sweep = false;
    const size_t n = tweens_.size();  // tweens made by callbacks start next frame
    for (size_t i = 0; i < n; ++i) {
        // The plain pointer stays good even if a callback grows the list, because the states live
        // outside the vector and nothing is erased until the loop is done.
        TweenState* s = tweens_[i].get();
        if (s->killed || s->nested) {
            sweep = true;
            continue;
        }
        if (!s->playing || s->complete) continue;
        try {
            // At a time scale of 0 a scaled tween is still applied, at the same moment as before,
            // while an unscaled one moves on.
            setTime(*s, s->elapsed + (s->unscaled ? unscaled : scaled));
        } catch (...) {
            // A throwing setter would throw every frame and hold up every tween after it.
            Log::exception(std::current_exception());
            s->killed = true;
        }
        if (s->killed) sweep = true;
    }
    if (sweep)
        tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                                     [](const auto& s) { return s->killed || s->nested; }),
                      tweens_.end());
}

// ---- makers -------------------------------------------------------------------------------------

namespace tween {

Tween move(Transform& t, Vec3 to, float duration) {
    return managerFor(&t).add(leaf(TweenKind::Move, &t, to, duration));
}
Tween localMove(Transform& t, Vec3 to, float duration) {
    return managerFor(&t).add(leaf(TweenKind::LocalMove, &t, to, duration));
}
Tween localMoveX(Transform& t, float x, float duration) {
    return managerFor(&t).add(leaf(TweenKind::LocalMoveX, &t, {x, 0, 0}, duration));
}
Tween localMoveY(Transform& t, float y, float duration) {
    return managerFor(&t).add(leaf(TweenKind::LocalMoveY, &t, {0, y, 0}, duration));
}
// Degrees are blended as plain numbers, not by the shortest way: from 350 to an absolute 10 the
// turn goes back through 180.
Tween rotate(Transform& t, float degrees, float duration, RotateMode mode) {
    auto s = leaf(TweenKind::Rotate, &t, {degrees, 0, 0}, duration);
    s->relative = mode == RotateMode::Relative;
    return managerFor(&t).add(std::move(s));
}
Tween localRotate(Transform& t, float degrees, float duration, RotateMode mode) {
    auto s = leaf(TweenKind::LocalRotate, &t, {degrees, 0, 0}, duration);
    s->relative = mode == RotateMode::Relative;
    return managerFor(&t).add(std::move(s));
}
Tween scale(Transform& t, Vec3 to, float duration) {
    return managerFor(&t).add(leaf(TweenKind::Scale, &t, to, duration));
}
Tween scale(Transform& t, float to, float duration) {
    return scale(t, Vec3{to, to, to}, duration);
}
// Linked to the target's game object if it is a component, or to the target itself if it is
// another Object. Any other target has no link, so it must outlive the tween or the tween must be
// killed first.
Tween fade(AlphaTarget& target, float to, float duration) {
    auto s = leaf(TweenKind::Fade, nullptr, {to, 0, 0}, duration);
    s->alphaTarget = &target;
    Engine* engine = &Engine::instance();
    if (auto* c = dynamic_cast<Component*>(&target)) {
        s->link = ObjectRef(&c->gameObject());
        s->linked = true;
        engine = &c->gameObject().engine();
    } else if (auto* o = dynamic_cast<Object*>(&target)) {
        s->link = ObjectRef(o);
        s->linked = true;
    }
    return TweenManager::of(*engine).add(std::move(s));
}
// The only maker whose start is given by the caller. It has no link until setLink() is called, so
// whatever the setter refers to must last as long as the tween.
Tween value(float from, float to, float duration, std::function<void(float)> setter) {
    auto s = leaf(TweenKind::Value, nullptr, {to, 0, 0}, duration);
    s->from = {from, 0, 0};
    s->captured = true;
    s->setter = std::move(setter);
    return managerFor(nullptr).add(std::move(s));
}
// Starts without a link and under the process-wide engine, whatever its steps act on.
Sequence sequence() {
    return TweenManager::of(Engine::instance()).addSequence();
}
// Looks only in the manager of the object's own engine and returns how many tweens it killed.
int killTweensOf(const GameObject& object, bool complete) {
    return TweenManager::of(object.engine()).killTweensOf(object, complete);
}

}  // namespace tween

}  // namespace engine
