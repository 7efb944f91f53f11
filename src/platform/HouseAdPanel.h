// The full-screen house advert: one of three clips of our own content (the cat run, the shop,
// the winter festival), about five seconds of tweened pictures and texts under a countdown. It
// cannot be closed while the clip plays; at the end the reward is verified and the close button
// appears. A panel that goes away before its end (Abort, or its object destroyed) reports a close
// without a reward, which CSJAdSDK turns into the request's failure.
//
// It is an overlay on its own canvas above every panel and kept across scene changes, not a
// panel of the stack: the requesting panel stays the current one, so its success callback can
// close it with BackToLasePanel as it would after any advert.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "engine/render/Types.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/platform/AdProvider.h"

class HouseAdPanel : public engine::Behaviour,
                     public engine::ui::IBindable,
                     public engine::LiveBehaviour<HouseAdPanel, engine::LiveWins::Last> {
public:
    static constexpr const char* kTemplate = "Prefabs/UI/HouseAdPanel";
    static constexpr float kClipSeconds = 5.0f;
    static constexpr int32_t kCountdownText = 45002;  // "Reward in {0} s"
    static constexpr int32_t kWatchText = 45003;
    static constexpr int32_t kRewardedText = 45005;
    // Where the close button appears, in layout space (for bot scripts).
    static constexpr engine::render::Point kCloseButtonCentre{989, 91};

    // The panel playing now, if any.
    static inline HouseAdPanel* const& mInstance = live_;

    // Makes the panel and starts clip `clip` (0 cat run, 1 shop, 2 festival); null when the
    // template cannot be made.
    static HouseAdPanel* Open(int clip, int32_t rewardAmount, const std::string& rewardName,
                              std::shared_ptr<cats::ads::RewardAdInteractionListener> listener);

    // Leaves the advert: after the end a normal close, before it an aborted view.
    void Close();

    int clip() const { return clip_; }
    bool finished() const { return finished_; }
    float secondsLeft() const;
    std::string countdownText() const;
    bool closable() const;

    void describeRefs(engine::ui::RefBinder& b) override;

    std::vector<engine::GameObject*> m_Clips;
    engine::GameObject* m_CountdownBox = nullptr;
    engine::ui::Text* m_Countdown = nullptr;
    engine::ui::Button* m_CloseBtn = nullptr;
    engine::ui::Text* m_Caption = nullptr;
    engine::ui::Text* m_CtaText = nullptr;
    engine::ui::Image* m_Icon = nullptr;
    engine::ui::Image* m_Progress = nullptr;

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void play(int clip);
    void animateCatRun(engine::GameObject& root);
    void animateShop(engine::GameObject& root);
    void animateFestival(engine::GameObject& root);
    void showTime();
    void finish();

    std::shared_ptr<cats::ads::RewardAdInteractionListener> listener_;
    int clip_ = 0;
    int32_t rewardAmount_ = 0;
    std::string rewardName_;
    float elapsed_ = 0;
    bool finished_ = false;
    bool closed_ = false;
};
