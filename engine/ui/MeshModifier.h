// A component that changes the vertices of the graphic on its object each time the graphic is
// drawn: recolouring (gradients), moving or removing them.
#pragma once

#include <vector>

#include "engine/render/Types.h"
#include "engine/ui/LayoutMath.h"

namespace engine::ui {

// Positions are in layout space (y down), colours before the canvas groups' fade.
struct UIVertex {
    Point position;
    render::Rgba color;
};

class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    // `vertices` is a triangle list, two triangles (corners 0-1-2 and 0-2-3) per quad. Any
    // multiple of six may be left; an empty list draws nothing.
    virtual void modifyMesh(std::vector<UIVertex>& vertices) = 0;
};

}  // namespace engine::ui
