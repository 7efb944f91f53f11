/*
 * Keeps the playing state and clock of one sound and drives its backend voice from them. play()
 * asks the current backend for a voice, update() moves fade and position on, and the clip's end, a
 * finished fade-out or stop() gives the voice back. The state does not depend on getting a voice,
 * so a sound with voice -1 still runs its full time.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioBackend.h"

namespace engine::audio {

AudioSource::AudioSource() {
    AudioSystem::instance().add(this);
}

AudioSource::~AudioSource() {
    stop();
    AudioSystem::instance().remove(this);
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again does not interrupt it.
    if (clip == clip_) return;
    stop();
    clip_ = std::move(clip);
}

void AudioSource::setLoop(bool loop) {
    loop_ = loop;
}

void AudioSource::setVolume(float volume) {
    fadeRate_ = 0.0f;
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    pushVolume();
}

void AudioSource::pushVolume() {
    if (voice_ >= 0) AudioSystem::instance().backend().setVolume(voice_, volume_);
}

void AudioSource::setPitch(float pitch) {
    pitch_ = pitch > 0.0f ? std::clamp(pitch, 0.05f, 3.0f) : 1.0f;
}

void AudioSource::setPriority(int priority) {
    priority_ = std::clamp(priority, 0, 256);
}

void AudioSource::play() {
    if (!clip_) return;
    AudioBackend& b = AudioSystem::instance().backend();
    if (voice_ >= 0) b.stop(voice_);
    playing_ = true;
    position_ = 0.0;
    voice_ = b.start(*this);
}

void AudioSource::stop() {
    if (voice_ >= 0) AudioSystem::instance().backend().stop(voice_);
    voice_ = -1;
    playing_ = false;
    position_ = 0.0;
    fadeRate_ = 0.0f;
}

void AudioSource::fadeTo(float target, float seconds, bool stopAtEnd) {
    target = std::clamp(target, 0.0f, 1.0f);
    if (seconds <= 0.0f) {
        setVolume(target);
        if (stopAtEnd) stop();
        return;
    }
    fadeTarget_ = target;
    fadeStops_ = stopAtEnd;
    // From 1.0 down to 0 over 2 seconds the rate is -0.5.
    fadeRate_ = (target - volume_) / seconds;
    // A rate of 0 means no fade, so a target equal to the current volume gets a tiny rate and is
    // reached in the next update().
    if (fadeRate_ == 0.0f) fadeRate_ = target >= volume_ ? 1e-6f : -1e-6f;
}

void AudioSource::update(double dt) {
    if (dt <= 0.0) return;
    if (fadeRate_ != 0.0f) {
        const float v = volume_ + fadeRate_ * static_cast<float>(dt);
        const bool done = fadeRate_ > 0 ? v >= fadeTarget_ : v <= fadeTarget_;
        volume_ = done ? fadeTarget_ : v;
        pushVolume();
        if (done) {
            fadeRate_ = 0.0f;
            if (fadeStops_) {
                stop();
                return;
            }
        }
    }
    if (!playing_ || !clip_) return;
    position_ += dt * pitch_;
    const double length = clip_->lengthSeconds();
    if (position_ < length) return;
    // A 2 second loop at position 4.5 goes on at 0.5. A looped clip of zero length ends below
    // instead, as there is nothing to wrap around.
    if (loop_ && length > 0.0) {
        position_ = std::fmod(position_, length);
        return;
    }
    // The clip's time is up; the backend may still have its last few milliseconds queued.
    if (voice_ >= 0) AudioSystem::instance().backend().release(voice_);
    voice_ = -1;
    playing_ = false;
    position_ = 0.0;
}

}  // namespace engine::audio
