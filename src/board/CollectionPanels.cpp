/*
 * Gives the panel and card classes of the collection and worship screens the names their templates
 * look them up by, so it has to run before those templates are instantiated.
 */
#include "src/board/CollectionPanels.h"

#include "engine/ui/Template.h"
#include "src/board/UI_SelectCatItem.h"
#include "src/board/UI_SelectCatPanel.h"
#include "src/board/UI_WorshipItem.h"
#include "src/board/UI_WorshipPanel.h"

void registerCollectionPanels() {
    using engine::ui::ComponentRegistry;
    ComponentRegistry::registerType<UI_SelectCatPanel>("UI_SelectCatPanel");
    ComponentRegistry::registerType<UI_SelectCatItem>("UI_SelectCatItem");
    ComponentRegistry::registerType<UI_WorshipPanel>("UI_WorshipPanel");
    ComponentRegistry::registerType<UI_WorshipItem>("UI_WorshipItem");
}
