// Tests src/sound/SoundManager.h: music fades, the five effect channels, music stepping aside,
// the templates' sound players, and that the content's sound manager has every sound they name.
#include "src/sound/SoundManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/time/Clock.h"
#include "engine/ui/SoundPlayer.h"
#include "tests/support/EngineOnClock.h"
#include "tests/support/SilentSounds.h"

using engine::audio::AudioClip;

namespace {

// Drives the sound manager on a manual clock with no audio backend, so fades and clip ends fall on
// exact frames. A test starts sounds through sm_, moves time with frame() or run(), then reads the
// music source and the effect channels. The music_ and effects_ switches are read through
// callbacks, so flipping one in mid-test takes effect without another call. The test at the end
// needs no engine: it compares the sound names in the content's templates with the clip list of
// the content's sound manager.
class SoundManagerTest : public testsupport::EngineOnClock {
protected:
    void SetUp() override {
        EngineOnClock::SetUp();
        engine::audio::AudioSystem::instance().setBackend(nullptr);
        // The callbacks are set before make(), so the manager can already ask for both switches
        // when it wakes.
        SoundManager::flags().enableMusic = [this] { return music_; };
        SoundManager::flags().enableSF = [this] { return effects_; };
        sm_ = make();
    }
    void TearDown() override {
        EngineOnClock::TearDown();
        // The flags outlive the fixture and their callbacks capture it, so they are dropped here.
        // This comes after the base TearDown, which can still run code that asks for them.
        SoundManager::flags() = {};
    }

    // The template's clip list is in place before the manager wakes.
    SoundManager* make() {
        // Each entry gives a clip's name, its length in seconds and its own volume. The tests
        // below depend on these numbers: 0.8 and 0.5 are the levels the music fades reach, and the
        // effect lengths decide which channels are idle after a run().
        return testsupport::makeSoundManager({{AudioClip::silent("bgm_main", 30), "", 0.8f},
                                              {AudioClip::silent("bgm_run", 30), "", 0.5f},
                                              {AudioClip::silent("click", 0.2), "", 1.0f},
                                              {AudioClip::silent("coin", 0.3), "", 0.7f},
                                              {AudioClip::silent("merge", 0.5), "", 1.0f},
                                              {AudioClip::silent("levelup", 1.0), "", 1.0f},
                                              {AudioClip::silent("boxopen", 0.4), "", 1.0f},
                                              {AudioClip::silent("error", 0.3), "", 1.0f}});
    }
    // The engine and the audio system advance by the same real dt, and a time scale acts inside
    // the engine's step. The default of 1/64 s is exact in binary, so sums of frames reach 0.25 or
    // 0.5 without rounding drift.
    void frame(float dt = 1.0f / 64.0f) {
        engine_->step(dt);
        engine::audio::AudioSystem::instance().update(dt);
    }
    void run(float seconds, float dt = 1.0f / 64.0f) {
        // Rounds to the nearest whole frame: 0.25 s gives 16 frames, and 0.98 s gives 62.72, so 63
        // frames or about 0.984 s.
        const int n = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < n; ++i) frame(dt);
    }
    int playingEffects() {
        int n = 0;
        for (int i = 0; i < SoundManager::m_sfxChannelsNumber; ++i)
            n += sm_->sfxChannel(i).isPlaying();
        return n;
    }
    std::string music() { return sm_->bgmSource().clip() ? sm_->bgmSource().clip()->name() : ""; }

    SoundManager* sm_ = nullptr;
    bool music_ = true;
    bool effects_ = true;
};

TEST_F(SoundManagerTest, NamesClipsAfterTheirFilesAndRefusesASecondManager) {
    EXPECT_EQ(SoundManager::Active, sm_);
    ASSERT_NE(sm_->clip("coin"), nullptr);
    EXPECT_FLOAT_EQ(sm_->clip("coin")->_volume, 0.7f);
    EXPECT_EQ(sm_->bgmSource().priority(), SoundManager::kMusicPriority);
    EXPECT_EQ(sm_->sfxChannel(4).priority(), SoundManager::kEffectPriority);

    // A handle is used because the refused manager is gone after the next frame, when a plain
    // pointer would dangle.
    engine::Handle<SoundManager> second(make());
    frame();
    EXPECT_EQ(SoundManager::Active, sm_);
    EXPECT_FALSE(second.alive());
    EXPECT_FALSE(sm_->isDestroyed());
}

