// Tests engine/audio: clip lengths from file headers, source play/stop/loop/fade timing on the
// null backend, and the mixer backend's channels on SDL's dummy audio driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"

using namespace engine::audio;

namespace {

// The tests cover three layers: clip lengths worked out from header bytes, source timing on the
// null backend, and channel sharing on a real mixer with SDL's dummy driver. The WAV files for the
// first are put together in memory, with the announced and the actual data size set apart. Sources
// move forward only when run() updates the AudioSystem, so playing and fading take no real time.
// That system is one shared instance, so a test must leave no source or backend behind for the
// next one.
std::vector<uint8_t> wav(uint32_t byteRate, uint32_t dataSize, size_t dataPresent,
                         bool fmtFirst = true) {
    std::vector<uint8_t> b;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
    };
    // A lambda, so that the same chunk can be written before or after the data.
    auto fmt = [&] {
        tag("fmt ");
        put32(16);
        for (uint8_t v : {1, 0, 1, 0, 0x22, 0x56, 0, 0}) b.push_back(v);  // PCM mono 22050
        put32(byteRate);
        for (uint8_t v : {2, 0, 16, 0}) b.push_back(v);
    };
    tag("RIFF");
    // The overall size is left at zero; the lengths expected below come from the data chunk and
    // the byte rate.
    put32(0);
    tag("WAVE");
    if (fmtFirst) fmt();
    tag("data");
    // The announced size goes into the header here, while the next line adds dataPresent bytes; a
    // smaller dataPresent makes a file that was cut short.
    put32(dataSize);
    b.resize(b.size() + dataPresent, 0);
    if (!fmtFirst) fmt();
    return b;
}

// Steps the audio system like frames do.
void run(double seconds, double step = 1.0 / 60.0) {
    // The small slack absorbs rounding in the summed steps: run(0.4) makes 24 steps of 1/60 s,
    // where a sum just under 0.4 would otherwise add a 25th.
    for (double t = 0; t < seconds - 1e-9; t += step) AudioSystem::instance().update(step);
}

}  // namespace

TEST(AudioClipTest, LengthComesFromTheHeaders) {
    // The length is the bytes present divided by the byte rate: 44100 / 44100 is 1.0 s, and 500
    // bytes of an announced 5000 at 1000 a second is 0.5 s.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        double want;  // negative: refused
    } cases[] = {
        {"one second of 16-bit mono", wav(44100, 44100, 44100), 1.0},
        {"cut short: only the bytes present count", wav(1000, 5000, 500), 0.5},
        {"data before fmt", wav(1000, 500, 500, false), -1},
        {"no byte rate", wav(0, 100, 100), -1},
        {"empty", {}, -1},
        {"text", std::vector<uint8_t>(100, 'x'), -1},
        {"ogg page without vorbis",
         [] {
             // Only the page mark is right and the rest is zero, so the probe has to look further
             // than the first four bytes.
             std::vector<uint8_t> b(80, 0);
             std::memcpy(b.data(), "OggS", 4);
             return b;
         }(),
         -1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AudioClip::probeLength(c.bytes), c.want, 1e-9) << c.name;
}

TEST(AudioClipTest, LoadsTheGameSoundsByNameAndRefusesMissingOnes) {
    const auto click = AudioClip::load("sounds/click.wav");
    ASSERT_TRUE(click);
    EXPECT_EQ(click->name(), "click");
    // 992 samples at 22050 a second, about 0.045 s.
    EXPECT_NEAR(click->lengthSeconds(), 992.0 / 22050.0, 1e-6);
    EXPECT_EQ(click->frequency(), 22050);
    const auto music = AudioClip::load("sounds/music_main.ogg");
    ASSERT_TRUE(music);
    EXPECT_EQ(music->name(), "music_main");
    // Four beats to a bar give 288 beats, and at 92 a minute that is about 187.8 s.
    EXPECT_NEAR(music->lengthSeconds(), 72 * 4 * 60.0 / 92.0, 0.01);  // 72 bars at 92 a minute
    EXPECT_EQ(music->channels(), 1);

    // Capturing starts after the good loads, so the count below covers the three refusals, one
    // error apiece.
    engine::LogCapture log;
    EXPECT_FALSE(AudioClip::load("sounds/none.wav"));
    EXPECT_FALSE(AudioClip::load("../README.md"));
    EXPECT_FALSE(AudioClip::fromBytes("junk", std::vector<uint8_t>(64, 7)));
    EXPECT_EQ(log.count(engine::LogKind::Error), 3u);
}

