// The rewarded-video network behind CSJAdSDK. The game only ever talks to it through these calls
// and events, so a deployment can put any network behind them: our own house ads, or the test
// network that the tests drive.
//
// A provider loads one video for an ad slot and answers with a load event; the loaded video is
// shown with a play listener attached, and its events arrive later on the main thread, from the
// provider's or the video's own frame step. Providers may send events twice or out of order (a
// real network does); CSJAdSDK is the one that turns them into exactly one result per show.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace cats::ads {

enum class AdOrientation { Vertical, Horizontal };

// What the game asks the network for.
struct AdSlot {
    std::string codeId;  // the placement id the network issued
    bool supportDeepLink = true;
    int imageWidth = 1080;
    int imageHeight = 1920;
    std::string rewardName;
    int32_t rewardAmount = 0;
    std::string userId;
    std::string mediaExtra;
    AdOrientation orientation = AdOrientation::Vertical;
};

// Events of one shown video. Only the play error, the reward and the close matter to the game.
class RewardAdInteractionListener {
public:
    virtual ~RewardAdInteractionListener() = default;
    virtual void onAdShow() {}
    virtual void onAdVideoBarClick() {}
    virtual void onVideoComplete() {}
    virtual void onSkippedVideo() {}
    virtual void onVideoError() {}
    virtual void onRewardVerify(bool verified, int32_t amount, const std::string& name) {
        (void)verified, (void)amount, (void)name;
    }
    // The player left the video, watched to the end or not.
    virtual void onAdClose() {}
};

// A loaded video, good for one showing.
class RewardVideoAd {
public:
    virtual ~RewardVideoAd() = default;
    virtual void setRewardAdInteractionListener(
        std::shared_ptr<RewardAdInteractionListener> listener) = 0;
    virtual void showRewardVideoAd() = 0;
};

class RewardVideoAdListener {
public:
    virtual ~RewardVideoAdListener() = default;
    virtual void onError(int code, const std::string& message) = 0;
    virtual void onRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
    virtual void onRewardVideoCached() {}
};

// The network's loader.
class AdProvider {
public:
    virtual ~AdProvider() = default;
    virtual const char* name() const = 0;
    virtual void loadRewardVideoAd(const AdSlot& slot,
                                   std::shared_ptr<RewardVideoAdListener> listener) = 0;
    // One frame; `now` is unscaled seconds (adverts run on while the game is paused).
    virtual void update(double now) { (void)now; }
};

}  // namespace cats::ads
