// MoveCat: drags a cat view. Past the event system's threshold the cat leaves its cell for the
// grid's parent (so it is drawn above every cell and the delete area), follows the pointer and
// lets rays through; at release the drop controller resolves what lies beneath.
//
// One cat is dragged at a time: a second pointer, a box, or a cat that is not standing in its own
// cell (sliding for auto merge) does not start a drag. A view destroyed mid-drag (a rebuild)
// clears the drag state on its way out.
#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Signal.h"

namespace engine {
class GameObject;
}
class UI_CatItem;

class MoveCat : public engine::Behaviour,
                public engine::ui::IBeginDragHandler,
                public engine::ui::IDragHandler,
                public engine::ui::IEndDragHandler {
public:
    static constexpr int kRestOrder = 1;
    static constexpr int kDragOrder = 3;

    // (dragged cat) on each movement; (dragged cat, object under the pointer or null, begin cell)
    // at release.
    static engine::ui::Signal<UI_CatItem*>& m_OnDrag();
    static engine::ui::Signal<UI_CatItem*, engine::GameObject*, engine::GameObject*>& m_OnEndDrag();
    // The view being dragged, if any.
    static UI_CatItem* dragged();

    void onBeginDrag(engine::ui::PointerEventData& e) override;
    void onDrag(engine::ui::PointerEventData& e) override;
    void onEndDrag(engine::ui::PointerEventData& e) override;

    bool isDrag = false;  // the cat has left its cell
    bool isDragging() const { return active_; }

protected:
    void awake() override;
    void onDisable() override;

private:
    void Cancel();
    void Finish();

    UI_CatItem* cat_ = nullptr;
    engine::Handle<engine::GameObject> beginCell_;
    engine::Vec3 offset{};
    int pointer_ = -1;
    bool active_ = false;
};
