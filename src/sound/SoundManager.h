// The music and the sound effects of the game: one music channel with fades, five effect
// channels, and music that can step aside for an effect and come back after it.
//
// One live manager, kept across scene changes; it is made from the "Prefabs/UI/SoundManager"
// template, whose clip list names every sound the game plays. The player's music and effect
// switches are read through SoundManager::flags (GameManager's enableMusic / enableSF). While it
// lives it is the handler of the templates' sound players (engine::ui::SoundPlayer).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "engine/ui/SoundPlayer.h"
#include "engine/ui/Template.h"

enum class FXSettings { FX_Normal = 0, FX_StopBGM = 1, FX_StopBGMAuto = 2 };
enum class FadeMode { None = 0, FadeIn = 1, FadeOut = 2 };

struct MyAudioClip {
    std::shared_ptr<engine::audio::AudioClip> _clip;
    std::string _name;
    float _volume = 1.0f;
};

class SoundManager : public engine::Behaviour,
                     public engine::ui::ITemplateReadable,
                     public engine::LiveBehaviour<SoundManager, engine::LiveWins::First> {
public:
    static constexpr int m_sfxChannelsNumber = 5;
    static constexpr int kMusicPriority = 100;
    static constexpr int kEffectPriority = 128;

    // Where the player's switches are read; GameManager points these at its flags.
    struct Flags {
        std::function<bool()> enableMusic;
        std::function<bool()> enableSF;
    };
    static Flags& flags();

    static inline SoundManager* const& Active = live_;

    // Set before wake-up (the template does this); names come from the clips.
    std::vector<MyAudioClip> m_myac;

    // Template key "clips": [{"clip": "sounds/click.wav", "volume": 0.9}, ...].
    void readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext& ctx) override;

    void PlayBGM(const std::string& clipName, bool isLoop = true, float fadeOutTime = 0.5f,
                 float fadeInTime = 0.5f);
    void PlayBGMWithFade(const MyAudioClip* ac, bool isLoop, float fadeInTime, float fadeOutTime);
    void EnableBGM(bool enable);
    void StopBGM();
    void StopAll(bool includeBGM);
    void PlaySoundEffect(const std::string& name, FXSettings settings, bool loop = false);
    void PlaySoundEffect(const std::vector<std::string>& names, FXSettings settings,
                         bool loop = false);
    // Returns the channel the effect plays on, or -1.
    int PlaySoundEffect(const std::string& soundName, bool loop = false, bool speed = false);

    // A template's sound player asked for a clip: an effect at the player's volume.
    void playFromTemplate(const engine::ui::SoundPlayer::Request& r);

    const MyAudioClip* clip(const std::string& name) const;
    engine::audio::AudioSource& bgmSource() { return *m_bgmSource; }
    engine::audio::AudioSource& sfxChannel(int i) { return *m_sfxChannel[i]; }
    FadeMode fadeMode() const { return m_fadeMode; }
    const MyAudioClip* nextAudioClip() const { return m_nextAudioClip; }
    bool nextLoop() const { return m_nextLoop; }

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    static bool musicOn();
    static bool effectsOn();
    void startOnChannel(const MyAudioClip& ac, bool loop);

    std::unordered_map<std::string, MyAudioClip*> m_myacDic;
    std::unique_ptr<engine::audio::AudioSource> m_bgmSource;
    std::array<std::unique_ptr<engine::audio::AudioSource>, m_sfxChannelsNumber> m_sfxChannel;
    std::array<float, m_sfxChannelsNumber> m_sfxUseTime{};
    float m_curVolume = 0;
    bool m_nextLoop = true;
    const MyAudioClip* m_nextAudioClip = nullptr;
    std::vector<int> m_checkIndex;
    FadeMode m_fadeMode = FadeMode::None;
    float m_fadeOutTime = 0, m_fadeOutTimer = 0, m_fadeInTime = 0, m_fadeInTimer = 0;
    bool duplicate_ = false;
};
