// The short connection to the launch server; it keeps the built-in key bytes throughout.
#pragma once

#include "src/net/NetJsonClient.h"

class NetLaunchClient : public NetJsonClient {
public:
    static constexpr int maxsendsize = 131072;

    explicit NetLaunchClient(NetSide side = NetSide::Client)
        : NetJsonClient(262144, 10240, 262144, maxsendsize, side) {}
};
