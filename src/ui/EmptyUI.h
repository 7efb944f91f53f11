// An invisible touch area: a graphic with no mesh that still catches the pointer.
#pragma once

#include "engine/ui/Graphic.h"

class EmptyUI : public engine::ui::Graphic {
public:
    void draw(engine::ui::DrawContext&) override {}
};
