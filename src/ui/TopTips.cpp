#include "src/ui/TopTips.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/UiText.h"

namespace {
// Canvas groups are alpha targets for fades.
class GroupAlpha final : public engine::AlphaTarget {
public:
    explicit GroupAlpha(engine::ui::CanvasGroup* g) : g_(g) {}
    float alpha() const override { return g_->alpha(); }
    void setAlpha(float a) override { g_->setAlpha(a); }

private:
    engine::ui::CanvasGroup* g_;
};
}  // namespace

void TopTips::ShowTopTips(const std::string& text) {
    if (GlobalUI::Active) GlobalUI::Active->ShowTopTips(text);
}

void TopTips::ShowTopTips(int32_t id) {
    ShowTopTips(uiText(id));
}

void TopTips::describeRefs(engine::ui::RefBinder& b) {
    b.bind("m_TextLabel", m_TextLabel);
}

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

    // Up is towards smaller y in layout space.
    auto& t = transform();
    auto fadeTarget = std::make_shared<GroupAlpha>(group_);
    auto fade = [fadeTarget](float to) { return engine::tween::fade(*fadeTarget, to, kMoveSeconds); };
    _tween = engine::tween::sequence();
    _tween.append(engine::tween::localMoveY(t, position.y - kRise, kMoveSeconds))
        .join(fade(1.0f))
        .appendInterval(kHoldSeconds)
        .append(engine::tween::localMoveY(t, position.y - 2 * kRise, kMoveSeconds))
        .join(fade(0.0f))
        .appendCallback([this, fadeTarget] {
            if (GlobalUI::Active) GlobalUI::Active->DestroyTopTips(this);
        });
    _tween.setAutoKill(false).setLink(&gameObject());
    _tween.pause();
}

void TopTips::StartTip(const std::string& text) {
    transform().setLocalPosition(startPos_);
    transform().setLocalRotationZ(startRot_);
    if (group_) group_->setAlpha(0);
    _tween.restart();
    if (m_TextLabel) m_TextLabel->setText(text);
}
