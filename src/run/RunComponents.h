// Registers the run's template components: the map, selection and result panels, and the
// challenge's run, progress bar, result, revive and ticket panels. Safe to call more than once.
#pragma once

void registerRunComponents();
