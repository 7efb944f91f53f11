// The advert network the tests (and a bot run that wants no clip) put behind CSJAdSDK: loads
// succeed or fail as told, after a chosen delay, and a shown video ends as told: rewarded,
// not rewarded, broken, left early, rewarded twice, or not at all until the test fires its
// events by hand. Everything is delivered from update(), on the next frame at the earliest, as
// a network's events are.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "src/platform/AdProvider.h"

namespace cats::ads {

class TestAdVideo;

class TestAdProvider : public AdProvider {
public:
    enum class LoadResult { Succeed, Fail };
    enum class PlayResult { Reward, NoReward, PlayError, Abort, DoubleReward, Manual };
    static constexpr int kLoadErrorCode = 20001;

    const char* name() const override { return "test"; }
    void loadRewardVideoAd(const AdSlot& slot,
                           std::shared_ptr<RewardVideoAdListener> listener) override;
    void update(double now) override;

    void setLoadResult(LoadResult r) { loadResult_ = r; }
    void setPlayResult(PlayResult r) { playResult_ = r; }
    void setLoadDelay(double seconds) { loadDelay_ = seconds; }

    // Every load request so far, with the time it came (unscaled seconds of the last update).
    const std::vector<double>& loadTimes() const { return loadTimes_; }
    const AdSlot& lastSlot() const { return lastSlot_; }
    size_t pendingLoads() const { return pending_.size(); }
    // The video shown last (null before the first show). Shown videos are kept for the
    // provider's life, so a test can still fire late events of an earlier one.
    TestAdVideo* lastShown() const { return shown_.empty() ? nullptr : shown_.back().get(); }

private:
    friend class TestAdVideo;
    struct PendingLoad {
        double due;
        bool fail;
        std::shared_ptr<RewardVideoAdListener> listener;
    };

    LoadResult loadResult_ = LoadResult::Succeed;
    PlayResult playResult_ = PlayResult::Reward;
    double loadDelay_ = 0;
    double now_ = 0;
    std::vector<double> loadTimes_;
    AdSlot lastSlot_;
    std::deque<PendingLoad> pending_;
    std::vector<std::shared_ptr<TestAdVideo>> playing_;
    std::vector<std::shared_ptr<TestAdVideo>> shown_;
};

class TestAdVideo : public RewardVideoAd, public std::enable_shared_from_this<TestAdVideo> {
public:
    explicit TestAdVideo(TestAdProvider::PlayResult result) : result_(result) {}

    void setRewardAdInteractionListener(
        std::shared_ptr<RewardAdInteractionListener> listener) override {
        listener_ = std::move(listener);
    }
    void showRewardVideoAd() override;

    bool shown() const { return shown_; }
    // The network's events, for a test that plays the video by hand.
    void fireReward(bool verified);
    void firePlayError();
    void fireClose();

private:
    friend class TestAdProvider;
    void play();  // the chosen ending, from the provider's next update

    TestAdProvider* owner_ = nullptr;
    TestAdProvider::PlayResult result_;
    std::shared_ptr<RewardAdInteractionListener> listener_;
    bool shown_ = false;
};

}  // namespace cats::ads
