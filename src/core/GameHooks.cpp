/*
 * Holds the process-wide set of hooks, built on first use.
 */
#include "src/core/GameHooks.h"

GameHooks& GameHooks::instance() {
    static GameHooks hooks;
    return hooks;
}
