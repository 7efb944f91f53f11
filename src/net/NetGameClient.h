// The connection to the game server; its scramble keys come from the version reply.
#pragma once

#include <cstdint>

#include "src/net/NetJsonHandler.h"
#include "src/net/NetTCPClient.h"

class NetGameClient : public NetShortTCPClient {
public:
    static constexpr int maxsendsize = 512000;

    explicit NetGameClient(NetSide side = NetSide::Client);

    int handle(uint8_t* buf, int offset, int count) override {
        return m_handler.handle(buf, offset, count);
    }
    bool sendmsg(JsonData* msg) override { return m_handler.sendMsg(msg); }
    void do_disconnect(const std::string& err, bool triggerevent) override;

    template <typename Id>
    void registerDelegate(Id id, NetJsonHandler::executeDelegate handler) {
        m_handler.addMsgDelegate(static_cast<uint16_t>(id), std::move(handler));
    }

    // Outgoing and incoming key bytes (16 each; shorter arrays are ignored). A server end
    // passes the client's incoming keys as its outgoing ones and the other way round.
    void change_earr(const uint8_t* arr, size_t n) { m_handler.change_earr(arr, n); }
    void change_darr(const uint8_t* arr, size_t n) { m_handler.change_darr(arr, n); }
    template <typename C>
    void change_earr(const C& arr) {
        change_earr(arr.data(), arr.size());
    }
    template <typename C>
    void change_darr(const C& arr) {
        change_darr(arr.data(), arr.size());
    }

    NetJsonHandler& handler() { return m_handler; }

private:
    NetJsonHandler m_handler;
};
