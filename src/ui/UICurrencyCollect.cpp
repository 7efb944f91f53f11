/*
 * Plays a burst of currency icons that scatter from a start point, pause and fly to a target.
 * BoombToCollectCurrency creates a holder object and starts the burst routine, which fills the
 * holder with copies of the template icon, moves them frame by frame, plays the sound and destroys
 * the holder. StopAni cuts this short. The holder's handle is shared between them and is reset
 * when either one finishes.
 */
#include "src/ui/UICurrencyCollect.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SoundPlayer.h"
#include "src/base/GameRandom.h"

void UICurrencyCollect::readTemplate(const nlohmann::json& props,
                                     engine::ui::InstantiateContext& ctx) {
    // Both keys name objects that may come later in the file.
    const std::string iconPath = props.value("icon", "");
    const std::string targetPath = props.value("target", "");
    // The context is captured by reference, so the deferred step has to run while it still exists.
    ctx.defer([this, &ctx, iconPath, targetPath] {
        if (!iconPath.empty()) {
            if (auto* go = ctx.require(iconPath, "UICurrencyCollect.icon"))
                icon = go->getComponent<engine::ui::Image>();
        }
        if (!targetPath.empty()) target = ctx.require(targetPath, "UICurrencyCollect.target");
    });
}

void UICurrencyCollect::start() {
    // The start place is recorded once, here or in BoombToCollectCurrency, whichever runs first;
    // later moves of the object do not change it.
    if (!startSet_) {
        _startPos = transform().localPosition();
        startSet_ = true;
    }
    // The icon is just a pattern for the copies, so it is hidden itself.
    if (icon) icon->gameObject().setActive(false);
}

std::string UICurrencyCollect::sprite() const {
    return icon ? icon->sprite() : std::string();
}

void UICurrencyCollect::setSprite(const std::string& path) {
    if (icon) icon->setSprite(path);
}

// The division drops the fraction and the clamp decides the rest. With maxIcon 8 and minIcon 3, a
// maxCurrency of 4 gives 2 per unit, 16 in all, cut to 8; a maxCurrency of 20 gives 0, raised to
// 3. minIcon must not exceed maxIcon.
int32_t UICurrencyCollect::iconCount() const {
    const int32_t perCurrency = maxCurrency > 0 ? 10 / maxCurrency : 0;
    return std::clamp(maxIcon * perCurrency, minIcon, maxIcon);
}

void UICurrencyCollect::BoombToCollectCurrency() {
    if (!startSet_) {
        _startPos = transform().localPosition();
        startSet_ = true;
    }
    const engine::Vec3 to = target ? target->transform().localPosition() : engine::Vec3{};
    // A call during a running burst is ignored, so there is one holder at a time.
    if (isPlaying()) return;
    auto* holder = engine::GameObject::create("CurrencyHolder", &transform());
    engine::ui::ensureRect(*holder);
    holder->transform().setLocalPosition(_startPos);
    parentOfCurrency = engine::Handle<engine::GameObject>(holder);
    ani = startRoutine(burst(iconCount(), to));
}

void UICurrencyCollect::StopAni() {
    if (!isPlaying()) return;
    // The routine holds plain pointers to the icons, so it must be stopped before the holder they
    // hang under is destroyed. A burst stopped before its end plays no sound.
    stopAllRoutines();
    ani = {};
    if (auto* h = parentOfCurrency.get()) engine::destroyImmediate(h);
    parentOfCurrency.reset();
}

engine::Routine UICurrencyCollect::burst(int32_t count, engine::Vec3 to) {
    engine::GameObject* holder = parentOfCurrency.get();
    std::vector<engine::Transform*> icons;
    for (int32_t i = 0; i < count && holder; ++i) {
        auto* go = engine::GameObject::create("Icon", &holder->transform());
        auto& rect = engine::ui::ensureRect(*go);
        auto* img = go->addComponent<engine::ui::Image>();
        // The flying icons must not catch presses meant for the controls beneath them.
        img->setRaycastTarget(false);
        if (icon) {
            img->setSprite(icon->sprite());
            img->setColor(icon->color());
            const auto size = engine::ui::RectTransform::of(icon->gameObject())->size();
            rect.setSize(size.x, size.y);
            go->transform().setLocalScale(icon->transform().localScale());
        }
        icons.push_back(&go->transform());
    }
    const auto& time = engine::Engine::instance().time();

    // Outwards: each icon to a random point of the disc around where it starts.
    std::vector<engine::Vec3> from, goal;
    for (auto* t : icons) {
        // The square root spreads the points evenly over the disc's area; without it they would
        // crowd at the centre. A random value of 0.25 gives half the radius, and that inner circle
        // is a quarter of the area.
        const double r = std::sqrt(GameRandom::Value());
        const double a = GameRandom::Value() * 2.0 * std::numbers::pi;
        from.push_back(t->localPosition());
        goal.push_back(t->localPosition() + engine::Vec3(static_cast<float>(r * std::cos(a)),
                                                         static_cast<float>(r * std::sin(a))) *
                                                range);
    }
    for (float timer = 0;;) {
        co_await engine::NextFrame{};
        timer += time.deltaTime();
        // Tested before the division, so a timeToBoom of zero ends the step without dividing by
        // it.
        if (timer >= timeToBoom) break;
        const float k = timer / timeToBoom;
        for (size_t i = 0; i < icons.size(); ++i)
            icons[i]->setLocalPosition(from[i] + (goal[i] - from[i]) * k);
    }
    co_await engine::WaitForSeconds{timeToStop};

    // The flight ends on the counter wherever it sits in the hierarchy: its place seen from the
    // holder (the counter's bare local position only agrees when both share a parent).
    engine::Vec3 aim = to;
    // Worked out after the pause and once for the whole flight, so a counter that moves during the
    // flight is not followed. Without a usable target the position read at the start serves.
    if (holder && target && !target->isDestroyed())
        aim = holder->transform().worldToLocal(target->transform().position());
    // The scatter loop ends without setting the icons on their goals, so the flight starts from
    // where they really stand to avoid a jump.
    for (size_t i = 0; i < icons.size(); ++i) from[i] = icons[i]->localPosition();
    for (float timer = 0;;) {
        co_await engine::NextFrame{};
        timer += time.deltaTime();
        if (timer >= timeToCollect) break;
        const float k = timer / timeToCollect;
        for (size_t i = 0; i < icons.size(); ++i)
            icons[i]->setLocalPosition(from[i] + (aim - from[i]) * k);
    }
    // The counter rings as the coins land (the burst's own sound player, when it has one).
    if (auto* sound = gameObject().getComponent<engine::ui::SoundPlayer>()) sound->play();
    // Destroying the holder takes all the icons with it; they are its children.
    if (auto* h = parentOfCurrency.get()) engine::destroy(h);
    parentOfCurrency.reset();
}
