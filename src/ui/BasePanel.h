// Base of every panel class. A panel is the root object of an interface template; the panel
// manager opens it (OnEnter), may pause and resume it, and hides it (OnExit) instead of
// destroying it, so the next opening reuses the same object.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Template.h"
#include "src/ui/UIPanelType.h"

namespace engine {
class GameObject;
namespace ui {
class CanvasGroup;
}
}  // namespace engine

class BasePanel : public engine::Behaviour, public engine::ui::ITemplateReadable {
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

    // Template keys: "needAnimation" (bool), "uiType" ("Normal" or "PopUp").
    void readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext& ctx) override;

    // A scale animation from the current scale to itself, kept and played at once.
    void rebuildOpenAnimation(float seconds);

    engine::ui::CanvasGroup* canvasGroup = nullptr;
    // The kept open animation: made on the first opening (0.2 s), remade by the panel manager
    // when the panel is taken from its pool (0.3 s), and replayed by every OnEnter.
    engine::Tween _tween;
    bool m_needAnimation = true;
    UIFormType UIType = UIFormType::Normal;
    std::string name;

protected:
    void awake() override;
    void onDestroy() override;

private:
    void setInput(bool on);
    void playOpen();
    engine::Tween makeOpenTween(engine::Vec3 to, float seconds);

    engine::Vec3 openScale_{1, 1, 1};
    bool openScaleKnown_ = false;
};
