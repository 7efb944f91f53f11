// A voice that plays one clip: loop, volume, pitch, priority, play / stop / isPlaying and the
// play position. Playing state is kept here, timed from the clip's length by AudioSystem::update,
// so "is it still playing" answers the same with the mixer and with the null backend.
//
// Fades are driven by the caller's frame time: fadeTo() sets a target reached over some seconds
// of update(); setVolume() ends a running fade.
//
// Pitch speeds the clip up or down (a pitch of 2 plays it in half the time). The mixer has no
// pitch control, so it plays a copy resampled at the nearest 1/20 step.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"

namespace engine::audio {

class AudioSource {
public:
    AudioSource();
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    void setClip(std::shared_ptr<AudioClip> clip);  // stops what was playing
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }

    void setLoop(bool loop);
    bool loop() const { return loop_; }
    void setVolume(float volume);  // 0..1
    float volume() const { return volume_; }
    void setPitch(float pitch);  // 0.05..3 (0 or less: 1)
    float pitch() const { return pitch_; }
    // 0 is the most important, 256 the least; when the mixer runs out of channels a sound takes
    // the channel of a less (or equally) important one.
    void setPriority(int priority);
    int priority() const { return priority_; }

    // Starts the clip from the beginning (again, when it plays already). No clip: nothing.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    // Seconds into the clip.
    double time() const { return position_; }

    // Moves the volume to `target` over `seconds` of update(); stopAtEnd stops the source when
    // it gets there (a fade-out).
    void fadeTo(float target, float seconds, bool stopAtEnd = false);
    bool fading() const { return fadeRate_ != 0.0f; }

    // Advances position and fade; called for every source by AudioSystem::update.
    void update(double dt);

    // The backend's voice, -1 when none (not playing, or no channel was free).
    int voice() const { return voice_; }

private:
    friend class AudioSystem;
    void pushVolume();

    std::shared_ptr<AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    int priority_ = 128;
    bool playing_ = false;
    double position_ = 0.0;
    float fadeTarget_ = 0.0f;
    float fadeRate_ = 0.0f;  // volume per second, signed
    bool fadeStops_ = false;
    int voice_ = -1;
};

}  // namespace engine::audio
