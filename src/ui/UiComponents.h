// Makes the game's interface classes known to the template loader by the names templates use.
#pragma once

void registerGameUiComponents();
