/*
 * Holds the one process-wide hook table, created on first use.
 */
#include "src/base/GameHooks.h"

GameHooks& GameHooks::instance() {
    static GameHooks hooks;
    return hooks;
}
