/*
 * Ties each board component class to the name by which templates ask for it, so the call has to
 * come before a template using these names is instantiated.
 */
#include "src/board/BoardComponents.h"

#include "engine/ui/Template.h"
#include "src/board/MoveCat.h"
#include "src/board/UI_CatControl.h"
#include "src/board/UI_CatItem.h"
#include "src/board/UI_GridPanel.h"

void registerBoardComponents() {
    using engine::ui::ComponentRegistry;
    ComponentRegistry::registerType<UI_GridPanel>("UI_GridPanel");
    ComponentRegistry::registerType<UI_CatItem>("UI_CatItem");
    ComponentRegistry::registerType<MoveCat>("MoveCat");
    ComponentRegistry::registerType<UI_CatControl>("UI_CatControl");
}
