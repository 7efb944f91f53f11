// The connection to the game server; its scramble keys come from the version reply.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/net/NetJsonClient.h"
#include "src/net/NetSpecial.h"

class NetGameClient : public NetJsonClient, public KeyBytesTaker<NetGameClient> {
public:
    static constexpr int maxsendsize = 512000;

    explicit NetGameClient(NetSide side = NetSide::Client)
        : NetJsonClient(2048000, 512000, 2048000, maxsendsize, side) {}

    // Outgoing and incoming key bytes (16 each; shorter arrays are ignored). A server end
    // passes the client's incoming keys as its outgoing ones and the other way round.
    void change_earr(const uint8_t* arr, size_t n) { handler_.change_earr(arr, n); }
    void change_darr(const uint8_t* arr, size_t n) { handler_.change_darr(arr, n); }
    using KeyBytesTaker::change_darr;
    using KeyBytesTaker::change_earr;
};