TEST(AudioSourceTest, PlaysForTheClipLengthThenStops) {
    NullAudioBackend& null = AudioSystem::instance().nullBackend();
    AudioSource s;
    s.play();  // no clip: nothing
    EXPECT_FALSE(s.isPlaying());
    s.setClip(AudioClip::silent("pop", 0.5));
    s.play();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(null.activeVoices(), 1);
    run(0.4);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.4, 1e-6);
    // Brings the total to 0.6 s, past the clip's 0.5 s, and the backend's voice must be released
    // along with the playing state.
    run(0.2);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(null.activeVoices(), 0);

    // Playing again starts over; stop ends at once.
    s.play();
    run(0.3);
    s.play();
    EXPECT_DOUBLE_EQ(s.time(), 0.0);
    // Without the restart this would be 0.6 s into a 0.5 s clip, so still playing proves that
    // play() went back to the start.
    run(0.3);
    EXPECT_TRUE(s.isPlaying());
    s.stop();
    EXPECT_FALSE(s.isPlaying());

    // Pitch 2 plays the clip in half the time.
    s.setPitch(2.0f);
    s.play();
    // At pitch 2 the 0.5 s clip lasts 0.25 s, which 0.26 s just passes.
    run(0.26);
    EXPECT_FALSE(s.isPlaying());
    // A pitch of zero is not kept, nor is the earlier 2: the source goes back to 1.
    s.setPitch(0.0f);
    EXPECT_FLOAT_EQ(s.pitch(), 1.0f);
}

TEST(AudioSourceTest, LoopsUntilStoppedAndChangingTheClipStops) {
    NullAudioBackend& null = AudioSystem::instance().nullBackend();
    {
        // The inner block destroys the source before the checks that follow it.
        AudioSource s;
        s.setClip(AudioClip::silent("music", 1.0));
        s.setLoop(true);
        s.play();
        run(2.5);
        EXPECT_TRUE(s.isPlaying());
        // 2.5 s of a 1 s loop is two full rounds and a half.
        EXPECT_NEAR(s.time(), 0.5, 1e-6);
        s.setClip(AudioClip::silent("other", 1.0));
        EXPECT_FALSE(s.isPlaying());
        // Played again so that the source still holds a voice when it is destroyed.
        s.play();
        EXPECT_EQ(null.activeVoices(), 1);
    }
    // A source that goes away takes its voice with it.
    EXPECT_EQ(null.activeVoices(), 0);
    EXPECT_EQ(AudioSystem::instance().sourceCount(), 0u);
}

TEST(AudioSourceTest, FadesFollowTheFrameTime) {
    AudioSource s;
    s.setClip(AudioClip::silent("music", 10.0));
    s.play();
    // The last argument makes the source stop when the fade ends, as the checks after the second
    // run show.
    s.fadeTo(0.0f, 1.0f, true);
    run(0.5);
    EXPECT_NEAR(s.volume(), 0.5f, 0.02f);
    EXPECT_TRUE(s.isPlaying());
    // 0.51 s rounds up to 31 steps, which takes the fade just past its full second.
    run(0.51);
    EXPECT_FLOAT_EQ(s.volume(), 0.0f);
    EXPECT_FALSE(s.isPlaying());

    s.play();
    // Play does not restore the volume, so this fade starts from 0: halfway to 0.8 is 0.4, where a
    // start from 1 would give 0.9.
    s.fadeTo(0.8f, 2.0f);
    run(1.0);
    EXPECT_NEAR(s.volume(), 0.4f, 0.02f);
    s.setVolume(0.3f);  // an explicit volume ends the fade
    EXPECT_FALSE(s.fading());
    // Runs on for the second the old fade had left, to show that it no longer moves the volume.
    run(1.0);
    EXPECT_FLOAT_EQ(s.volume(), 0.3f);
    s.fadeTo(1.0f, 0.0f);  // no time: at once
    EXPECT_FLOAT_EQ(s.volume(), 1.0f);
    // Volumes above 1 are clamped.
    s.setVolume(7.0f);
    EXPECT_FLOAT_EQ(s.volume(), 1.0f);
}

