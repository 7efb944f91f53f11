#include "src/platform/VemoConnector.h"

std::string VemoConnector::GetDid() {
    // No vendor library is linked into this build.
    return {};
}
