// Sections: ParticleEffect, Animator, SkeletonAnimation.

#include "engine/ui/Effects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TemplateData.h"

namespace engine::ui {
namespace {

// Unscaled time is the default, so effects keep moving while the time scale is 0.
float frameTime(const Component& c, bool scaled = false) {
    const Time& t = c.gameObject().engine().time();
    return scaled ? t.deltaTime() : t.unscaledDeltaTime();
}

// A single number fills both axes, so 2 reads as (2, 2). Any other shape counts as absent, which
// leaves that channel unset in the key.
std::optional<Vec2> vec2Key(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (it->is_number()) return Vec2{it->get<float>(), it->get<float>()};
    if (it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number())
        return Vec2{(*it)[0].get<float>(), (*it)[1].get<float>()};
    return std::nullopt;
}

std::optional<float> floatKey(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    return it->get<float>();
}

}  // namespace

// ---- ParticleEffect -----------------------------------------------------------------------------

float ParticleEffect::random01() {
    // A linear congruential step that relies on unsigned wrap-around. With a 32-bit seed the shift
    // leaves 24 bits, which a float holds exactly, so the result stays below 1.
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
}

// Restarts the emission clock but keeps particles that are still alive; they count against
// maxParticles, so a burst may come out smaller.
void ParticleEffect::play() {
    playing_ = true;
    elapsed_ = 0;
    carry_ = 0;
    for (int i = 0; i < settings_.burst; ++i) emit();
}

// Without clear, living particles go on moving and ageing, because update() handles them before it
// looks at playing_.
void ParticleEffect::stop(bool clear) {
    playing_ = false;
    if (clear) particles_.clear();
}

void ParticleEffect::emit() {
    // At the cap the new particle is dropped, not queued.
    if (static_cast<int>(particles_.size()) >= settings_.maxParticles) return;
    const float angle = random01() * 2.0f * kPi;
    // Between half and full speed: a setting of 100 gives 50 to 100.
    const float speed = settings_.speed * (0.5f + 0.5f * random01());
    particles_.push_back({{0, 0}, {std::cos(angle) * speed, std::sin(angle) * speed}, 0});
}

void ParticleEffect::start() {
    // A negative maximum is raised to 0 first, since casting it to size_t would ask for a huge
    // reservation.
    particles_.reserve(static_cast<size_t>(std::max(0, settings_.maxParticles)));
    if (settings_.playOnAwake) play();
}

void ParticleEffect::update() {
    const float dt = frameTime(*this);
    if (dt <= 0) return;
    // Old particles move and expire before new ones are emitted, so a new particle is first drawn
    // at the origin with age 0 and an expired one frees its place under the cap.
    for (Particle& p : particles_) {
        p.age += dt;
        p.pos = {p.pos.x + p.vel.x * dt, p.pos.y + p.vel.y * dt};
    }
    std::erase_if(particles_, [&](const Particle& p) { return p.age >= settings_.lifetime; });
    if (!playing_) return;
    elapsed_ += dt;
    // Carries the fraction of a particle between frames. At rate 30 and dt 0.05 this adds 1.5: one
    // particle now, 0.5 kept for the next frame. The carry is spent even when emit() drops the
    // particle, so no backlog builds up at the cap.
    carry_ += settings_.rate * dt;
    while (carry_ >= 1.0f) {
        emit();
        carry_ -= 1.0f;
    }
    if (elapsed_ >= settings_.duration) {
        // Looping only restarts the clock; the burst belongs to play() and is not repeated.
        if (settings_.loop)
            elapsed_ = 0;
        else
            playing_ = false;
    }
}

void ParticleEffect::draw(DrawContext& ctx) {
    if (particles_.empty()) return;
    const render::Image* img =
        settings_.sprite.empty() ? nullptr : ctx.textures.image(settings_.sprite);
    const Transform& t = transform();
    const float h = settings_.size * 0.5f;
    for (const Particle& p : particles_) {
        // Alpha falls linearly from 1 at birth to 0 at the end of life; the lifetime test avoids
        // dividing by 0.
        const float life = settings_.lifetime > 0 ? clamp01(1.0f - p.age / settings_.lifetime) : 0;
        const Color c = drawColor(ctx.alpha * life);
        render::Quad q;
        // Positions are local to the object, so moving, turning or scaling it carries the living
        // particles along.
        const Vec3 corners[4] = {t.localToWorld({p.pos.x - h, p.pos.y - h, 0}),
                                 t.localToWorld({p.pos.x + h, p.pos.y - h, 0}),
                                 t.localToWorld({p.pos.x + h, p.pos.y + h, 0}),
                                 t.localToWorld({p.pos.x - h, p.pos.y + h, 0})};
        for (int i = 0; i < 4; ++i) q.p[i] = {corners[i].x, corners[i].y};
        q.image = img ? img->id : 0;
        q.tint = toRgba(c);
        ctx.list.addQuad(q);
    }
}

void ParticleEffect::readTemplate(const nlohmann::json& j, InstantiateContext&) {
    Settings& s = settings_;
    s.sprite = jsonString(j, "sprite");
    // Missing numbers and flags keep the present settings. The clamps here bound the work per
    // frame: rate limits the carry loop in update(), burst the loop in play().
    s.rate = std::clamp(jsonFloat(j, "rate", s.rate), 0.0f, 1000.0f);
    s.lifetime = jsonFloat(j, "lifetime", s.lifetime);
    s.speed = jsonFloat(j, "speed", s.speed);
    s.size = jsonFloat(j, "size", s.size);
    s.duration = jsonFloat(j, "duration", s.duration);
    s.loop = jsonBool(j, "loop", s.loop);
    s.playOnAwake = jsonBool(j, "playOnAwake", s.playOnAwake);
    s.maxParticles = std::clamp(jsonInt(j, "maxParticles", s.maxParticles), 0, 1024);
    s.burst = std::clamp(jsonInt(j, "burst", s.burst), 0, 1024);
    const Rgba8 c = jsonColor(j, "color", {255, 255, 255, 255});
    setColor({c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f});
    setRaycastTarget(false);
}

// ---- Animator -----------------------------------------------------------------------------------

void Animator::addClip(std::string name, Clip clip) {
    // apply() depends on ascending times to find the keys on either side of a moment. Keys with
    // equal times end up in no fixed order.
    std::sort(clip.keys.begin(), clip.keys.end(),
              [](const Key& a, const Key& b) { return a.t < b.t; });
    clips_[std::move(name)] = std::move(clip);
}

bool Animator::play(const std::string& name) {
    auto it = clips_.find(name);
    if (it == clips_.end()) return false;
    // The rest pose is taken once, at the first successful play(), and reused by later ones.
    // Taking it again in the middle of a clip would add that clip's offset to the pose for good.
    if (!restSaved_) {
        restPos_ = transform().localPosition();
        restScale_ = transform().localScale();
        restRotation_ = transform().localRotationZ();
        restSaved_ = true;
    }
    current_ = name;
    time_ = 0;
    playing_ = true;
    // Shows the first pose at once instead of waiting for the next update().
    apply(it->second, 0);
    return true;
}

void Animator::stop() {
    playing_ = false;
}

void Animator::start() {
    // A clip started before start() runs wins over the default one.
    if (!playing_ && !defaultClip_.empty()) play(defaultClip_);
}

void Animator::update() {
    if (!playing_) return;
    auto it = clips_.find(current_);
    if (it == clips_.end()) {
        playing_ = false;
        return;
    }
    const Clip& clip = it->second;
    time_ += frameTime(*this, scaled_) * speed_;
    // A clip of length 0 or less never wraps or ends by time. A looping clip keeps the overshoot:
    // 2.3 s into a 1 s clip continues at 0.3.
    if (clip.length > 0 && time_ >= clip.length) {
        if (clip.loop) {
            time_ = std::fmod(time_, clip.length);
        } else {
            time_ = clip.length;
            // The end pose is set exactly, even when the frame overshot it. playing_ is cleared
            // before the listeners run, so a play() from one of them stays in force, and the
            // return keeps the old clip from being applied over the new one.
            apply(clip, time_);
            playing_ = false;
            // Copied because a listener that calls play() changes current_ while the name is still
            // in use.
            const std::string ended = current_;
            onClipEnd_.invoke(ended);
            return;
        }
    }
    apply(clip, time_);
}

// Clip values are relative to the rest pose: position and rotation are added, scale is multiplied,
// and z stays at rest. Keys need not set every channel.
void Animator::apply(const Clip& clip, float t) {
    // Each channel interpolates between the keys that set it.
    const auto sample = [&](auto member, auto fallback) {
        const Key* before = nullptr;
        const Key* after = nullptr;
        for (const Key& k : clip.keys) {
            if (!(k.*member)) continue;
            if (k.t <= t)
                before = &k;
            else if (!after)
                after = &k;
        }
        // A channel that no key sets gets its neutral value; before its first key or after its
        // last, the nearest key's value is held.
        if (!before && !after) return fallback;
        if (!before) return *(after->*member);
        if (!after || after->t <= before->t) return *(before->*member);
        // With keys at 0 s and 0.5 s, t = 0.2 gives f = 0.4, so a move from 0 to 10 stands at 4.
        const float f = (t - before->t) / (after->t - before->t);
        return lerp(*(before->*member), *(after->*member), f);
    };
    Transform& tr = transform();
    const Vec2 pos = sample(&Key::pos, Vec2{0, 0});
    const Vec2 scale = sample(&Key::scale, Vec2{1, 1});
    const float rot = sample(&Key::rotation, 0.0f);
    tr.setLocalPosition({restPos_.x + pos.x, restPos_.y + pos.y, restPos_.z});
    tr.setLocalScale({restScale_.x * scale.x, restScale_.y * scale.y, restScale_.z});
    tr.setLocalRotationZ(restRotation_ + rot);
    // Alpha is touched only when some key sets it; otherwise a clip that merely moves the object
    // would add a group or overwrite an alpha set elsewhere.
    bool hasAlpha = false;
    for (const Key& k : clip.keys) hasAlpha |= k.alpha.has_value();
    if (hasAlpha) {
        const float a = sample(&Key::alpha, 1.0f);
        CanvasGroup* g = gameObject().getComponent<CanvasGroup>();
        if (!g) g = gameObject().addComponent<CanvasGroup>();
        g->setAlpha(a);
    }
}

void Animator::readTemplate(const nlohmann::json& j, InstantiateContext&) {
    if (auto clips = j.find("clips"); clips != j.end() && clips->is_object()) {
        for (auto& [name, cj] : clips->items()) {
            Clip clip;
            clip.length = jsonFloat(cj, "length", 1);
            clip.loop = jsonBool(cj, "loop", false);
            if (auto keys = cj.find("keys"); keys != cj.end() && keys->is_array()) {
                for (const auto& kj : *keys) {
                    Key k;
                    k.t = jsonFloat(kj, "t", 0);
                    k.pos = vec2Key(kj, "pos");
                    k.scale = vec2Key(kj, "scale");
                    k.rotation = floatKey(kj, "rotation");
                    k.alpha = floatKey(kj, "alpha");
                    clip.keys.push_back(k);
                }
            }
            // Goes through addClip() so that keys may stand in the template in any order.
            addClip(name, std::move(clip));
        }
    }
    defaultClip_ = jsonString(j, "defaultClip");
    speed_ = jsonFloat(j, "speed", 1);
    scaled_ = jsonBool(j, "scaledTime", false);
}

// ---- SkeletonAnimation --------------------------------------------------------------------------

bool SkeletonAnimation::setAnimation(const std::string& name, bool loop) {
    // An unknown name leaves the current animation running. A known one starts from the beginning,
    // even if it is already current.
    auto it = clips_.find(name);
    if (it == clips_.end()) return false;
    current_ = name;
    loop_ = loop;
    time_ = 0;
    completed_ = false;
    return true;
}

bool SkeletonAnimation::play(const std::string& name) {
    auto it = clips_.find(name);
    return it != clips_.end() && setAnimation(name, it->second.loop);
}

// Returns an index into frames_, or -1 when there are none. With no current clip, or one that
// lists no frames, all of frames_ is used in order.
int SkeletonAnimation::currentFrame() const {
    if (frames_.empty()) return -1;
    auto it = clips_.find(current_);
    const Clip* clip = it == clips_.end() ? nullptr : &it->second;
    const int n = clip && !clip->frames.empty() ? static_cast<int>(clip->frames.size())
                                                : static_cast<int>(frames_.size());
    const float fps = clip ? clip->fps : 8.0f;
    // A reversed clip holds frame 0; so does a rate from a template that no int can count.
    double t = std::floor(time_ * fps);
    if (!(t > 0) || !std::isfinite(t)) t = 0;
    // With 4 frames and t = 5, a loop wraps to 1 while a single run holds the last index, 3.
    const int i = static_cast<int>(loop_ ? std::fmod(t, n) : std::min(t, n - 1.0));
    const int frame = clip && !clip->frames.empty() ? clip->frames[static_cast<size_t>(i)] : i;
    // Clip entries come from the template and may point outside frames_, so the result is clamped
    // to a real picture.
    return std::clamp(frame, 0, static_cast<int>(frames_.size()) - 1);
}

void SkeletonAnimation::update() {
    if (paused_) return;
    time_ += frameTime(*this, scaled_) * speed_;
    auto it = clips_.find(current_);
    if (it == clips_.end() || loop_ || completed_) return;
    const Clip& c = it->second;
    const size_t n = c.frames.empty() ? frames_.size() : c.frames.size();
    // Completes once the last frame has had its full time: 4 frames at 8 fps end at 0.5 s.
    if (c.fps > 0 && time_ * c.fps >= static_cast<float>(n)) {
        // Set before the listeners run, so that a setAnimation() from one of them can clear it for
        // the next clip. The name is copied because that call also changes current_.
        completed_ = true;
        const std::string name = current_;
        onComplete_.invoke(name);
    }
}

void SkeletonAnimation::draw(DrawContext& ctx) {
    const int f = currentFrame();
    if (f < 0) return;
    // Pictures are looked up the first time their frame is drawn and the pointers kept; a change
    // in the number of frames empties the cache.
    if (pictures_.size() != frames_.size()) pictures_.assign(frames_.size(), nullptr);
    const render::Image*& img = pictures_[static_cast<size_t>(f)];
    if (!img) img = ctx.textures.image(frames_[static_cast<size_t>(f)]);
    Rect r = rectTransform().rect();
    // The absolute sine makes repeated hops, one every 2/3 s of animation time. bob_ is a share of
    // the height: 0.1 on a 200 high rect moves it by up to 20.
    if (bob_ > 0) r.y -= std::fabs(std::sin(time_ * kPi * 1.5f)) * bob_ * r.h;
    render::Quad q = worldQuad(transform(), r);
    // Mirrors by swapping texture coordinates, so the quad's corners stay where they are.
    if (flip_) std::swap(q.u0, q.u1);
    if (flipY_) std::swap(q.v0, q.v1);
    q.image = img->id;
    q.tint = toRgba(drawColor(ctx.alpha));
    ctx.list.addQuad(q);
}

void SkeletonAnimation::readTemplate(const nlohmann::json& j, InstantiateContext&) {
    // Entries that are not strings are skipped and take no index, so in ["a", 5, "b"] the picture
    // "b" is frame 1.
    if (auto fr = j.find("frames"); fr != j.end() && fr->is_array())
        for (const auto& f : *fr)
            if (f.is_string()) frames_.push_back(f.get<std::string>());
    if (auto clips = j.find("clips"); clips != j.end() && clips->is_object()) {
        for (auto& [name, cj] : clips->items()) {
            Clip c;
            c.fps = jsonFloat(cj, "fps", c.fps);
            c.loop = jsonBool(cj, "loop", true);
            if (auto fr = cj.find("frames"); fr != cj.end() && fr->is_array())
                for (const auto& f : *fr)
                    if (f.is_number()) {
                        // A double beyond int's range does not convert: refused like any
                        // other out-of-range number.
                        const double v = f.get<double>();
                        if (!(v >= std::numeric_limits<int>::min() &&
                              v <= std::numeric_limits<int>::max()))
                            throw TemplateError("\"frames\" is out of range in clip \"" + name +
                                                "\"");
                        // Fractions are cut off, so 2.9 becomes frame 2.
                        c.frames.push_back(static_cast<int>(v));
                    }
            clips_[name] = std::move(c);
        }
    }
    // Guarantees at least one clip, because the fallbacks below read clips_.begin().
    if (clips_.empty()) clips_["idle"] = Clip{};
    const std::string anim = jsonString(j, "animation", clips_.begin()->first);
    // A name that matches no clip falls back to the first one, played as a loop whatever its own
    // flag says.
    auto it = clips_.find(anim);
    setAnimation(it != clips_.end() ? anim : clips_.begin()->first,
                 it != clips_.end() ? it->second.loop : true);
    speed_ = jsonFloat(j, "speed", 1);
    flip_ = jsonBool(j, "flip", false);
    flipY_ = jsonBool(j, "flipY", false);
    scaled_ = jsonBool(j, "scaledTime", false);
    bob_ = jsonFloat(j, "bob", 0);
    setRaycastTarget(jsonBool(j, "raycastTarget", false));
}

}  // namespace engine::ui
