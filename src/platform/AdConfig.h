// Which advert network a deployment uses, from <config folder>/AdConfig.json (CATS_CONFIG_DIR, as
// for the other settings). A missing file means house ads on the default slot; a broken file or
// an unknown provider is logged and falls back to the same, so the game keeps its adverts.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "src/platform/AdProvider.h"

namespace cats::ads {

struct AdConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct AdConfig {
    static constexpr const char* kResource = "AdConfig";
    static constexpr const char* kDefaultSlot = "cats-reward-video-1";

    std::string provider = "house";
    std::string slot = kDefaultSlot;
    std::string testOutcome = "reward";

    static AdConfig Load();
    // Parses the file's text; throws AdConfigError (or engine::JsonError for bad JSON) naming
    // the bad key.
    static AdConfig Parse(const std::string& text);
    std::unique_ptr<AdProvider> makeProvider() const;
};

}  // namespace cats::ads
