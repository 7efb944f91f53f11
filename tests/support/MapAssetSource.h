// Pictures served from memory for the render tests: files by name, and a count of reads so a
// test can tell a cached picture from one read again. The worker thread of the texture cache
// reads too, so the count is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/AssetSource.h"

namespace testsupport {

class MapAssetSource : public engine::render::IAssetSource {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    mutable std::atomic<int> reads{0};

    bool read(std::string_view name, std::vector<uint8_t>& out) const override {
        ++reads;
        auto it = files.find(std::string(name));
        if (it == files.end()) return false;
        out = it->second;
        return true;
    }
};

inline std::vector<uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

}  // namespace testsupport