TEST_F(SoundManagerTest, FirstMusicFadesInOverScaledTime) {
    // With nothing playing there is nothing to fade out, so the clip starts at once at volume 0
    // and rises.
    sm_->PlayBGM("bgm_main", true, 0.5f, 0.5f);
    EXPECT_EQ(music(), "bgm_main");
    EXPECT_TRUE(sm_->bgmSource().isPlaying());
    EXPECT_TRUE(sm_->bgmSource().loop());
    EXPECT_FLOAT_EQ(sm_->bgmSource().volume(), 0.0f);
    EXPECT_EQ(sm_->fadeMode(), FadeMode::FadeIn);
    run(0.25f);
    // Halfway through the 0.5 s fade the volume is half of the clip's 0.8. One frame moves it by
    // 0.8 / 32 = 0.025, so the tolerance is tighter than a single frame.
    EXPECT_NEAR(sm_->bgmSource().volume(), 0.4f, 0.02f);
    run(0.25f);
    EXPECT_FLOAT_EQ(sm_->bgmSource().volume(), 0.8f);
    EXPECT_EQ(sm_->fadeMode(), FadeMode::None);
}

TEST_F(SoundManagerTest, SameMusicAgainOnlyChangesTheLoopFlag) {
    sm_->PlayBGM("bgm_main", true, 0.0f, 0.0f);
    run(1.0f);
    const double pos = sm_->bgmSource().time();
    // The fade times given here have no effect because this clip is already playing; the call just
    // passes on the new loop flag.
    sm_->PlayBGM("bgm_main", false, 0.5f, 0.5f);
    EXPECT_FALSE(sm_->nextLoop());
    EXPECT_EQ(sm_->fadeMode(), FadeMode::None);
    EXPECT_FLOAT_EQ(sm_->bgmSource().volume(), 0.8f);
    frame();
    EXPECT_GT(sm_->bgmSource().time(), pos);  // not restarted
}

TEST_F(SoundManagerTest, NewMusicFadesOutInRealTimeThenFadesIn) {
    sm_->PlayBGM("bgm_main", true, 0.0f, 0.0f);
    frame();
    // Half game speed: the fade-out still takes 0.5 s of real time, the fade-in 0.5 s of game time.
    engine_->time().setTimeScale(0.5f);
    sm_->PlayBGM("bgm_run", true, 0.5f, 0.5f);
    EXPECT_EQ(sm_->fadeMode(), FadeMode::FadeOut);
    EXPECT_EQ(music(), "bgm_main");
    run(0.25f);
    // 16 real frames are half of the fade-out, so 0.8 has dropped to 0.4. Were the fade-out on
    // game time, it would be a quarter done, at 0.6.
    EXPECT_NEAR(sm_->bgmSource().volume(), 0.4f, 0.02f);
    run(0.25f);
    EXPECT_EQ(music(), "bgm_run");
    EXPECT_EQ(sm_->fadeMode(), FadeMode::FadeIn);
    // The clip is swapped at the silent end of the fade-out, and the new one begins its fade-in
    // from 0.
    EXPECT_FLOAT_EQ(sm_->bgmSource().volume(), 0.0f);
    run(0.5f);  // 0.25 s of game time
    // run() counts real seconds, so at half speed this is the middle of the fade-in: half of
    // bgm_run's 0.5.
    EXPECT_NEAR(sm_->bgmSource().volume(), 0.25f, 0.02f);
    run(0.5f);
    EXPECT_FLOAT_EQ(sm_->bgmSource().volume(), 0.5f);
    EXPECT_EQ(sm_->fadeMode(), FadeMode::None);
}

TEST_F(SoundManagerTest, EffectThatStopsTheMusicBringsItBackWhenItEnds) {
    sm_->PlayBGM("bgm_main", true, 0.0f, 0.0f);
    frame();
    sm_->PlaySoundEffect("levelup", FXSettings::FX_StopBGMAuto);
    EXPECT_FALSE(sm_->bgmSource().isPlaying());
    EXPECT_EQ(playingEffects(), 1);
    // The effect lasts 1 s; until its channel is idle the music stays off.
    run(0.98f);
    // 63 frames have passed, one short of the effect's full second.
    EXPECT_FALSE(sm_->bgmSource().isPlaying());
    int framesToReturn = 0;
    // The limit of 10 frames keeps the loop from running forever if the music does not return; the
    // check below allows 3.
    while (!sm_->bgmSource().isPlaying() && framesToReturn < 10) {
        frame();
        ++framesToReturn;
    }
    EXPECT_LE(framesToReturn, 3);
    EXPECT_EQ(playingEffects(), 0);
    EXPECT_EQ(music(), "bgm_main");
    EXPECT_EQ(sm_->fadeMode(), FadeMode::FadeIn);
    run(0.125f);
    // The returning music has its own short fade, finished within these 8 frames and ending at the
    // clip's 0.8 again.
    EXPECT_FLOAT_EQ(sm_->bgmSource().volume(), 0.8f);

    // A plain stop-the-music effect does not bring it back.
    sm_->PlaySoundEffect("coin", FXSettings::FX_StopBGM);
    run(1.0f);
    // The coin ended after 0.3 s, so the full second leaves ample time for a return that must not
    // happen.
    EXPECT_FALSE(sm_->bgmSource().isPlaying());
}

