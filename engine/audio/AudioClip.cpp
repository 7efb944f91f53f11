/*
 * Reads a sound's length from its WAV or Ogg headers without decoding any audio. load() fetches
 * the bytes and passes them to fromBytes(), which builds a clip only when one of the two parsers
 * accepts them; a parser returns -1 for data it cannot use. silent() skips the parsers and leaves
 * the bytes empty, which the mixer backend takes as nothing to play while AudioSource still times
 * the clip.
 */
#include "engine/audio/AudioClip.h"

#include <atomic>
#include <cstring>

#include "engine/log/Log.h"

namespace engine::audio {

namespace {

// The first serial is 1, and the atomic increment keeps serials distinct when clips are made on
// several threads.
uint64_t nextSerial() {
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

uint32_t le32(const uint8_t* p) {
    // The top byte is widened first, as shifting it by 24 as an int could reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Walks the chunks up to "data"; "fmt " must come before it to supply the byte rate. At 176400
// bytes a second, 352800 data bytes give 2.0 seconds.
double wavLength(const std::vector<uint8_t>& b, int* freq, int* channels) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
        return -1;
    uint32_t byteRate = 0;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const uint32_t size = le32(&b[pos + 4]);
        const uint8_t* body = &b[pos + 8];
        const size_t avail = b.size() - pos - 8;
        if (!std::memcmp(&b[pos], "fmt ", 4)) {
            if (size < 16 || avail < 16) return -1;
            if (channels) *channels = le16(body + 2);
            if (freq) *freq = static_cast<int>(le32(body + 4));
            byteRate = le32(body + 8);
        } else if (!std::memcmp(&b[pos], "data", 4)) {
            if (byteRate == 0) return -1;
            // A data size past the end (a stream cut short) counts only the bytes present.
            const size_t bytes = std::min<size_t>(size, avail);
            return static_cast<double>(bytes) / byteRate;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 14 bytes, header and
        // padding included.
        pos += 8 + static_cast<size_t>(size) + (size & 1);
    }
    return -1;
}

double oggLength(const std::vector<uint8_t>& b, int* freq, int* channels) {
    static const uint8_t kVorbis[7] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    // 58 bytes are a 27-byte page header, one segment entry and the 30-byte identification packet.
    if (b.size() < 58 || std::memcmp(b.data(), "OggS", 4)) return -1;
    // The identification header is the first packet of the first page.
    const size_t segments = b[26];
    const size_t packet = 27 + segments;
    if (packet + 16 > b.size() || std::memcmp(&b[packet], kVorbis, 7)) return -1;
    const int ch = b[packet + 11];
    const uint32_t rate = le32(&b[packet + 12]);
    if (rate == 0) return -1;
    if (freq) *freq = static_cast<int>(rate);
    if (channels) *channels = ch;
    // The last page's granule position is the stream's length in samples.
    for (size_t i = b.size() - 14; i-- > 0;) {
        if (b[i] == 'O' && !std::memcmp(&b[i], "OggS", 4)) {
            int64_t granule = 0;
            // The position is stored low byte first at offset 6 of the page. A negative value
            // marks a page on which no packet ends, so the search goes on towards the start. 96000
            // at a rate of 48000 is 2.0 seconds.
            for (int k = 7; k >= 0; --k) granule = (granule << 8) | b[i + 6 + k];
            if (granule < 0) continue;
            return static_cast<double>(granule) / rate;
        }
    }
    return -1;
}

std::string stem(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    const size_t dot = path.rfind('.');
    // A dot in first place is no extension: ".wav" stays whole, while "a.b.wav" becomes "a.b".
    if (dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
    return std::string(path);
}

}  // namespace

double AudioClip::probeLength(const std::vector<uint8_t>& bytes, int* frequency, int* channels) {
    const double w = wavLength(bytes, frequency, channels);
    if (w >= 0) return w;
    return oggLength(bytes, frequency, channels);
}

std::shared_ptr<AudioClip> AudioClip::fromBytes(std::string name, std::vector<uint8_t> bytes) {
    int freq = 0, channels = 0;
    const double length = probeLength(bytes, &freq, &channels);
    if (length < 0) {
        Log::errorf("audio: \"{}\" is not a WAV or OGG Vorbis sound", name);
        return nullptr;
    }
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->name_ = std::move(name);
    c->length_ = length;
    c->frequency_ = freq;
    c->channels_ = channels;
    c->bytes_ = std::move(bytes);
    c->serial_ = nextSerial();
    return c;
}

std::shared_ptr<AudioClip> AudioClip::silent(std::string name, double lengthSeconds) {
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->name_ = std::move(name);
    c->length_ = lengthSeconds > 0 ? lengthSeconds : 0.0;
    c->serial_ = nextSerial();
    return c;
}

std::shared_ptr<AudioClip> AudioClip::load(std::string_view path, const IAssetSource* source) {
    const IAssetSource& src = source ? *source : render::defaultAssetSource();
    std::vector<uint8_t> bytes;
    if (!src.read(path, bytes)) {
        Log::errorf("audio: \"{}\" not found", path);
        return nullptr;
    }
    return fromBytes(stem(path), std::move(bytes));
}

}  // namespace engine::audio
