// The channel layer of this build: channel 8002, the account stored on the device (or, before
// the game server made one, the vendor's device id).
#pragma once

#include <memory>
#include <string>

#include "src/platform/SDK.h"
#include "src/platform/VemoConnector.h"

class Vemo : public SDK {
public:
    static constexpr int16_t kChannel = 8002;
    static constexpr const char* kAccountKey = "account";

    void _Init() override;
    // Keeps the account the game server made for this device and stores it at once.
    void SaveAccount(const std::string& acc) override;

    std::unique_ptr<VemoConnector> m_connector;
};
