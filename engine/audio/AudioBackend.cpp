/*
 * Plays sounds through SDL_mixer, with a null backend that only hands out voice numbers. The mixer
 * backend decodes a clip on first use, keeps resampled copies by pitch, takes a channel and
 * returns a voice number. Later calls turn that number back into a channel and do nothing once the
 * channel belongs to another sound. If no device opens, the backend stays closed and start returns
 * -1. AudioSystem holds the current backend and the sources it updates.
 */
#include "engine/audio/AudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"

namespace engine::audio {

// ---- Null ---------------------------------------------------------------------------------------

int NullAudioBackend::start(const AudioSource&) {
    ++started_;
    active_.push_back(next_);
    return next_++;
}

void NullAudioBackend::stop(int voice) {
    active_.erase(std::remove(active_.begin(), active_.end(), voice), active_.end());
}

// ---- Mixer --------------------------------------------------------------------------------------

namespace {
constexpr int kPitchSteps = 20;  // resampled copies at multiples of 1/20
// The low 8 bits of a voice number carry the channel, which fits the limit of 255 channels set in
// the constructor.
constexpr int kChannelBits = 8;
}  // namespace

struct MixerAudioBackend::Decoded {
    Mix_Chunk* base = nullptr;
    // The samples are kept beside their chunk because Mix_QuickLoad_RAW only points at them. The
    // destructor body frees the chunks before the vectors go.
    std::map<int, std::pair<std::vector<int16_t>, Mix_Chunk*>> pitched;
    ~Decoded() {
        for (auto& [step, copy] : pitched) Mix_FreeChunk(copy.second);
        if (base) Mix_FreeChunk(base);
    }
};

bool soundOutputPresent(const SoundPlaces& where) {
    namespace fs = std::filesystem;
    // A variable set to an empty string counts as unset.
    auto set = [&](const char* name) {
        const char* v = where.env ? where.env(name) : nullptr;
        return v && *v;
    };
    if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER")) return true;
    // With an error code, a missing folder means no device found there instead of an exception.
    std::error_code ec;
    fs::path runtime = where.runtimeFallback;
    if (set("XDG_RUNTIME_DIR")) runtime = where.env("XDG_RUNTIME_DIR");
    if (runtime.empty()) runtime = fs::path("/run/user") / std::to_string(::getuid());
    for (const char* socket : {"pulse/native", "pipewire-0"})
        if (fs::exists(runtime / socket, ec)) return true;
    // ALSA playback devices are named pcmC<card>D<device>p.
    for (const auto& e : fs::directory_iterator(where.devices, ec)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("pcm") && name.ends_with("p")) return true;
    }
    return false;
}