TEST_F(SoundManagerTest, SixthEffectTakesTheOldestChannel) {
    // Five in one frame: equal start times, so the sixth takes the lowest channel.
    const char* names[] = {"click", "coin", "merge", "levelup", "boxopen"};
    // The return value is the channel used; idle channels are filled from 0 upwards.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sm_->PlaySoundEffect(names[i]), i);
    EXPECT_EQ(sm_->PlaySoundEffect("error"), 0);
    EXPECT_EQ(sm_->sfxChannel(0).clip()->name(), "error");
    EXPECT_EQ(playingEffects(), 5);
}

TEST_F(SoundManagerTest, EffectsStartedLaterAreKeptLonger) {
    EXPECT_EQ(sm_->PlaySoundEffect("merge"), 0);
    EXPECT_EQ(sm_->PlaySoundEffect("levelup"), 1);
    frame();
    EXPECT_EQ(sm_->PlaySoundEffect("boxopen"), 2);
    EXPECT_EQ(sm_->PlaySoundEffect("coin"), 3);
    EXPECT_EQ(sm_->PlaySoundEffect("click"), 4);
    // Channels 0 and 1 share the earliest start, so the lower one is taken. Its start time is then
    // renewed, which leaves channel 1 as the oldest for the next request.
    EXPECT_EQ(sm_->PlaySoundEffect("error"), 0);
    frame();
    // Channel 1 is now the one started longest ago; the click on channel 4 still sounds.
    EXPECT_EQ(sm_->PlaySoundEffect("click"), 1);
    // The repeated click did not go to channel 4, although that one holds the same clip: a channel
    // that is still sounding is not picked for its clip.
    EXPECT_EQ(sm_->sfxChannel(4).clip()->name(), "click");
}

TEST_F(SoundManagerTest, IdleChannelWithTheSameClipIsReused) {
    EXPECT_EQ(sm_->PlaySoundEffect("click"), 0);
    EXPECT_EQ(sm_->PlaySoundEffect("coin"), 1);
    run(0.375f);  // both ended
    engine_->time().setTimeScale(2.0f);
    // Both channels are idle, yet 1 is chosen over 0 because it still holds the coin. The last
    // argument makes the pitch follow the time scale, here 2.
    EXPECT_EQ(sm_->PlaySoundEffect("coin", false, true), 1);
    EXPECT_FLOAT_EQ(sm_->sfxChannel(1).pitch(), 2.0f);
    // No channel holds this clip, so the lowest idle one is taken. Without the pitch argument the
    // pitch stays 1 even at double speed.
    EXPECT_EQ(sm_->PlaySoundEffect("merge"), 0);
    EXPECT_FLOAT_EQ(sm_->sfxChannel(0).pitch(), 1.0f);
    EXPECT_EQ(sm_->sfxChannel(0).clip()->name(), "merge");
}

TEST_F(SoundManagerTest, SwitchedOffEffectsNeitherStopTheMusicNorPlay) {
    sm_->PlayBGM("bgm_main", true, 0.0f, 0.0f);
    effects_ = false;
    // The effects switch is checked before the music is touched; otherwise a muted effect would
    // still cut the music off.
    sm_->PlaySoundEffect("coin", FXSettings::FX_StopBGM);
    EXPECT_TRUE(sm_->bgmSource().isPlaying());
    EXPECT_EQ(playingEffects(), 0);
    EXPECT_EQ(sm_->PlaySoundEffect("click"), -1);
}

TEST_F(SoundManagerTest, SwitchedOffMusicStaysSilentUntilEnabled) {
    music_ = false;
    // The request is remembered while music is off: EnableBGM(true) below starts this clip without
    // another PlayBGM.
    sm_->PlayBGM("bgm_main", true, 0.5f, 0.5f);
    EXPECT_FALSE(sm_->bgmSource().isPlaying());
    music_ = true;
    sm_->EnableBGM(true);
    EXPECT_TRUE(sm_->bgmSource().isPlaying());
    EXPECT_EQ(music(), "bgm_main");
    sm_->EnableBGM(false);
    EXPECT_FALSE(sm_->bgmSource().isPlaying());
    EXPECT_EQ(sm_->fadeMode(), FadeMode::None);
}

