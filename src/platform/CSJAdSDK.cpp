/*
 * Keeps one rewarded video loaded ahead and answers show requests with a success or failure
 * callback. A load series begins in init() or with a show request; update() sends the request when
 * loadAt_ is reached, and LoadListener either stores the video in rewardAd or has a retry
 * scheduled. ShowRewardAd() gives the stored video a ShowListener and plans the next load. b_load
 * stays true from the start of a series until its video is shown or its retries run out, which
 * keeps two series from running at once.
 */
#include "src/platform/CSJAdSDK.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Template.h"
#include "src/core/Global.h"
#include "src/platform/AdConfig.h"
#include "src/platform/HouseAdPanel.h"
#include "src/platform/VemoStat.h"
#include "src/ui/SysDialog.h"

namespace {

constexpr int32_t kAdvertMissions = 2;  // the missions' goal kind "watch n adverts"

// The play listener of one show: the first ending the network reports decides, everything after
// it is ignored. It holds the show's own callbacks, so a late event of an earlier video can never
// reach a later request.
class ShowListener : public cats::ads::RewardAdInteractionListener {
public:
    ShowListener(CSJAdSDK::Callback success, CSJAdSDK::Callback failure)
        : m_showSuccess(std::move(success)), m_showFailed(std::move(failure)) {}

    void onVideoError() override { finish(false); }
    // A false verdict is an ending too: it fails the show, and a later true one is ignored.
    void onRewardVerify(bool verified, int32_t, const std::string&) override { finish(verified); }
    // Closed before a verified reward: the view was aborted.
    void onAdClose() override { finish(false); }

private:
    void finish(bool rewarded) {
        if (done_) return;
        done_ = true;
        // Callbacks move to locals first, so the listener lets go of what they capture even if the
        // network holds on to it long after.
        CSJAdSDK::Callback success = std::move(m_showSuccess);
        CSJAdSDK::Callback failure = std::move(m_showFailed);
        m_showSuccess = nullptr;
        m_showFailed = nullptr;
        if (rewarded) {
            engine::Log::guard([] { Global::SetTaskState(kAdvertMissions); });
            if (success) engine::Log::guard(success);
        } else if (failure) {
            engine::Log::guard(failure);
        }
    }

    CSJAdSDK::Callback m_showSuccess;
    CSJAdSDK::Callback m_showFailed;
    bool done_ = false;
};

}  // namespace

// The load listener of one request. It reaches the advert object through a handle, so an answer
// that comes after the object is gone is dropped.
class CSJAdSDK::LoadListener : public cats::ads::RewardVideoAdListener {
public:
    LoadListener(CSJAdSDK* owner, uint64_t request) : owner_(owner), request_(request) {}

    void onError(int code, const std::string& message) override {
        if (CSJAdSDK* o = owner_.get()) o->loadFailed(request_, code, message);
    }
    void onRewardVideoAdLoad(std::shared_ptr<cats::ads::RewardVideoAd> ad) override {
        if (CSJAdSDK* o = owner_.get()) o->loaded(request_, std::move(ad));
    }

private:
    engine::Handle<CSJAdSDK> owner_;
    uint64_t request_;
};

// ---- making and finding the object ----

namespace {

// An advert object made before the program's engine existed sits in a stand-in engine whose
// frames never run, so its video would never load; it is made again in the running engine.
void leaveStaleEngine() {
    if (CSJAdSDK::Instance &&
        &CSJAdSDK::Instance->gameObject().engine() != &engine::Engine::instance()) {
        engine::Log::warning("advert object outside the running engine: made again");
        CSJAdSDK::Destroy();
    }
}

}  // namespace

CSJAdSDK& CSJAdSDK::Create() {
    leaveStaleEngine();
    if (Instance) return *Instance;
    const cats::ads::AdConfig config = cats::ads::AdConfig::Load();
    CSJAdSDK& made = Create(config.makeProvider());
    // init() has only scheduled the load, one second ahead, and LoadRewardAd() reads slot_code
    // when it fires, so setting the slot here is still in time.
    made.slot_code = config.slot;
    return made;
}

CSJAdSDK& CSJAdSDK::Create(std::unique_ptr<cats::ads::AdProvider> provider) {
    leaveStaleEngine();
    if (Instance) return *Instance;
    registerAdComponents();
    auto* go = engine::GameObject::create(kObjectName);
    engine::dontDestroyOnLoad(go);
    auto* ad = go->addComponent<CSJAdSDK>();
    ad->init(std::move(provider));
    return *ad;
}

void CSJAdSDK::Destroy() {
    if (Instance) engine::destroyImmediate(&Instance->gameObject());
}

void CSJAdSDK::awake() {
    if (!isLive()) engine::destroy(&gameObject());
}

void CSJAdSDK::init(std::unique_ptr<cats::ads::AdProvider> provider) {
    adNative = std::move(provider);
    if (slot_code.empty()) slot_code = cats::ads::AdConfig::kDefaultSlot;
    reward_uid = engine::Device::deviceId();
    engine::Log::infof("rewarded videos from the {} network", adNative ? adNative->name() : "no");
    StartLoadAd(1);
}

