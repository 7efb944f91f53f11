// Registers the board's component types for the interface templates: UI_GridPanel, UI_CatItem,
// MoveCat and UI_CatControl.
#pragma once

void registerBoardComponents();
