// A vertical two-colour gradient over a graphic: every vertex takes the colour between
// bottomColor (lowest vertex) and topColor (highest vertex), per RGBA byte.
//
// Layout space has y growing downwards, so the highest vertex is the one with the smallest y.
// A graphic of no height gets topColor everywhere.
#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/Types.h"
#include "engine/ui/LayoutMath.h"
#include "engine/ui/MeshModifier.h"
#include "engine/ui/Template.h"

using UIVertex = engine::ui::UIVertex;

// Acts on the graphic of its own object whenever that graphic is drawn.
class Gradient3 : public engine::Behaviour,
                  public engine::ui::ITemplateReadable,
                  public engine::ui::IMeshModifier {
public:
    engine::render::Rgba topColor{255, 255, 255, 255};
    engine::render::Rgba bottomColor{0, 0, 0, 255};

    // The triangle list of the graphic, recoloured in place.
    void modifyMesh(std::vector<UIVertex>& vertices) override;

    // Template keys "topColor", "bottomColor" as "#rrggbb" or "#rrggbbaa".
    void readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext& ctx) override;
};
