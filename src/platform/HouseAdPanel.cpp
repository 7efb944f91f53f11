// The house advert's three clips, written as tweens on the objects of its template, and the
// countdown that ends in the verified reward.
//
// Sections: tween helpers, opening and closing, the clip, countdown and end.
#include "src/platform/HouseAdPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "src/ui/UiText.h"

// ---- tween helpers ----

namespace {

using engine::Ease;
using engine::LoopType;
using engine::Transform;
using engine::Tween;

// The row number is the clip number, so the rows must stay in the order of m_Clips and of the
// animate calls in play().
struct ClipLook {
    int32_t ctaText;
    const char* icon;
};
constexpr ClipLook kClips[] = {
    {45008, "ui/icons/coin.svg"},
    {45011, "ui/icons/shop.svg"},
    {45012, "ui/icons/gift_box.svg"},
};
// HouseAdProvider rotates through a kClipCount of its own, which has to grow together with this
// table for a new clip to get its turn.
constexpr int kClipCount = static_cast<int>(std::size(kClips));

// Replaces the first "{0}" only: "Reward in {0} s" with "5" gives "Reward in 5 s". A text without
// the marker comes back unchanged.
std::string fill0(std::string text, const std::string& value) {
    const auto at = text.find("{0}");
    if (at != std::string::npos) text.replace(at, 3, value);
    return text;
}

// Every tween of the clip: unscaled (an advert plays on while the game is paused) and tied to
// the panel, so a closed panel leaves nothing running.
class Clip {
public:
    Clip(engine::GameObject& root, engine::GameObject& owner) : root_(root), owner_(owner) {}

    // A path missing from the template costs a warning and that one effect; the helpers skip a
    // null, so the rest of the clip and the countdown go on.
    Transform* at(const char* path) const {
        Transform* t = root_.transform().find(path);
        if (!t) engine::Log::warningf("house ad: no '{}' in its clip", path);
        return t;
    }
    Tween keep(Tween t) const { return t.setUnscaled().setLink(&owner_); }

