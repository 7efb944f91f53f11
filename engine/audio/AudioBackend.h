// Where voices sound. The null backend plays nothing (tests, headless runs); the mixer backend
// plays through SDL2_mixer. AudioSystem holds the current backend and every AudioSource.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"

struct Mix_Chunk;

namespace engine::audio {

class AudioSource;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts a voice for the source's clip, loop, volume, pitch and priority; -1 when it cannot.
    virtual int start(const AudioSource& source) = 0;
    // Silences the voice now.
    virtual void stop(int voice) = 0;
    // Forgets the voice but lets what is already queued finish (the clip's time ran out).
    virtual void release(int voice) { stop(voice); }
    virtual void setVolume(int voice, float volume) = 0;
    virtual const char* name() const = 0;
};

class NullAudioBackend final : public AudioBackend {
public:
    int start(const AudioSource& source) override;
    void stop(int voice) override;
    void setVolume(int, float) override {}
    const char* name() const override { return "null"; }

    int activeVoices() const { return static_cast<int>(active_.size()); }
    int started() const { return started_; }

private:
    std::vector<int> active_;
    int next_ = 0;
    int started_ = 0;
};

// Where SDL could play sound: the driver SDL_AUDIODRIVER names, a sound server's socket
// (PulseAudio, PipeWire) or an ALSA playback device. Without any, SDL's probing only makes the
// sound library print its errors, so the mixer says once that the game plays silent instead.
struct SoundPlaces {
    std::function<const char*(const char*)> env = [](const char* name) {
        return std::getenv(name);
    };
    std::filesystem::path devices = "/dev/snd";
    std::filesystem::path runtimeFallback;  // /run/user/UID when XDG_RUNTIME_DIR is unset
};
bool soundOutputPresent(const SoundPlaces& where = {});

class MixerAudioBackend final : public AudioBackend {
public:
    // Opens the audio device; ok() is false (and the reason logged once) when there is none.
    explicit MixerAudioBackend(int channels = 16);
    ~MixerAudioBackend() override;
    bool ok() const { return open_; }

    int start(const AudioSource& source) override;
    void stop(int voice) override;
    void release(int voice) override;
    void setVolume(int voice, float volume) override;
    const char* name() const override { return "mixer"; }

    int channels() const { return static_cast<int>(owners_.size()); }
    // The mixer channel still sounds for this voice.
    bool channelPlaying(int voice) const;

private:
    struct Decoded;
    struct Owner {
        bool used = false;
        int priority = 256;
        int generation = 0;  // voices are (generation << 8 | channel); a stale one matches none
    };
    int channelOf(int voice) const;
    Mix_Chunk* chunk(const AudioClip& clip, float pitch);

    bool open_ = false;
    std::vector<Owner> owners_;                                       // by mixer channel
    std::unordered_map<uint64_t, std::unique_ptr<Decoded>> decoded_;  // by clip serial
};

// The process's audio: the backend in use and the live sources.
class AudioSystem {
public:
    static AudioSystem& instance();

    // nullptr returns to the built-in null backend. Voices on the old backend are stopped; the
    // sources keep their playing state and get voices on the new one at their next play().
    void setBackend(AudioBackend* backend);
    AudioBackend& backend() { return backend_ ? *backend_ : null_; }
    NullAudioBackend& nullBackend() { return null_; }

    // Advances every source by the frame time (unscaled seconds).
    void update(double dt);

    size_t sourceCount() const { return sources_.size(); }

private:
    friend class AudioSource;
    void add(AudioSource* s) { sources_.push_back(s); }
    void remove(AudioSource* s);

    NullAudioBackend null_;
    AudioBackend* backend_ = nullptr;
    std::vector<AudioSource*> sources_;
};

}  // namespace engine::audio
