/*
 * Plays music on one channel and effects on a small pool, for callers in code and for the sound
 * players of templates. The template's clip list is read first, then wake-up builds the channels
 * and a name lookup, which the play calls rely on. PlayBGM records the wanted clip and loop flag
 * before asking for a fade; the per-frame update moves the fade along and starts that recorded
 * clip once a fade-out ends. The same record lets music come back after a switch-off or an
 * interrupting effect.
 */
#include "src/sound/SoundManager.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/SoundPlayer.h"

SoundManager::Flags& SoundManager::flags() {
    static Flags f;
    return f;
}

// An unset reader counts as on, so sound plays before the flags are connected.
bool SoundManager::musicOn() {
    auto& f = flags().enableMusic;
    return !f || f();
}

bool SoundManager::effectsOn() {
    auto& f = flags().enableSF;
    return !f || f();
}

void SoundManager::readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext& ctx) {
    auto it = props.find("clips");
    if (it == props.end() || !it->is_array()) return;
    m_myac.clear();
    for (const auto& entry : *it) {
        // An entry that is not an object gets an empty path, so it is logged and skipped below,
        // before the volume lookup that would throw on it.
        const std::string path = entry.is_object() ? entry.value("clip", "") : "";
        auto clip = path.empty() ? nullptr : engine::audio::AudioClip::load(path);
        if (!clip) {
            engine::Log::errorf("{}: sound clip '{}' missing", ctx.templatePath(), path);
            continue;
        }
        m_myac.push_back({std::move(clip), "", entry.value("volume", 1.0f)});
    }
}

void SoundManager::awake() {
    if (!isLive()) {
        // A second manager leaves before it makes channels; update checks this flag because it
        // would otherwise use null sources.
        duplicate_ = true;
        engine::destroy(&gameObject());
        return;
    }
    engine::dontDestroyOnLoad(&gameObject());
    for (int i = 0; i < m_sfxChannelsNumber; ++i) {
        m_sfxChannel[i] = std::make_unique<engine::audio::AudioSource>();
        m_sfxChannel[i]->setLoop(false);
        m_sfxChannel[i]->setPriority(kEffectPriority);
        m_sfxUseTime[i] = 0;
    }
    if (!m_bgmSource) {
        m_bgmSource = std::make_unique<engine::audio::AudioSource>();
        m_bgmSource->setLoop(false);
        m_bgmSource->setPriority(kMusicPriority);
    }
    m_myacDic.clear();
    for (auto& ac : m_myac) {
        if (ac._clip) ac._name = ac._clip->name();
        // The lookup points into m_myac, so that vector must not grow or be reassigned afterwards.
        // If two clips share a name, the later one wins.
        m_myacDic[ac._name] = &ac;
    }
    // Sound players of the templates play through this manager from now on.
    engine::ui::SoundPlayer::setHandler(
        [this](const engine::ui::SoundPlayer::Request& r) { playFromTemplate(r); });
}

void SoundManager::onDestroy() {
    // Only the live manager installed the handler; a duplicate being destroyed must not remove it.
    if (!isLive()) return;
    engine::ui::SoundPlayer::setHandler(nullptr);
}

void SoundManager::playFromTemplate(const engine::ui::SoundPlayer::Request& r) {
    const int ch = PlaySoundEffect(r.clip, r.loop, false);
    if (ch < 0) return;
    // The player's own volume scales the clip's, as the template author set it.
    const MyAudioClip* ac = clip(r.clip);
    m_sfxChannel[ch]->setVolume((ac ? ac->_volume : 1.0f) * r.volume);
}

const MyAudioClip* SoundManager::clip(const std::string& name) const {
    auto it = m_myacDic.find(name);
    return it == m_myacDic.end() ? nullptr : it->second;
}

