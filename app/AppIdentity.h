// Who the engine runs for: the one place that names this program to the engine. main() hands
// it over before anything else runs; the test programs are given it before their main().
#pragma once

#include "engine/identity/Identity.h"

#ifndef CATS_VERSION
#define CATS_VERSION "0.0.0"
#endif
#ifndef CATS_CONTENT_DIR
#define CATS_CONTENT_DIR ""
#endif

namespace cats::app {

inline engine::Identity appIdentity() {
    return {.name = "cats",
            .title = "Cats",
            // CATS_LOG, CATS_DATA_DIR, CATS_CONTENT: the names users already set.
            .envPrefix = "CATS_",
            .version = CATS_VERSION,
            .contentFolder = CATS_CONTENT_DIR,
            .icon = "ui/loading/logo.svg"};
}

inline void useAppIdentity() {
    engine::setIdentity(appIdentity());
}

}  // namespace cats::app