    // The target is worked out from the position at the call, not at the end of `delay`.
    void moveBy(const char* path, float dx, float dy, float seconds, float delay = 0,
                Ease ease = Ease::Linear) const {
        if (Transform* t = at(path)) {
            const engine::Vec3 p = t->localPosition();
            keep(engine::tween::localMove(*t, {p.x + dx, p.y + dy, p.z}, seconds)
                     .setDelay(delay)
                     .setEase(ease));
        }
    }
    // Up by `height` and back down to where it stood.
    void jump(const char* path, float height, float half, float delay) const {
        if (Transform* t = at(path)) {
            const float y = t->localPosition().y;
            // Up is the smaller y in this layout, hence y - height. The wait is the first part of
            // the sequence, so both halves shift with it.
            keep(engine::tween::sequence()
                     .appendInterval(delay)
                     .append(engine::tween::localMoveY(*t, y - height, half).setEase(Ease::OutQuad))
                     .append(engine::tween::localMoveY(*t, y, half).setEase(Ease::InOutQuad)));
        }
    }
    // Starts `dx, dy` away and arrives where the template put it.
    void arrive(const char* path, float dx, float dy, float seconds, float delay = 0) const {
        if (Transform* t = at(path)) {
            const engine::Vec3 p = t->localPosition();
            // Displaced at once, before the tween starts, so that during `delay` the object waits
            // at the offset instead of standing at its goal.
            t->setLocalPosition({p.x + dx, p.y + dy, p.z});
            keep(engine::tween::localMove(*t, p, seconds).setDelay(delay).setEase(Ease::OutBack));
        }
    }
    void popIn(const char* path, float seconds, float delay = 0) const {
        if (Transform* t = at(path)) {
            // The template's scale must be read before it is zeroed, as it is the goal of the
            // tween.
            const engine::Vec3 s = t->localScale();
            t->setLocalScale({0, 0, 1});
            keep(engine::tween::scale(*t, s, seconds).setDelay(delay).setEase(Ease::OutBack));
        }
    }
    // Swings between the present scale and `to` without end; only the link to the panel set by
    // keep() stops it.
    void pulse(const char* path, float to, float seconds, float delay = 0) const {
        if (Transform* t = at(path))
            keep(engine::tween::scale(*t, to, seconds)
                     .setDelay(delay)
                     .setEase(Ease::InOutQuad)
                     .setLoops(-1, LoopType::Yoyo));
    }
    void bob(const char* path, float dy, float seconds, float delay = 0) const {
        if (Transform* t = at(path))
            keep(engine::tween::localMoveY(*t, t->localPosition().y + dy, seconds)
                     .setDelay(delay)
                     .setEase(Ease::InOutQuad)
                     .setLoops(-1, LoopType::Yoyo));
    }
    void wobble(const char* path, float degrees, float seconds) const {
        if (Transform* t = at(path)) {
            // Starting at one extreme makes the swing even: 8 degrees runs from -8 to 8 and back.
            t->setLocalRotationZ(-degrees);
            keep(engine::tween::localRotate(*t, degrees, seconds)
                     .setEase(Ease::InOutQuad)
                     .setLoops(-1, LoopType::Yoyo));
        }
    }
    void fade(const char* path, float from, float to, float seconds, float delay = 0,
              int loops = 1) const {
        Transform* t = at(path);
        if (!t) return;
        auto* g = t->gameObject().getComponent<engine::ui::Graphic>();
        if (!g) return;
        // Set now, so a delayed fade already shows `from` while it waits. With `loops` at -1 it
        // goes back and forth for as long as the panel lives.
        g->setAlpha(from);
        keep(engine::tween::fade(*g, to, seconds)
                 .setDelay(delay)
                 .setEase(Ease::InOutQuad)
                 .setLoops(loops, LoopType::Yoyo));
    }
    // Caught by the running cat: a quick swell and gone.
    void collect(const char* path, float delay) const {
        if (Transform* t = at(path)) {
            // Swell and fade share the same delay and 0.25 s, so an object collected at 2.6 s is
            // invisible by 2.85 s.
            keep(engine::tween::scale(*t, 1.7f, 0.25f).setDelay(delay).setEase(Ease::OutQuad));
            if (auto* g = t->gameObject().getComponent<engine::ui::Graphic>())
                keep(engine::tween::fade(*g, 0, 0.25f).setDelay(delay));
        }
    }

private:
    engine::GameObject& root_;
    engine::GameObject& owner_;
};

}  // namespace

// ---- opening and closing ----

HouseAdPanel* HouseAdPanel::Open(int clip, int32_t rewardAmount, const std::string& rewardName,
                                 std::shared_ptr<cats::ads::RewardAdInteractionListener> listener) {
    auto* go = engine::ui::TemplateLibrary::instance().instantiate(kTemplate, nullptr);
    if (!go) return nullptr;
    auto* panel = go->getComponent<HouseAdPanel>();
    if (!panel) {
        engine::Log::errorf("{} has no HouseAdPanel", kTemplate);
        // An instance without the component has nothing to run or close it, so it must not stay
        // behind.
        engine::destroy(go);
        return nullptr;
    }
    engine::dontDestroyOnLoad(go);
    // The listener and the reward have to be in place before play(), which reports onAdShow before
    // Open returns.
    panel->listener_ = std::move(listener);
    panel->rewardAmount_ = rewardAmount;
    panel->rewardName_ = rewardName;
    panel->play(clip);
    return panel;
}

ENGINE_UI_REFS(HouseAdPanel, m_Clips, m_CountdownBox, m_Countdown, m_CloseBtn, m_Caption, m_CtaText,
               m_Icon, m_Progress);

void HouseAdPanel::awake() {
    if (m_CloseBtn) {
        m_CloseBtn->onClick().addListener([this] { Close(); });
        // Hidden until finish() shows it again; this is what keeps the viewer in the clip until
        // the countdown ends.
        m_CloseBtn->gameObject().setActive(false);
    }
}

