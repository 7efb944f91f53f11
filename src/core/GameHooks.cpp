#include "src/core/GameHooks.h"

GameHooks& GameHooks::current() {
    static GameHooks hooks;
    return hooks;
}