TEST_F(SoundManagerTest, RequestsBeyondFiveOrUnknownNamesAreRefused) {
    engine::LogCapture log;
    sm_->PlaySoundEffect(
        std::vector<std::string>{"click", "coin", "merge", "levelup", "boxopen", "error"},
        FXSettings::FX_Normal);
    // A list that is too long is refused whole; its first five names are not played either.
    EXPECT_EQ(playingEffects(), 0);
    EXPECT_TRUE(log.contains("同时播放的音效超过了最大值 : 5"));

    sm_->PlaySoundEffect(std::vector<std::string>{"click", "coin", "merge", "levelup", "boxopen"},
                         FXSettings::FX_Normal);
    EXPECT_EQ(playingEffects(), 5);

    sm_->PlayBGM("nope");
    EXPECT_TRUE(log.contains("PlayBGM name is not found : nope"));
    EXPECT_EQ(sm_->PlaySoundEffect("meow"), -1);
    EXPECT_TRUE(log.contains("PlaySoundEffect name is not found : meow"));
    // One error each for the long list, the unknown music and the unknown effect; the accepted
    // list of five adds none.
    EXPECT_EQ(log.count(engine::LogKind::Error), 3u);
}

TEST_F(SoundManagerTest, StopAllSilencesEffectsAndOptionallyTheMusic) {
    sm_->PlayBGM("bgm_main", true, 0.0f, 0.0f);
    sm_->PlaySoundEffect("click");
    sm_->PlaySoundEffect("coin");
    sm_->StopAll(false);
    EXPECT_EQ(playingEffects(), 0);
    EXPECT_TRUE(sm_->bgmSource().isPlaying());
    sm_->StopAll(true);
    EXPECT_FALSE(sm_->bgmSource().isPlaying());
}

TEST_F(SoundManagerTest, TemplateSoundPlayersPlayThroughTheLiveManagerOnly) {
    engine::LogCapture log;
    auto* player = engine::GameObject::create("Box")->addComponent<engine::ui::SoundPlayer>();
    player->setClips({"coin", "nosuchclip"});
    player->setVolume(0.5f);
    EXPECT_TRUE(player->play(0));
    ASSERT_EQ(playingEffects(), 1);
    EXPECT_EQ(sm_->sfxChannel(0).clip()->name(), "coin");
    EXPECT_FLOAT_EQ(sm_->sfxChannel(0).volume(), 0.35f);  // the clip's 0.7 at the player's half
    EXPECT_TRUE(player->play(1));  // taken, refused by the manager with its log line
    EXPECT_EQ(playingEffects(), 1);
    EXPECT_EQ(log.count(engine::LogKind::Error), 1u);
    effects_ = false;
    player->play(0);
    // Half a second outlasts the coin started earlier, so its channel is idle before effects are
    // switched on again.
    run(0.5f);
    EXPECT_EQ(playingEffects(), 0);
    effects_ = true;

    // A refused second manager leaves the first one's handler in place.
    make();
    frame();
    EXPECT_TRUE(player->play(0));
    EXPECT_EQ(playingEffects(), 1);

    // The object goes away with the next frame, and the manager then clears Active and its hold on
    // the sound players.
    engine::destroy(&sm_->gameObject());
    frame();
    EXPECT_EQ(SoundManager::Active, nullptr);
    EXPECT_FALSE(player->play(0));  // nobody to play it now
}

// Every sound a template's sound player (engine or game kind) names is among the clips the game's
// sound manager is given: a name missing there plays nothing and logs an error each time.
TEST(SoundContentTest, EverySoundTheTemplatesNameIsInTheSoundManager) {
    namespace fs = std::filesystem;
    const fs::path prefabs = fs::path(CATS_CONTENT_DIR) / "Prefabs";
    // A file that is missing or is not valid JSON makes parse throw, which fails the test.
    const auto read = [](const fs::path& p) { return nlohmann::json::parse(std::ifstream(p)); };
    std::set<std::string> loaded;
    const nlohmann::json manager = read(prefabs / "UI" / "SoundManager.json");
    for (const auto& c : manager["components"])
        if (c.contains("clips"))
            for (const auto& clip : c["clips"])
                loaded.insert(fs::path(clip["clip"].get<std::string>()).stem().string());
    // The manager knows clips by file name without folder or extension, which is why stems are
    // collected: a path ending in coin.wav counts as "coin".
    ASSERT_FALSE(loaded.empty());

    std::set<std::string> named;
    // The walk calls itself, so it needs a named std::function that it can capture by reference.
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
        if (j.is_object()) {
            const std::string type = j.value("type", "");
            if ((type == "SoundPlayer" || type == "UISound") && j.contains("clips"))
                for (const auto& n : j["clips"]) named.insert(n.get<std::string>());
            // Every value is entered, whatever its key, so players on nested child objects are
            // found at any depth.
            for (const auto& [k, v] : j.items()) walk(v);
        } else if (j.is_array()) {
            for (const auto& v : j) walk(v);
        }
    };
    for (const auto& f : fs::recursive_directory_iterator(prefabs))
        if (f.path().extension() == ".json") walk(read(f.path()));
    // Guards the loop below, which would pass without checking anything if the walk had found no
    // names.
    ASSERT_TRUE(named.count("click"));
    for (const std::string& n : named) EXPECT_TRUE(loaded.count(n)) << n;
}

}  // namespace
