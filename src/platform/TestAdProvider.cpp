/*
 * Plays an advert network from two queues, both worked off in update(): loads wait for their due
 * time, and shown videos wait for their scripted ending. Time is whatever the caller passes to
 * update(), so a test decides when things happen.
 */
#include "src/platform/TestAdProvider.h"

namespace cats::ads {

void TestAdProvider::loadRewardVideoAd(const AdSlot& slot,
                                       std::shared_ptr<RewardVideoAdListener> listener) {
    lastSlot_ = slot;
    loadTimes_.push_back(now_);
    // Success or failure is fixed here, at the request, while the ending is taken from playResult_
    // when the video is delivered.
    pending_.push_back({now_ + loadDelay_, loadResult_ == LoadResult::Fail, std::move(listener)});
}

void TestAdProvider::update(double now) {
    now_ = now;
    // Ready loads first, in the order asked; a listener may ask for the next load meanwhile,
    // which waits for a later frame.
    std::vector<PendingLoad> ready;
    // Stops at the first load not yet due, so a later request with a shorter delay still waits
    // behind it.
    while (!pending_.empty() && pending_.front().due <= now) {
        ready.push_back(std::move(pending_.front()));
        pending_.pop_front();
    }
    for (auto& load : ready) {
        if (load.fail) {
            load.listener->onError(kLoadErrorCode, "no fill");
        } else {
            auto video = std::make_shared<TestAdVideo>(playResult_);
            video->owner_ = this;
            load.listener->onRewardVideoAdLoad(std::move(video));
        }
    }
    // Taken out first, so a video shown from a callback of play() waits for the next update.
    auto playing = std::move(playing_);
    playing_.clear();
    for (auto& video : playing) video->play();
}

void TestAdVideo::showRewardVideoAd() {
    if (shown_ || !owner_) return;  // a video plays once
    shown_ = true;
    owner_->shown_.push_back(shared_from_this());
    owner_->playing_.push_back(shared_from_this());
}

void TestAdVideo::play() {
    if (!listener_) return;
    // The copy keeps the listener alive through the whole series, even if one of its events
    // replaces listener_.
    auto l = listener_;
    l->onAdShow();
    switch (result_) {
        case TestAdProvider::PlayResult::Reward:
            l->onVideoComplete();
            l->onRewardVerify(true, 1, "gold");
            l->onAdClose();
            break;
        case TestAdProvider::PlayResult::NoReward:
            l->onVideoComplete();
            l->onRewardVerify(false, 0, "");
            l->onAdClose();
            break;
        case TestAdProvider::PlayResult::PlayError:
            l->onVideoError();
            break;
        case TestAdProvider::PlayResult::Abort:
            l->onSkippedVideo();
            l->onAdClose();
            break;
        case TestAdProvider::PlayResult::DoubleReward:
            // A network that repeats itself: reward twice, then an error and the close.
            l->onRewardVerify(true, 1, "gold");
            l->onRewardVerify(true, 1, "gold");
            l->onVideoError();
            l->onAdClose();
            break;
        // Only onAdShow has been sent; the test goes on with the fire methods.
        case TestAdProvider::PlayResult::Manual:
            break;
    }
}

void TestAdVideo::fireReward(bool verified) {
    if (listener_) listener_->onRewardVerify(verified, verified ? 1 : 0, verified ? "gold" : "");
}

void TestAdVideo::firePlayError() {
    if (listener_) listener_->onVideoError();
}

void TestAdVideo::fireClose() {
    if (listener_) listener_->onAdClose();
}

}  // namespace cats::ads
