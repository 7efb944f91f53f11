// The short connection to the launch server.
#pragma once

#include <cstdint>
#include <type_traits>

#include "src/net/NetJsonHandler.h"
#include "src/net/NetTCPClient.h"

class NetLaunchClient : public NetShortTCPClient {
public:
    static constexpr int maxsendsize = 131072;

    explicit NetLaunchClient(NetSide side = NetSide::Client);

    int handle(uint8_t* buf, int offset, int count) override {
        return m_handler.handle(buf, offset, count);
    }
    bool sendmsg(JsonData* msg) override { return m_handler.sendMsg(msg); }
    void do_disconnect(const std::string& err, bool triggerevent) override;

    // Any message id enumeration (or plain number) travels as its 16-bit value.
    template <typename Id>
    void registerDelegate(Id id, NetJsonHandler::executeDelegate handler) {
        m_handler.addMsgDelegate(static_cast<uint16_t>(id), std::move(handler));
    }

    NetJsonHandler& handler() { return m_handler; }

private:
    NetJsonHandler m_handler;
};
