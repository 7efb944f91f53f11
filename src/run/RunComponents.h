// Registers the run's template components: UI_MapPanel, RunTapArea, UI_SelectMapsPanel,
// UI_MapGroupItem and UI_BattleResultPanel. Safe to call more than once.
#pragma once

void registerRunComponents();
