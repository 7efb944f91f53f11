// Test and benchmark programs run as the game does: the engine is given the program's identity
// before main(), so CATS_LOG, CATS_DATA_DIR and CATS_CONTENT mean to them what they mean to cats.
#include "app/AppIdentity.h"

namespace {
const bool given = (cats::app::useAppIdentity(), true);
}  // namespace
