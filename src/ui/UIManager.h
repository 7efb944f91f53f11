// The panel manager: opens panels by kind, keeps one pooled instance per kind and a stack of the
// open ones, so that a pop-up closes back to the panel below it. Panels are made on demand from
// their templates (the UIForm table names each kind's template) and hidden, not destroyed, when
// they close. One manager per scene, on the scene object "UIManager".
#pragma once

#include <map>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/LiveObject.h"
#include "src/ui/BasePanel.h"
#include "src/ui/UIPanelType.h"

namespace engine {
class Transform;
namespace ui {
class CanvasScaler;
}
}  // namespace engine

class UIManager : public engine::Behaviour,
                  public engine::LiveBehaviour<UIManager, engine::LiveWins::Last> {
public:
    static constexpr float kPoolOpenSeconds = 0.3f;

    // The manager of the current scene, made (with its scene object) when there is none.
    static UIManager& Instance();
    static inline UIManager* const& _Instance = live_;

    void PushPanel(UIPanelType kind);
    // Closes the current panel first (true) or every open panel (false).
    void PushPanel(UIPanelType kind, bool isPopCurrentPanel);
    bool BackToLasePanel();
    void HideCurrentPanel();
    void HideAllPanel();
    // The pooled panel of the kind, made when needed; null when its row or template is missing.
    BasePanel* GetPanel(UIPanelType kind);

    // The pooled panel of the kind if it lives, without touching it.
    BasePanel* pooled(UIPanelType kind) const;
    // The open panels, bottom first.
    std::vector<BasePanel*> stack() const;
    BasePanel* current() const;
    BasePanel* basepanel() const { return basepanel_.get(); }
    engine::Transform* uiRoot() const;
    engine::Transform* mapRoot() const;

protected:
    void awake() override;

private:
    struct Open {
        UIPanelType kind;
        engine::Handle<BasePanel> panel;
    };

    std::map<UIPanelType, engine::Handle<BasePanel>> mPanelPool;
    std::vector<Open> mPanelStack;
    engine::Handle<engine::GameObject> mUIRootTransform;
    engine::Handle<engine::GameObject> mMapRootTransform;
    engine::Handle<BasePanel> basepanel_;
    engine::ui::CanvasScaler* _canvasScaler = nullptr;
};
