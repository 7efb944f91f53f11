#include "src/run/RunComponents.h"

#include "engine/ui/Template.h"
#include "src/run/UI_BattleResultPanel.h"
#include "src/run/UI_MapPanel.h"
#include "src/run/UI_SelectMapsPanel.h"

void registerRunComponents() {
    using engine::ui::ComponentRegistry;
    ComponentRegistry::registerType<UI_MapPanel>("UI_MapPanel");
    ComponentRegistry::registerType<RunTapArea>("RunTapArea");
    ComponentRegistry::registerType<UI_SelectMapsPanel>("UI_SelectMapsPanel");
    ComponentRegistry::registerType<UI_MapGroupItem>("UI_MapGroupItem");
    ComponentRegistry::registerType<UI_BattleResultPanel>("UI_BattleResultPanel");
}