void SoundManager::PlayBGM(const std::string& clipName, bool isLoop, float fadeOutTime,
                           float fadeInTime) {
    // Asking again for the recorded clip does not restart it. If the channel is still fading out
    // the previous clip, the pending start simply uses the new loop flag; if the channel is
    // silent, the clip starts with a short fade-in.
    if (m_nextAudioClip && m_nextAudioClip->_name == clipName) {
        m_nextLoop = isLoop;
        if (m_bgmSource->isPlaying()) return;
        PlayBGMWithFade(m_nextAudioClip, m_nextLoop, 0.1f, 0.0f);
        return;
    }
    const MyAudioClip* ac = clip(clipName);
    if (!ac) {
        engine::Log::error("PlayBGM name is not found : " + clipName);
        return;
    }
    m_nextLoop = isLoop;
    // Recorded even when music is switched off, so that EnableBGM can start it later.
    m_nextAudioClip = ac;
    // The two fade times trade places here: PlayBGM takes fade-out first, PlayBGMWithFade takes
    // fade-in first.
    PlayBGMWithFade(ac, isLoop, fadeInTime, fadeOutTime);
}

// Reads m_fadeInTime, which PlayBGMWithFade must have set; update also comes through here when a
// fade-out ends, so the fade-in length chosen then still applies.
void SoundManager::startOnChannel(const MyAudioClip& ac, bool loop) {
    m_bgmSource->setClip(ac._clip);
    m_bgmSource->setLoop(loop);
    if (m_fadeInTime > 0) {
        m_bgmSource->setVolume(0);
        m_bgmSource->play();
        m_fadeMode = FadeMode::FadeIn;
    } else {
        m_bgmSource->setVolume(ac._volume);
        m_bgmSource->play();
        m_fadeMode = FadeMode::None;
    }
}

void SoundManager::PlayBGMWithFade(const MyAudioClip* ac, bool isLoop, float fadeInTime,
                                   float fadeOutTime) {
    if (!musicOn()) return;
    m_fadeInTime = fadeInTime;
    m_fadeOutTime = fadeOutTime;
    m_fadeInTimer = 0;
    m_fadeOutTimer = 0;
    if (m_bgmSource->isPlaying() && fadeOutTime > 0) {
        // The next clip starts when the fade-out ends.
        m_curVolume = m_bgmSource->volume();
        // The ac argument is not kept across the fade-out: update starts m_nextAudioClip, or stops
        // the channel when that is null.
        m_fadeMode = FadeMode::FadeOut;
        return;
    }
    if (!ac) {
        m_bgmSource->stop();
        m_fadeMode = FadeMode::None;
        return;
    }
    startOnChannel(*ac, isLoop);
}

void SoundManager::EnableBGM(bool enable) {
    if (!enable) {
        StopBGM();
        return;
    }
    // PlayBGMWithFade checks the music switch again, so the flag has to be on before this call for
    // anything to be heard.
    if (!m_bgmSource->isPlaying()) PlayBGMWithFade(m_nextAudioClip, m_nextLoop, 0.1f, 0.0f);
}

// Clearing the fade mode keeps a running fade-out from starting the next clip later. The recorded
// clip stays, ready to be resumed.
void SoundManager::StopBGM() {
    m_fadeMode = FadeMode::None;
    if (m_bgmSource->isPlaying()) m_bgmSource->stop();
}

void SoundManager::StopAll(bool includeBGM) {
    if (includeBGM) m_bgmSource->stop();
    for (auto& ch : m_sfxChannel) ch->stop();
    m_fadeMode = FadeMode::None;
}

