// The bridge to the device's vendor library, which knows the device id. On a device without
// that library (every desktop build) the id is empty and the engine's device id stands in
// where the statistics need one.
#pragma once

#include <string>

class VemoConnector {
public:
    static constexpr const char* kObjectName = "SDK Connector";

    void Init() {}
    // The vendor library's device id; empty when there is none.
    std::string GetDid();
};