MixerAudioBackend::MixerAudioBackend(int channels) {
    if (!soundOutputPresent()) {
        Log::info("audio: no sound device; the game plays silent");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warningf("audio: no audio device ({}); the game plays silent", SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::warningf("audio: cannot open the mixer ({}); the game plays silent", Mix_GetError());
        // Undoes the subsystem start here, because the destructor skips all clean-up while open_
        // is false.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
    // Sized by the number of channels the mixer really allocated, which may differ from the
    // request.
    owners_.resize(static_cast<size_t>(Mix_AllocateChannels(std::clamp(channels, 1, 255))));
}

MixerAudioBackend::~MixerAudioBackend() {
    if (!open_) return;
    // Detached first, because setBackend stops the remaining voices through this object and needs
    // the mixer still open.
    if (&AudioSystem::instance().backend() == this) AudioSystem::instance().setBackend(nullptr);
    Mix_HaltChannel(-1);
    // Chunks are freed after all channels are halted and before the mixer closes; left to the
    // member's own destructor, they would be freed too late.
    decoded_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudioBackend::chunk(const AudioClip& clip, float pitch) {
    if (clip.bytes().empty()) return nullptr;
    auto& slot = decoded_[clip.serial()];
    // A clip that fails to decode keeps its slot with a null base, so the error is logged once and
    // later starts give up quickly.
    if (!slot) {
        slot = std::make_unique<Decoded>();
        SDL_RWops* rw =
            SDL_RWFromConstMem(clip.bytes().data(), static_cast<int>(clip.bytes().size()));
        slot->base = Mix_LoadWAV_RW(rw, 1);
        if (!slot->base)
            Log::errorf("audio: cannot decode \"{}\": {}", clip.name(), Mix_GetError());
    }
    if (!slot->base) return nullptr;
    // Rounds pitch to a step so that near-equal pitches share one copy: 1.27 gives 25.4, so step
    // 25, played at 1.25. The clamp keeps pitch between 0.05 and 3.
    const int step =
        std::clamp(static_cast<int>(std::lround(pitch * kPitchSteps)), 1, 3 * kPitchSteps);
    if (step == kPitchSteps) return slot->base;
    if (auto it = slot->pitched.find(step); it != slot->pitched.end()) return it->second.second;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    // The loop below reads 16-bit samples, so with another output format the sound plays at its
    // normal pitch.
    if (format != AUDIO_S16SYS || channels <= 0) return slot->base;
    // Linear resampling: plays faster and higher (or slower and lower), as pitch does.
    const auto* in = reinterpret_cast<const int16_t*>(slot->base->abuf);
    // alen counts bytes and a frame is one 2-byte sample per channel, so 4000 bytes of stereo are
    // 1000 frames. At pitch 2 they shrink to 500.
    const size_t frames = slot->base->alen / (2u * channels);
    const double ratio = static_cast<double>(step) / kPitchSteps;
    const size_t outFrames = std::max<size_t>(1, static_cast<size_t>(frames / ratio));
    std::vector<int16_t> out(outFrames * channels);
    for (size_t i = 0; i < outFrames; ++i) {
        const double src = i * ratio;
        // With ratio 1.5, output frame 3 falls at 4.5 and mixes frames 4 and 5 half and half. Both
        // indexes are held at the last frame.
        const size_t a = std::min(static_cast<size_t>(src), frames - 1);
        const size_t b = std::min(a + 1, frames - 1);
        const double t = src - static_cast<double>(a);
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] =
                static_cast<int16_t>(in[a * channels + c] * (1 - t) + in[b * channels + c] * t);
    }
    Mix_Chunk* copy = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(out.data()),
                                        static_cast<Uint32>(out.size() * sizeof(int16_t)));
    auto& entry = slot->pitched[step];
    // Moving the vector keeps its buffer in place, so the pointer inside copy stays valid.
    entry = {std::move(out), copy};
    return copy;
}

int MixerAudioBackend::start(const AudioSource& source) {
    if (!open_ || !source.clip()) return -1;
    Mix_Chunk* c = chunk(*source.clip(), source.pitch());
    if (!c) return -1;
    int ch = Mix_GroupAvailable(-1);
    if (ch < 0) {
        // Full: first a channel only finishing a released tail, else the least important sound
        // that is not more important than this one.
        int victim = -1;
        for (int i = 0; i < channels() && victim < 0; ++i)
            if (!owners_[i].used) victim = i;
        for (int i = 0; i < channels() && victim < 0; ++i) {
            if (owners_[i].priority < source.priority()) continue;
            if (victim < 0 || owners_[i].priority > owners_[victim].priority) victim = i;
        }
        if (victim < 0) return -1;
        Mix_HaltChannel(victim);
        ch = victim;
    }
    // Set before playing, so the sound does not begin at the volume the channel's last user left.
    // A volume of 0.5 becomes 64 of 128.
    Mix_Volume(ch, static_cast<int>(std::lround(source.volume() * MIX_MAX_VOLUME)));
    if (Mix_PlayChannel(ch, c, source.loop() ? -1 : 0) < 0) return -1;
    Owner& o = owners_[ch];
    o.used = true;
    o.priority = source.priority();
    // The generation is kept to 22 bits, so with 8 channel bits a voice number never goes
    // negative. Generation 3 on channel 5 gives 3 * 256 + 5 = 773.
    o.generation = (o.generation + 1) & 0x3FFFFF;
    return (o.generation << kChannelBits) | ch;
}

// Voice 773 splits into channel 5 and generation 3. Once channel 5 is started again its generation
// is 4, so the old number gives -1 and cannot touch the new sound.
int MixerAudioBackend::channelOf(int voice) const {
    const int ch = voice & ((1 << kChannelBits) - 1);
    if (voice < 0 || ch >= channels()) return -1;
    const Owner& o = owners_[ch];
    return o.used && o.generation == (voice >> kChannelBits) ? ch : -1;
}

void MixerAudioBackend::stop(int voice) {
    const int ch = channelOf(voice);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    owners_[ch].used = false;
}

// The sound plays on to its end, but its number is dead and start may take the channel first when
// all are busy.
void MixerAudioBackend::release(int voice) {
    const int ch = channelOf(voice);
    if (ch >= 0) owners_[ch].used = false;
}

void MixerAudioBackend::setVolume(int voice, float volume) {
    const int ch = channelOf(voice);
    if (ch >= 0) Mix_Volume(ch, static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
}

bool MixerAudioBackend::channelPlaying(int voice) const {
    const int ch = channelOf(voice);
    return ch >= 0 && Mix_Playing(ch) != 0;
}

// ---- System -------------------------------------------------------------------------------------

AudioSystem& AudioSystem::instance() {
    // Never destroyed: sources owned by other statics may stop after main returns.
    static AudioSystem* system = new AudioSystem();
    return *system;
}

void AudioSystem::setBackend(AudioBackend* backend) {
    AudioBackend& old = this->backend();
    // A voice number means something only to the backend that issued it, so each is stopped there
    // and cleared before the switch.
    for (AudioSource* s : sources_) {
        if (s->voice_ >= 0) old.stop(s->voice_);
        s->voice_ = -1;
    }
    backend_ = backend;
}

void AudioSystem::remove(AudioSource* s) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

// The list is walked in place, so a source must not be added or removed during an update.
void AudioSystem::update(double dt) {
    for (AudioSource* s : sources_) s->update(dt);
}

}  // namespace engine::audio
