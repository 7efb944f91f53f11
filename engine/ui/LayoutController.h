// Components that place their children themselves (layout groups, list views). The layout pass
// asks them before it lays out the children, so the children's rects follow at once.
#pragma once

namespace engine::ui {

class RectTransform;

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void controlLayout(RectTransform& self) = 0;
};

}  // namespace engine::ui