void HouseAdPanel::onDestroy() {
    // Gone without a close (a scene torn down, the process ending): an aborted view.
    if (!closed_) {
        // Close() sets the same flag before it destroys the object, so the listener hears of one
        // close whichever way the panel goes.
        closed_ = true;
        if (auto l = std::move(listener_)) l->onAdClose();
    }
}

void HouseAdPanel::Close() {
    if (closed_) return;
    closed_ = true;
    // The listener moves to a local because it is called last, after the panel's object was given
    // up; from there on no member may be touched.
    auto l = std::move(listener_);
    listener_.reset();
    engine::destroy(&gameObject());
    if (l) l->onAdClose();
}

bool HouseAdPanel::closable() const {
    return m_CloseBtn && m_CloseBtn->gameObject().activeSelf();
}

// ---- the clip ----

void HouseAdPanel::play(int clip) {
    // Wraps any number into the table, negative ones too: 4 becomes 1, and -1 becomes 2, where a
    // single % would leave -1.
    clip_ = ((clip % kClipCount) + kClipCount) % kClipCount;
    for (size_t i = 0; i < m_Clips.size(); ++i)
        if (m_Clips[i]) m_Clips[i]->setActive(static_cast<int>(i) == clip_);
    const ClipLook& look = kClips[clip_];
    if (m_CtaText) m_CtaText->setText(uiText(look.ctaText));
    if (m_Icon) m_Icon->setSprite(look.icon);
    if (m_Caption) m_Caption->setText(uiText(kWatchText));
    // If the template lacks this clip's object, only the animation is dropped; the countdown still
    // runs and ends in the reward.
    if (clip_ < static_cast<int>(m_Clips.size()) && m_Clips[clip_]) {
        engine::GameObject& root = *m_Clips[clip_];
        if (clip_ == 0) animateCatRun(root);
        if (clip_ == 1) animateShop(root);
        if (clip_ == 2) animateFestival(root);
    }
    // Fills in the full time at once, so the template's placeholder is not seen until the first
    // update.
    showTime();
    if (listener_) listener_->onAdShow();
}

void HouseAdPanel::animateCatRun(engine::GameObject& root) {
    const Clip c(root, gameObject());
    // The path scrolls under the cat at 152 px/s; the cat hops, clears the gap that reaches it
    // at 2.7 s (taking the pearl above it) and catches the coins at x 0 and 380 of the path as
    // they pass.
    c.moveBy("Path", -760, 0, kClipSeconds);
    c.pulse("Cat", 1.06f, 0.18f);
    // Takes off at 2.25 s, is highest at 2.6 s, just as the pearl is collected, and lands at 2.95
    // s, with the gap passing at 2.7 s in between.
    c.jump("Cat", 260, 0.35f, 2.25f);
    c.collect("Path/Pearl", 2.6f);
    for (const char* coin : {"Path/Coin0", "Path/Coin3", "Path/Coin4", "Path/Coin5"})
        c.bob(coin, -24, 0.4f);
    // The two times follow from the scroll speed: the coins lie 380 px apart, and 380 / 152 = 2.5
    // s separates 1.4 from 3.9. Changing the path's distance or kClipSeconds means working them
    // out again.
    c.collect("Path/Coin1", 1.4f);
    c.collect("Path/Coin2", 3.9f);
    c.arrive("Title", 0, -420, 0.6f);
    c.fade("Slogan", 0, 1, 0.5f, 0.5f);
    c.pulse("Badge", 1.12f, 0.5f);
}

void HouseAdPanel::animateShop(engine::GameObject& root) {
    const Clip c(root, gameObject());
    c.popIn("Ribbon", 0.4f);
    c.wobble("Icon", 8, 0.6f);
    c.popIn("Cards/Card0", 0.45f, 0.3f);
    c.popIn("Cards/Card1", 0.45f, 0.6f);
    c.popIn("Cards/Card2", 0.45f, 0.9f);
    // Begins at 1.6 s, after the last card has settled at 0.9 + 0.45 = 1.35 s.
    c.pulse("Cards/Card1/Cat", 1.1f, 0.4f, 1.6f);
    c.fade("Sparkle0", 0.2f, 1, 0.5f, 0, -1);
    c.fade("Sparkle1", 1, 0.2f, 0.6f, 0, -1);
    c.pulse("Sparkle0", 1.3f, 0.5f);
    c.fade("Headline", 0, 1, 0.5f, 1.3f);
    c.fade("Sub", 0, 1, 0.5f, 1.7f);
}

