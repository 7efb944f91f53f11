// A short connection that speaks message frames: what the launch and the game connections
// share. The received bytes go to its NetJsonHandler; a disconnect resets the codec first.
#pragma once

#include <cstdint>
#include <string>

#include "src/net/NetJsonHandler.h"
#include "src/net/NetTCPClient.h"

class NetJsonClient : public NetShortTCPClient {
public:
    int handle(uint8_t* buf, int offset, int count) override {
        return handler_.handle(buf, offset, count);
    }
    bool sendmsg(JsonData* msg) override { return handler_.sendMsg(msg); }
    void do_disconnect(const std::string& err, bool triggerevent) override {
        handler_.reset();
        NetShortTCPClient::do_disconnect(err, triggerevent);
    }

    // Any message id enumeration (or plain number) travels as its 16-bit value.
    template <typename Id>
    void registerDelegate(Id id, NetJsonHandler::executeDelegate handler) {
        handler_.addMsgDelegate(static_cast<uint16_t>(id), std::move(handler));
    }

    NetJsonHandler& handler() { return handler_; }

protected:
    NetJsonClient(int cacheLength, int maxMsgSize, int sendbufSize, int sendmsgsize, NetSide side)
        : NetShortTCPClient(cacheLength), handler_(this, sendmsgsize, side) {
        onceinit(maxMsgSize, sendbufSize);
    }

    NetJsonHandler handler_;
};
