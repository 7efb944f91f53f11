/*
 * Queues load requests and answers them from the next update with a video that carries a clip
 * number. Showing the video opens a HouseAdPanel, which reports straight to the video's listener,
 * so that has to be set before the show.
 */
#include "src/platform/HouseAdProvider.h"

#include "engine/ui/Template.h"
#include "src/platform/HouseAdPanel.h"

namespace cats::ads {

void HouseAdProvider::loadRewardVideoAd(const AdSlot& slot,
                                        std::shared_ptr<RewardVideoAdListener> listener) {
    pending_.push_back({std::move(listener), slot});
}

void HouseAdProvider::update(double) {
    // Emptied before the callbacks run, so a load requested from one waits for the next update.
    auto ready = std::move(pending_);
    pending_.clear();
    for (auto& load : ready) {
        if (!engine::ui::TemplateLibrary::instance().load(HouseAdPanel::kTemplate)) {
            load.listener->onError(kNoTemplate,
                                   std::string("no template ") + HouseAdPanel::kTemplate);
            continue;
        }
        const int clip = nextClip_;
        // Failed loads don't use up a clip.
        nextClip_ = (nextClip_ + 1) % kClipCount;
        load.listener->onRewardVideoAdLoad(std::make_shared<HouseAdVideo>(clip, load.slot));
    }
}

void HouseAdVideo::showRewardVideoAd() {
    if (shown_) return;  // a video plays once
    shown_ = true;
    if (!HouseAdPanel::Open(clip_, slot_.rewardAmount, slot_.rewardName, listener_) && listener_)
        listener_->onVideoError();
}

}  // namespace cats::ads
