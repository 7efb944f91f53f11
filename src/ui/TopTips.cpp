#include "src/ui/TopTips.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/UiText.h"

void TopTips::ShowTopTips(const std::string& text) {
    if (GlobalUI::Active) GlobalUI::Active->ShowTopTips(text);
}

void TopTips::ShowTopTips(int32_t id) {
    ShowTopTips(uiText(id));
}

ENGINE_UI_REFS(TopTips, m_TextLabel);

const std::string& TopTips::text() const {
    static const std::string empty;
    return m_TextLabel ? m_TextLabel->text() : empty;
}

void TopTips::build(engine::Vec3 position, float rotation) {
    startPos_ = position;
    startRot_ = rotation;
    transform().setLocalPosition(position);
    transform().setLocalRotationZ(rotation);
    group_ = gameObject().getComponent<engine::ui::CanvasGroup>();
    if (!group_) group_ = gameObject().addComponent<engine::ui::CanvasGroup>();
    group_->setAlpha(0);
    group_->setBlocksRaycasts(false);

    // Rise 200 with a fade in (0.5 s), hold (1 s), rise to 400 above the start with a fade out
    // (0.5 s), each step with the tween package's default ease; then back to the pool. One kept
    // tween drives the whole path, so a restart puts the tip back at its start exactly.
    const float total = 2 * kMoveSeconds + kHoldSeconds;
    _tween = engine::tween::value(0.0f, total, total, [this](float at) {
        const float y0 = startPos_.y;
        float y = y0 - kRise, alpha = 1.0f;
        if (at < kMoveSeconds && !renewed_) {
            const float k = engine::evaluateEase(engine::Ease::OutQuad, at / kMoveSeconds);
            y = y0 - kRise * k;
            alpha = k;
        } else if (at >= kMoveSeconds + kHoldSeconds) {
            const float k = engine::evaluateEase(
                engine::Ease::OutQuad,
                std::min(1.0f, (at - kMoveSeconds - kHoldSeconds) / kMoveSeconds));
            y = y0 - kRise - kRise * k;
            alpha = 1.0f - k;
        }
        // Pushed up by newer tips, easing there rather than jumping.
        const float dt = gameObject().engine().time().unscaledDeltaTime();
        stackShown_ += (stackTarget_ - stackShown_) * std::min(1.0f, dt * 14.0f);
        if (std::abs(stackTarget_ - stackShown_) < 0.5f) stackShown_ = stackTarget_;
        auto p = transform().localPosition();
        transform().setLocalPosition({p.x, y - stackShown_, p.z});
        if (group_) group_->setAlpha(alpha);
    });
    _tween.setEase(engine::Ease::Linear)
        .setAutoKill(false)
        .setLink(&gameObject())
        .onComplete([this] {
            if (GlobalUI::Active) GlobalUI::Active->DestroyTopTips(this);
        });
    _tween.pause();
}

void TopTips::startTip(const std::string& text) {
    transform().setLocalPosition(startPos_);
    transform().setLocalRotationZ(startRot_);
    if (group_) group_->setAlpha(0);
    if (m_TextLabel) m_TextLabel->setText(text);
    // The bubble as tall as the wrapped text needs.
    height_ = kMinHeight;
    if (m_TextLabel) {
        if (auto* rect = engine::ui::RectTransform::of(gameObject())) {
            const float need = m_TextLabel->preferredSize().y + 2 * kPadding;
            height_ = std::max(kMinHeight, need);
            if (std::abs(rect->rect().h - height_) > 0.5f) rect->setSize(rect->rect().w, height_);
        }
    }
    stackTarget_ = stackShown_ = 0;
    renewed_ = false;
    // Tips still showing move up to make room.
    if (auto* parent = transform().parent()) {
        for (size_t k = 0; k < parent->childCount(); ++k) {
            auto* other = parent->child(k)->gameObject().getComponent<TopTips>();
            if (!other || other == this || !other->gameObject().activeSelf() || !other->playing())
                continue;
            other->stackTarget_ += (height_ + other->height_) / 2 + kGap;
        }
    }
    _tween.restart();
}

void TopTips::renew() {
    renewed_ = true;
    _tween.restart();
}