void SoundManager::update() {
    if (duplicate_) return;  // on its way out; it never made its channels
    const auto& time = engine::Engine::instance().time();
    if (m_fadeMode == FadeMode::FadeIn) {
        m_fadeInTimer += time.deltaTime();
        const float full = m_nextAudioClip ? m_nextAudioClip->_volume : 1.0f;
        if (m_fadeInTimer >= m_fadeInTime) {
            m_fadeInTimer = 0;
            m_fadeMode = FadeMode::None;
            m_bgmSource->setVolume(full);
        } else {
            // Linear rise to the clip's volume: 0.25 s into a 0.5 s fade towards 0.8 gives 0.4.
            m_bgmSource->setVolume(m_fadeInTimer / m_fadeInTime * full);
        }
    } else if (m_fadeMode == FadeMode::FadeOut) {
        // Unscaled time lets the fade-out finish even when the time scale is 0.
        m_fadeOutTimer += time.unscaledDeltaTime();
        if (m_fadeOutTimer >= m_fadeOutTime) {
            m_fadeOutTimer = 0;
            if (m_nextAudioClip) {
                startOnChannel(*m_nextAudioClip, m_nextLoop);
            } else {
                m_bgmSource->stop();
                m_fadeMode = FadeMode::None;
            }
        } else {
            // Falls from the volume held when the fade-out began, which may itself be partway
            // through a fade-in: from 0.8, 0.2 s into 0.5 s gives 0.48.
            m_bgmSource->setVolume(m_curVolume * (1.0f - m_fadeOutTimer / m_fadeOutTime));
        }
    }
    if (!m_checkIndex.empty()) {
        // Music returns only when every recorded channel is quiet, so with several effects the
        // longest one decides.
        for (int i : m_checkIndex)
            if (m_sfxChannel[i]->isPlaying()) return;
        if (!m_bgmSource->isPlaying()) PlayBGMWithFade(m_nextAudioClip, m_nextLoop, 0.1f, 0.0f);
        m_checkIndex.clear();
    }
}

void SoundManager::PlaySoundEffect(const std::string& name, FXSettings settings, bool loop) {
    if (name.empty()) return;
    if (settings == FXSettings::FX_StopBGM || settings == FXSettings::FX_StopBGMAuto) {
        // With effects switched off nothing would replace the music, so it is left playing.
        if (effectsOn()) StopBGM();
        const int ch = PlaySoundEffect(name, loop, false);
        // Only the Auto setting records the channel for update to watch; FX_StopBGM leaves the
        // music stopped until another call starts it.
        if (settings == FXSettings::FX_StopBGMAuto && ch >= 0 && ch < m_sfxChannelsNumber)
            m_checkIndex.push_back(ch);
        return;
    }
    PlaySoundEffect(name, loop, false);
}

void SoundManager::PlaySoundEffect(const std::vector<std::string>& names, FXSettings settings,
                                   bool loop) {
    if (names.empty()) return;
    // All or nothing: six names for five channels play none of them.
    if (names.size() > static_cast<size_t>(m_sfxChannelsNumber)) {
        engine::Log::error("同时播放的音效超过了最大值 : " + std::to_string(m_sfxChannelsNumber));
        return;
    }
    for (const auto& n : names) PlaySoundEffect(n, settings, loop);
}

int SoundManager::PlaySoundEffect(const std::string& soundName, bool loop, bool speed) {
    if (!effectsOn()) return -1;
    const auto& time = engine::Engine::instance().time();
    const float pitch = speed ? time.timeScale() : 1.0f;
    for (int i = 0; i < m_sfxChannelsNumber; ++i) {
        auto& ch = *m_sfxChannel[i];
        // An idle channel that already holds the clip is preferred, which avoids setting the clip
        // again.
        if (ch.clip() && ch.clip()->name() == soundName && !ch.isPlaying()) {
            ch.setPitch(pitch);
            ch.play();
            m_sfxUseTime[i] = time.time();
            return i;
        }
    }
    const MyAudioClip* ac = clip(soundName);
    if (!ac) {
        engine::Log::error("PlaySoundEffect name is not found : " + soundName);
        return -1;
    }
    int pick = -1;
    for (int i = 0; i < m_sfxChannelsNumber && pick < 0; ++i)
        if (!m_sfxChannel[i]->isPlaying()) pick = i;
    if (pick < 0) {
        pick = 0;
        // With all channels busy, the one started longest ago is taken; the strict comparison
        // gives ties to the lower index. Start times 4, 2, 7, 2, 9 pick channel 1.
        for (int i = 1; i < m_sfxChannelsNumber; ++i)
            if (m_sfxUseTime[i] < m_sfxUseTime[pick]) pick = i;
        m_sfxChannel[pick]->stop();
    }
    auto& ch = *m_sfxChannel[pick];
    ch.setPitch(pitch);
    ch.setClip(ac->_clip);
    ch.setLoop(loop);
    ch.setVolume(ac->_volume);
    ch.play();
    m_sfxUseTime[pick] = time.time();
    return pick;
}
