/*
 * Opens interface panels by kind, reusing one live instance of each and building the missing ones
 * from table row and template. PushPanel goes through GetPanel, then OnEnter, then records the
 * panel on the stack; closing takes the entry off the stack and then calls OnExit. Pool and stack
 * hold handles, so a panel that has been destroyed reads as null and has to be tested for. The
 * canvas roots found in awake are where new panels are attached.
 */
#include "src/ui/UIManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Template.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/UIFormData.h"
#include "src/ui/BasePanel.h"
#include "src/ui/UI_AutoAspect.h"

UIManager& UIManager::Instance() {
    // The static pointer may still name a manager whose component or scene object is already
    // destroyed, so both are tested. Nothing here assigns _Instance: the return relies on the new
    // component registering itself as the live one.
    if (!_Instance || _Instance->isDestroyed() || _Instance->gameObject().isDestroyed()) {
        auto* go = engine::GameObject::create("UIManager");
        go->addComponent<UIManager>();
    }
    return *_Instance;
}

// The roots are looked up once, by object name. A canvas that is absent leaves its handle empty,
// and uiRoot or mapRoot then gives null.
void UIManager::awake() {
    if (auto* canvas = engine::GameObject::find("Canvas")) {
        mUIRootTransform = engine::Handle<engine::GameObject>(canvas);
        _canvasScaler = canvas->getComponent<engine::ui::CanvasScaler>();
    }
    if (auto* map = engine::GameObject::find("MapCanvas"))
        mMapRootTransform = engine::Handle<engine::GameObject>(map);
}

engine::Transform* UIManager::uiRoot() const {
    auto* go = mUIRootTransform.get();
    return go ? &go->transform() : nullptr;
}

engine::Transform* UIManager::mapRoot() const {
    auto* go = mMapRootTransform.get();
    return go ? &go->transform() : nullptr;
}

BasePanel* UIManager::GetPanel(UIPanelType kind) {
    const auto* forms = TableWrapper<UIFormData>::Instance;
    const UIFormData* row = forms ? forms->GetData(static_cast<int32_t>(kind)) : nullptr;
    if (!row) {
        engine::Log::errorf("panel {} has no UIForm row", static_cast<int>(kind));
        return nullptr;
    }
    // Loaded ahead of the pool lookup, so a missing template refuses the kind even if a pooled
    // panel lives.
    std::shared_ptr<const engine::ui::Template> tpl =
        engine::ui::TemplateLibrary::instance().load(row->Path);
    if (!tpl) {
        engine::Log::errorf("panel {}: template {} not found", static_cast<int>(kind), row->Path);
        return nullptr;
    }

    if (auto it = mPanelPool.find(kind); it != mPanelPool.end()) {
        if (BasePanel* live = it->second.get()) {
            live->rebuildOpenAnimation(kPoolOpenSeconds);
            return live;
        }
        mPanelPool.erase(it);  // its object went with an earlier scene
    }

    // These two kinds go under the map canvas, or under the main canvas in a scene without one.
    const bool onMap = kind == UIPanelType::MAPPANEL || kind == UIPanelType::CHALLENGEPANEL;
    engine::Transform* parent = onMap && mapRoot() ? mapRoot() : uiRoot();
    const engine::Vec3 scale = tpl->rootScale();
    engine::GameObject* copy = tpl->instantiate(parent);
    if (!copy) return nullptr;
    copy->transform().setLocalPosition({0, 0, 0});
    copy->transform().setLocalScale(scale);

    auto* aspect = copy->addComponent<UI_AutoAspect>();
    // The scaler has to be handed over before Resize, which fits the panel to the screen at once.
    aspect->setCanvasScaler(_canvasScaler);
    aspect->Resize();

    BasePanel* panel = copy->getComponent<BasePanel>();
    if (!panel) {
        engine::Log::errorf("panel {}: template {} has no panel class", static_cast<int>(kind),
                            row->Path);
        engine::destroy(copy);
        return nullptr;
    }
    // Pooled only after the panel class is found; a copy without one is destroyed above and leaves
    // no entry.
    basepanel_ = engine::Handle<BasePanel>(panel);
    mPanelPool[kind] = basepanel_;
    return panel;
}

void UIManager::PushPanel(UIPanelType kind) {
    // Any panel over the main screen pauses auto merge; closing panels set it back.
    GameConfigData::stopAuto = kind != UIPanelType::MAINPANEL;
    BasePanel* panel = GetPanel(kind);
    if (!panel) return;
    panel->OnEnter();
    // A panel that is already open gets OnEnter again but keeps its old place in the stack, with
    // no second entry.
    const bool open = std::any_of(mPanelStack.begin(), mPanelStack.end(),
                                  [&](const Open& o) { return o.panel.get() == panel; });
    if (!open) mPanelStack.push_back({kind, engine::Handle<BasePanel>(panel)});
}

void UIManager::PushPanel(UIPanelType kind, bool isPopCurrentPanel) {
    // With main and A open, pushing B leaves main and B if true, and B alone if false.
    if (isPopCurrentPanel)
        HideCurrentPanel();
    else
        HideAllPanel();
    PushPanel(kind);
}

bool UIManager::BackToLasePanel() {
    if (mPanelStack.size() < 2) return false;
    if (mPanelStack.back().kind != UIPanelType::MAINPANEL) {
        // The entry is copied and popped before OnExit, so that code called from there sees a
        // stack without this panel.
        Open top = mPanelStack.back();
        mPanelStack.pop_back();
        if (BasePanel* p = top.panel.get()) p->OnExit();
    }
    if (BasePanel* p = mPanelStack.back().panel.get()) p->OnResume();
    return true;
}

void UIManager::HideCurrentPanel() {
    if (mPanelStack.empty()) return;
    Open top = mPanelStack.back();
    mPanelStack.pop_back();
    if (BasePanel* p = top.panel.get()) p->OnExit();
}

void UIManager::HideAllPanel() {
    while (!mPanelStack.empty()) HideCurrentPanel();
}

BasePanel* UIManager::pooled(UIPanelType kind) const {
    auto it = mPanelPool.find(kind);
    return it == mPanelPool.end() ? nullptr : it->second.get();
}

// Positions are kept: an entry whose panel was destroyed comes out as null.
std::vector<BasePanel*> UIManager::stack() const {
    std::vector<BasePanel*> out;
    for (const auto& o : mPanelStack) out.push_back(o.panel.get());
    return out;
}

BasePanel* UIManager::current() const {
    return mPanelStack.empty() ? nullptr : mPanelStack.back().panel.get();
}
