/*
 * Opens, pauses and hides a panel by switching its object's active state and the input flags of
 * its CanvasGroup. awake secures that group, which setInput works on; OnEnter turns input on and,
 * with m_needAnimation set, shows the shared backdrop for a pop-up and plays a scale-up from zero.
 * playOpen and rebuildOpenAnimation both replace _tween and record its end in openScale_, so an
 * opening cut short still knows its full size.
 */
#include "src/ui/BasePanel.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"

namespace {

// A function-local static is built at its first use, so the handle is ready whenever
// setPopupBackdrop is called.
engine::Handle<engine::GameObject>& backdrop() {
    static engine::Handle<engine::GameObject> h;
    return h;
}

std::string className(const std::type_info& type) {
    int status = 0;
    // The demangler allocates the buffer with malloc, hence the free below; on failure the raw
    // type name is used.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return out;
}

}  // namespace

BasePanel::BasePanel() = default;
BasePanel::~BasePanel() = default;

void BasePanel::setPopupBackdrop(engine::GameObject* go) {
    backdrop() = engine::Handle<engine::GameObject>(go);
}

engine::GameObject* BasePanel::popupBackdrop() {
    return backdrop().get();
}

void BasePanel::awake() {
    // In awake, typeid gives the most derived class; inside the constructor it would still be
    // BasePanel.
    name = className(typeid(*this)) + ">>";
    canvasGroup = gameObject().getComponent<engine::ui::CanvasGroup>();
    if (!canvasGroup) canvasGroup = gameObject().addComponent<engine::ui::CanvasGroup>();
}

void BasePanel::onDestroy() {}

void BasePanel::readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext&) {
    // A missing key keeps the value the member already has.
    m_needAnimation = props.value("needAnimation", m_needAnimation);
    const std::string type =
        props.value("uiType", std::string(UIType == UIFormType::PopUp ? "PopUp" : "Normal"));
    UIType = type == "PopUp" ? UIFormType::PopUp : UIFormType::Normal;
}

void BasePanel::setInput(bool on) {
    if (!canvasGroup) return;
    canvasGroup->setInteractable(on);
    canvasGroup->setBlocksRaycasts(on);
}

void BasePanel::OnEnter() {
    if (!gameObject().activeSelf()) gameObject().setActive(true);
    setInput(true);
    if (!m_needAnimation) return;
    if (UIType == UIFormType::PopUp) {
        if (auto* bg = popupBackdrop()) bg->setActive(true);
    }
    playOpen();
}

void BasePanel::OnPause() {
    setInput(false);
}

void BasePanel::OnResume() {
    setInput(true);
}

void BasePanel::OnExit() {
    setInput(false);
    gameObject().setActive(false);
    // Same condition as in OnEnter, so a panel that never showed the backdrop does not hide it.
    if (m_needAnimation && UIType == UIFormType::PopUp) {
        if (auto* bg = popupBackdrop()) bg->setActive(false);
    }
}

engine::Tween BasePanel::makeOpenTween(engine::Vec3 to, float seconds) {
    engine::Tween t = engine::tween::scale(transform(), to, seconds);
    // Without auto-kill the finished tween stays valid, and playOpen can read its duration.
    t.setEase(engine::Ease::OutBack).setAutoKill(false).setUnscaled(true);
    return t;
}

void BasePanel::rebuildOpenAnimation(float seconds) {
    // The scale the panel has now is where its next opening ends, unless it is still growing
    // from an opening, which ends at that opening's scale.
    const bool growing = _tween.valid() && _tween.isPlaying() && openScaleKnown_;
    const engine::Vec3 rest = growing ? openScale_ : transform().localScale();
    openScale_ = rest;
    openScaleKnown_ = true;
    if (_tween.valid()) _tween.kill();
    _tween = makeOpenTween(rest, seconds);
}

void BasePanel::playOpen() {
    // A panel entered again while it still pops open goes to its resting scale, not to the
    // half-grown one of the moment.
    const bool interrupted = _tween.valid() && _tween.isPlaying() && openScaleKnown_;
    const engine::Vec3 to = interrupted ? openScale_ : transform().localScale();
    openScale_ = to;
    openScaleKnown_ = true;
    // Zeroed after the target was read; the other way round the panel would grow towards 0.
    transform().setLocalScale({0, 0, 0});
    // Restarting the kept animation with a new end value: same length, new tween.
    const float seconds = _tween.valid() ? _tween.duration() : kFirstOpenSeconds;
    // Killed after its duration was read, so 0.3 s set by rebuildOpenAnimation carries over to
    // this opening.
    if (_tween.valid()) _tween.kill();
    _tween = makeOpenTween(to, seconds);
}
