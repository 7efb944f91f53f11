// Our own advert network: the "videos" are short clips of the game's content (the cat run, the
// shop, the winter festival) played by HouseAdPanel, one after another. A load succeeds on the
// next frame when the panel's template is there and fails with kNoTemplate otherwise; a view is
// verified when its clip has played to the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/platform/AdProvider.h"

namespace cats::ads {

class HouseAdProvider : public AdProvider {
public:
    static constexpr int kNoTemplate = 30001;
    static constexpr int kClipCount = 3;

    const char* name() const override { return "house"; }
    void loadRewardVideoAd(const AdSlot& slot,
                           std::shared_ptr<RewardVideoAdListener> listener) override;
    void update(double now) override;

    // The clip the next load gets.
    int nextClip() const { return nextClip_; }

private:
    struct PendingLoad {
        std::shared_ptr<RewardVideoAdListener> listener;
        AdSlot slot;
    };
    std::vector<PendingLoad> pending_;
    int nextClip_ = 0;
};

class HouseAdVideo : public RewardVideoAd {
public:
    HouseAdVideo(int clip, AdSlot slot) : clip_(clip), slot_(std::move(slot)) {}
    void setRewardAdInteractionListener(
        std::shared_ptr<RewardAdInteractionListener> listener) override {
        listener_ = std::move(listener);
    }
    // Opens the panel over everything; a panel that cannot be made is a play error.
    void showRewardVideoAd() override;
    int clip() const { return clip_; }

private:
    int clip_;
    AdSlot slot_;
    std::shared_ptr<RewardAdInteractionListener> listener_;
    bool shown_ = false;
};

}  // namespace cats::ads
