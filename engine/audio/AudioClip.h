// A sound as loaded: its name, its length and its encoded bytes (WAV or OGG Vorbis). The length
// is read from the file's headers, so clips have their real length even when no audio device
// decodes them (headless runs time "effect ended" from it). The mixer decodes on first play.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/AssetSource.h"

namespace engine::audio {

using render::IAssetSource;

class AudioClip {
public:
    // Reads `path` ("sounds/click.wav") through the source (the built-in content folder when
    // null). The clip is named after the file without folder and extension ("click"). Null, with
    // an error logged, when the asset is missing or is no WAV/OGG we can read.
    static std::shared_ptr<AudioClip> load(std::string_view path,
                                           const IAssetSource* source = nullptr);
    static std::shared_ptr<AudioClip> fromBytes(std::string name, std::vector<uint8_t> bytes);
    // A clip of a given length without sound; for content that has none yet, and for tests.
    static std::shared_ptr<AudioClip> silent(std::string name, double lengthSeconds);

    const std::string& name() const { return name_; }
    double lengthSeconds() const { return length_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // Unique for the life of the process; backends key their decoded copies by it.
    uint64_t serial() const { return serial_; }

    // Length in seconds from WAV or OGG Vorbis headers; negative when the data is neither or is
    // damaged.
    static double probeLength(const std::vector<uint8_t>& bytes, int* frequency = nullptr,
                              int* channels = nullptr);

private:
    AudioClip() = default;
    std::string name_;
    double length_ = 0.0;
    int frequency_ = 0;
    int channels_ = 0;
    std::vector<uint8_t> bytes_;
    uint64_t serial_ = 0;
};

}  // namespace engine::audio