void HouseAdPanel::animateFestival(engine::GameObject& root) {
    const Clip c(root, gameObject());
    // Distances to fall, not positions: each is added to the gift's y in the template. One entry
    // is needed per gift.
    const float landings[] = {1580, 1640, 1600, 1560, 1620, 1590};
    for (int i = 0; i < 6; ++i) {
        const std::string gift = "Gifts/Gift" + std::to_string(i);
        // The last gift starts at 0.3 + 0.55 * 5 = 3.05 s and lands 1.4 s later at 4.45 s, still
        // inside the five seconds.
        const float delay = 0.3f + 0.55f * static_cast<float>(i);
        c.moveBy(gift.c_str(), 0, landings[i], 1.4f, delay, Ease::OutQuad);
        if (Transform* t = c.at(gift.c_str()))
            c.keep(engine::tween::localRotate(*t, i % 2 ? 300.0f : -300.0f, 1.4f,
                                              engine::RotateMode::Relative)
                       .setDelay(delay));
    }
    for (int i = 0; i < 6; ++i) {
        const std::string star = "Stars/Star" + std::to_string(i);
        // Each star has its own half period, from 0.4 s to 1.05 s, so they don't twinkle in step.
        c.pulse(star.c_str(), 0.6f, 0.4f + 0.13f * static_cast<float>(i));
    }
    c.pulse("Cat", 1.06f, 0.6f);
    c.arrive("CatLeft", -700, 0, 0.6f, 0.4f);
    c.arrive("CatRight", 700, 0, 0.6f, 0.6f);
    c.popIn("Title", 0.5f);
    c.fade("Sub", 0, 1, 0.5f, 0.6f);
}

// ---- countdown and end ----

float HouseAdPanel::secondsLeft() const {
    return std::max(0.0f, kClipSeconds - elapsed_);
}

std::string HouseAdPanel::countdownText() const {
    return m_Countdown ? m_Countdown->text() : std::string();
}

void HouseAdPanel::update() {
    // finish() must run once, since it reports the reward; after it, or after a close, time no
    // longer counts.
    if (finished_ || closed_) return;
    // Unscaled like the clip's tweens, so pictures and countdown stay together while the game is
    // paused.
    elapsed_ += gameObject().engine().time().unscaledDeltaTime();
    showTime();
    // The small margin absorbs rounding in the summed frame times, which could otherwise cost one
    // more frame.
    if (elapsed_ >= kClipSeconds - 1e-4f) finish();
}

void HouseAdPanel::showTime() {
    // Rounds up, so 4.2 s left reads 5 and 0 appears only at the end. The margin keeps a float
    // error such as 3.00005 from showing 4.
    const int whole = static_cast<int>(std::ceil(secondsLeft() - 1e-4f));
    if (m_Countdown) m_Countdown->setText(fill0(uiText(kCountdownText), std::to_string(whole)));
    if (m_Progress) m_Progress->setFillAmount(std::min(1.0f, elapsed_ / kClipSeconds));
}

void HouseAdPanel::finish() {
    finished_ = true;
    if (m_CountdownBox) m_CountdownBox->setActive(false);
    if (m_CloseBtn) m_CloseBtn->gameObject().setActive(true);
    if (m_Caption) m_Caption->setText(uiText(kRewardedText));
    if (m_Progress) m_Progress->setFillAmount(1);
    // A copy, not a move: listener_ is still needed for the onAdClose that follows, and the copy
    // keeps the listener alive if a callback closes the panel.
    if (auto l = listener_) {
        l->onVideoComplete();
        l->onRewardVerify(true, rewardAmount_, rewardName_);
    }
}
