#include "src/ui/BasePanel.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace {

engine::Handle<engine::GameObject>& backdrop() {
    static engine::Handle<engine::GameObject> h;
    return h;
}

std::string className(const std::type_info& type) {
    int status = 0;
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
    name = className(typeid(*this)) + ">>";
    canvasGroup = gameObject().getComponent<engine::ui::CanvasGroup>();
    if (!canvasGroup) canvasGroup = gameObject().addComponent<engine::ui::CanvasGroup>();
}

void BasePanel::onDestroy() {}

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
    if (m_needAnimation && UIType == UIFormType::PopUp) {
        if (auto* bg = popupBackdrop()) bg->setActive(false);
    }
}

void BasePanel::playOpen() {}
