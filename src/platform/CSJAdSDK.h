// Rewarded videos: one video is kept loaded in advance, shown on request, and its end reported to
// the requesting panel through exactly one of two callbacks. The network behind it is an
// ads::AdProvider chosen by the deployment (AdConfig); the object lives on the persistent scene
// object "CSJ ads" made by SDK::create.
//
// Loading goes in series: a failed load is tried again 5 s later, at most four attempts in all;
// after that nothing loads until the next show request starts a new series. A show with no video
// ready fails at once. A verified view counts a step of the advert missions before its success
// callback runs; an error, an unverified view or a video left early runs the failure callback;
// whatever the network sends afterwards is ignored, so a reward is granted once per view.
//
// Panels call CSJAdSDK::Show(AdType::X, onSuccess, CSJAdSDK::adFail). The callbacks run later,
// from the frame loop, possibly after the requesting panel closed: a callback must hold an
// engine::Handle, not a raw pointer, to anything that may be destroyed meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "src/platform/AdProvider.h"

// The placements: the `type` of a show request, also reported to the usage statistics.
enum class AdType : int32_t {
    None = 0,  // the advert test control
    Signin = 1,
    SpeedUp = 2,
    ShopBuyCat = 3,
    Catufo = 4,
    PlayerLevel = 5,
    GetCat = 6,
    WinAward = 7,
    FreeUpgrade = 8,
    ChallengeResurrection = 9,
    ChallengeGetFreeNum = 10,
    Spin = 11,
    Auto = 12,
    OfflineRevenue = 13,
};
inline constexpr int kAdTypeCount = 14;

class CSJAdSDK : public engine::Behaviour,
                 public engine::LiveBehaviour<CSJAdSDK, engine::LiveWins::First> {
public:
    using Callback = std::function<void()>;

    static constexpr const char* kObjectName = "CSJ ads";
    static constexpr int16_t ad_gettimes = 2;
    static constexpr float kRetrySeconds = 5;
    static constexpr float kNextLoadSeconds = 1;
    static constexpr int32_t kFailTextId = 40115;

    static inline CSJAdSDK* const& Instance = live_;

    // Makes the persistent advert object in the running engine with the deployment's network
    // (or the given one) and starts the first load 1 s later. A second call keeps the live
    // object; one left in an engine that is no longer the running one is made again.
    static CSJAdSDK& Create();
    static CSJAdSDK& Create(std::unique_ptr<cats::ads::AdProvider> provider);
    // Destroys the advert object at once (a test's fresh start).
    static void Destroy();

    // What every panel calls: shows a video of the placement, or fails at once when there is no
    // advert object or no video ready.
    static void Show(AdType type, Callback success, Callback failure);
    // The failure reaction every placement but the test control passes: a one-button message.
    static void adFail();

    void ShowRewardAd(int type, Callback success, Callback failure);
    void StartLoadAd(float sec);
    void LoadRewardAd();
    void RetryLoadAd();
    void DisposeAds();

    bool b_load = false;
    int16_t load_count = 0;
    std::string reward_name = "gold";
    int32_t reward_count = 1;
    std::string reward_ext = "media_extra";
    std::string reward_uid;
    std::string slot_code;

    bool adReady() const { return rewardAd != nullptr; }
    cats::ads::AdProvider* provider() const { return adNative.get(); }
    // Unscaled seconds until the waiting load starts; negative when none waits.
    double loadWaitLeft() const;

protected:
    void awake() override;
    void update() override;

private:
    class LoadListener;
    friend class LoadListener;

    void init(std::unique_ptr<cats::ads::AdProvider> provider);
    double now() const;
    void loaded(uint64_t series, std::shared_ptr<cats::ads::RewardVideoAd> ad);
    void loadFailed(uint64_t series, int code, const std::string& message);

    std::unique_ptr<cats::ads::AdProvider> adNative;
    std::shared_ptr<cats::ads::RewardVideoAd> rewardAd;
    std::shared_ptr<cats::ads::RewardVideoAdListener> adlistener;
    double loadAt_ = -1;    // unscaled seconds of the waiting load; < 0: none
    uint64_t request_ = 0;  // the load whose answer counts
};

// A test control: a click shows a video of type 0 and logs "catnum : 2" on success.
class AdsTest : public engine::Behaviour {
public:
    void onClick();

protected:
    void awake() override;
};

// Registers HouseAdPanel and AdsTest for the templates; done by CSJAdSDK::Create.
void registerAdComponents();
