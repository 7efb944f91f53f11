// Base of every panel class. A panel is the root object of an interface template; the panel
// manager opens it (OnEnter), may pause and resume it, and hides it (OnExit) instead of
// destroying it, so the next opening reuses the same object.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "src/ui/UIPanelType.h"

namespace engine {
class GameObject;
namespace ui {
class CanvasGroup;
}
namespace tween {
class Tween;
}
}  // namespace engine

class BasePanel : public engine::Behaviour {
public:
    static constexpr float kFirstOpenSeconds = 0.2f;

    BasePanel();
    ~BasePanel() override;

    virtual void OnEnter();
    virtual void OnPause();
    virtual void OnResume();
    virtual void OnExit();

    // The dark layer that sits behind an open pop-up; the main scene sets it.
    static void setPopupBackdrop(engine::GameObject* backdrop);
    static engine::GameObject* popupBackdrop();

    engine::ui::CanvasGroup* canvasGroup = nullptr;
    // The kept open animation; built on the first opening and restarted after that.
    std::shared_ptr<engine::tween::Tween> _tween;
    bool m_needAnimation = true;
    UIFormType UIType = UIFormType::Normal;
    std::string name;

protected:
    void awake() override;
    void onDestroy() override;

private:
    void setInput(bool on);
    void playOpen();
};