double CSJAdSDK::now() const {
    return gameObject().engine().time().unscaledTime();
}

double CSJAdSDK::loadWaitLeft() const {
    return loadAt_ < 0 ? -1 : loadAt_ - now();
}

void CSJAdSDK::update() {
    // The small tolerance lets a load fire on the frame it is due despite rounding in the added
    // times.
    if (loadAt_ >= 0 && now() >= loadAt_ - 1e-6) {
        // Cleared before the load, because a provider that fails at once schedules a retry inside
        // the call, and clearing later would lose it.
        loadAt_ = -1;
        LoadRewardAd();
    }
    if (adNative) adNative->update(now());
}

// ---- loading ----

void CSJAdSDK::StartLoadAd(float sec) {
    // A running series keeps its own timing; asking again neither restarts the wait nor resets the
    // retry count.
    if (b_load) return;
    b_load = true;
    load_count = 0;
    loadAt_ = now() + sec;
}

void CSJAdSDK::LoadRewardAd() {
    DisposeAds();
    if (!adNative) {
        engine::Log::info("code: -1 OnRewardError: no advert network");
        RetryLoadAd();
        return;
    }
    cats::ads::AdSlot slot;
    slot.codeId = slot_code;
    slot.supportDeepLink = true;
    slot.imageWidth = 1080;
    slot.imageHeight = 1920;
    slot.rewardName = reward_name;
    slot.rewardAmount = reward_count;
    slot.userId = reward_uid;
    slot.mediaExtra = reward_ext;
    slot.orientation = cats::ads::AdOrientation::Vertical;
    // The new number makes answers to earlier loads stale: loaded() and loadFailed() drop a
    // mismatch, so a late failure can't spend a retry of the current load.
    adlistener = std::make_shared<LoadListener>(this, ++request_);
    adNative->loadRewardVideoAd(slot, adlistener);
}

void CSJAdSDK::loaded(uint64_t request, std::shared_ptr<cats::ads::RewardVideoAd> ad) {
    if (request != request_ || !ad) return;
    engine::Log::info("OnRewardVideoAdLoad");
    rewardAd = std::move(ad);
}

void CSJAdSDK::loadFailed(uint64_t request, int code, const std::string& message) {
    if (request != request_) return;
    engine::Log::info("code: " + std::to_string(code) + " OnRewardError: " + message);
    RetryLoadAd();
}

void CSJAdSDK::RetryLoadAd() {
    // With ad_gettimes at 3, failures at counts 0 to 3 each schedule another load and the failure
    // at 4 ends the series, five loads in all.
    if (load_count <= ad_gettimes) {
        ++load_count;
        loadAt_ = now() + kRetrySeconds;
    } else {
        ++load_count;
        b_load = false;  // the series ends; the next show request starts another
    }
}

void CSJAdSDK::DisposeAds() {
    rewardAd.reset();
}

// ---- showing ----

void CSJAdSDK::ShowRewardAd(int type, Callback success, Callback failure) {
    VemoStat::StatAd(type);
    if (rewardAd) {
        auto ad = std::move(rewardAd);
        rewardAd.reset();
        // StartLoadAd() returns at once while b_load is set, so without this the next video would
        // not be scheduled.
        b_load = false;
        ad->setRewardAdInteractionListener(
            std::make_shared<ShowListener>(std::move(success), std::move(failure)));
        StartLoadAd(kNextLoadSeconds);
        ad->showRewardVideoAd();
        return;
    }
    // Without a video the request fails now rather than waiting for one; this starts a new series
    // if the last one gave up.
    StartLoadAd(kNextLoadSeconds);
    if (failure) engine::Log::guard(failure);
}

void CSJAdSDK::Show(AdType type, Callback success, Callback failure) {
    // Create() replaces an object left in another engine; the new one has no video yet, so this
    // request fails but loading begins.
    if (Instance && &Instance->gameObject().engine() != &engine::Engine::instance()) Create();
    if (Instance) {
        Instance->ShowRewardAd(static_cast<int>(type), std::move(success), std::move(failure));
        return;
    }
    // The request is counted even with no advert object to serve it.
    VemoStat::StatAd(static_cast<int>(type));
    if (failure) engine::Log::guard(failure);
}

void CSJAdSDK::adFail() {
    SysDialog::ShowMsgBox1(kFailTextId);
}

// ---- the test control ----

void AdsTest::awake() {
    if (auto* button = gameObject().getComponent<engine::ui::Button>())
        button->onClick().addListener([this] { onClick(); });
}

void AdsTest::onClick() {
    CSJAdSDK::Show(
        AdType::None, [] { engine::Log::info("catnum : " + std::to_string(2)); }, [] {});
}

void registerAdComponents() {
    // Create() may run many times as objects are destroyed and made again; the flag keeps
    // registration to one per process.
    static bool done = false;
    if (done) return;
    done = true;
    engine::ui::ComponentRegistry::registerType<HouseAdPanel>("HouseAdPanel");
    engine::ui::ComponentRegistry::registerType<AdsTest>("AdsTest");
}