// A machine without sound (a virtual display, a container) is told apart before SDL probes it,
// since the probing only prints the sound library's errors; any sign of an output lets SDL try.
TEST(MixerBackendTest, FindsWhetherThereIsAnywhereToPlay) {
    namespace fs = std::filesystem;
    // The process id keeps test programs that run at the same time out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("cats_sound_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path devices = root / "dev", runtime = root / "run";
    fs::create_directories(devices);
    fs::create_directories(runtime);
    auto touch = [](const fs::path& p) {
        // Makes folders such as run/pulse, without which the file could not be created.
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "";
    };
    struct Case {
        const char* what;
        std::vector<const char*> env;  // NAME=value
        const char* file;              // made under the root first
        bool present;
    } cases[] = {
        {"nothing at all", {}, nullptr, false},
        {"only a capture device and a mixer control", {}, "dev/pcmC0D0c", false},
        {"an ALSA playback device", {}, "dev/pcmC0D0p", true},
        {"a PulseAudio socket", {}, "run/pulse/native", true},
        {"a PipeWire socket", {}, "run/pipewire-0", true},
        {"a driver asked for by name", {"SDL_AUDIODRIVER=dummy"}, nullptr, true},
        {"a PulseAudio server elsewhere", {"PULSE_SERVER=tcp:10.0.0.2"}, nullptr, true},
        {"an empty driver name", {"SDL_AUDIODRIVER="}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files from the case before would count as signs of an output, so both folders start
        // empty.
        fs::remove_all(devices);
        fs::remove_all(runtime);
        fs::create_directories(devices);
        fs::create_directories(runtime);
        if (c.file) touch(root / c.file);
        // Folders and environment are passed in, so the result does not depend on the sound setup
        // of the machine running the test.
        SoundPlaces where;
        where.devices = devices;
        where.runtimeFallback = runtime;
        where.env = [&](const char* name) -> const char* {
            for (const char* kv : c.env) {
                const size_t n = std::strlen(name);
                // The '=' must follow at once, so a name that is merely the beginning of a longer
                // one does not match. As with getenv, a variable set to nothing gives an empty
                // string, and an unset one gives null.
                if (std::strncmp(kv, name, n) == 0 && kv[n] == '=') return kv + n + 1;
            }
            return nullptr;
        };
        EXPECT_EQ(soundOutputPresent(where), c.present);
    }
    fs::remove_all(root);
}

TEST(MixerBackendTest, PlaysOnChannelsAndGivesWayByPriority) {
    // Has to be set before the mixer is made, since SDL reads it when it opens audio.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    MixerAudioBackend mixer(2);
    ASSERT_TRUE(mixer.ok());
    AudioSystem::instance().setBackend(&mixer);
    const auto music = AudioClip::load("sounds/music_main.ogg");
    ASSERT_TRUE(music);

    AudioSource a, b, important, minor;
    // The music lasts about three minutes, so no source reaches its end and frees a channel during
    // the test.
    for (AudioSource* s : {&a, &b, &important, &minor}) s->setClip(music);
    a.setPriority(128);
    b.setPriority(128);
    important.setPriority(100);
    minor.setPriority(200);
    a.play();
    b.setPitch(1.5f);  // a resampled copy
    b.play();
    EXPECT_TRUE(mixer.channelPlaying(a.voice()));
    EXPECT_TRUE(mixer.channelPlaying(b.voice()));

    // A lower number is more important: 100 may take a channel from 128, while 200 may not.
    important.play();  // both channels taken: takes one from a 128
    EXPECT_TRUE(mixer.channelPlaying(important.voice()));
    minor.play();  // nothing less important to take: no channel, still "playing"
    EXPECT_EQ(minor.voice(), -1);
    EXPECT_TRUE(minor.isPlaying());
    // Which of the two equal sources gives way is left open, so the test first finds out which one
    // lost its channel.
    const int lost = mixer.channelPlaying(a.voice()) ? b.voice() : a.voice();
    EXPECT_FALSE(mixer.channelPlaying(lost));

    important.stop();
    EXPECT_FALSE(important.isPlaying());
    // The system was given a pointer to a local mixer, so it must let go before the mixer is
    // destroyed. Sources lose their voices but keep their playing state.
    AudioSystem::instance().setBackend(nullptr);
    EXPECT_EQ(a.voice(), -1);
    EXPECT_TRUE(a.isPlaying() || b.isPlaying());
}
