// Between a connection's byte stream and the message handlers: encodes, scrambles and frames
// outgoing messages; cuts incoming frames as they complete and dispatches each by its "_id".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/net/JsonData.h"
#include "src/net/NetJsonMsg.h"

class NetTCPClient;

class NetJsonHandler {
public:
    using executeDelegate = std::function<void(JsonData*)>;

    static inline const std::string msgid_key = "_id";
    static inline const std::string msghb = "_hb";
    static constexpr uint8_t MAX_HEADER_LENGTH = 8;

    NetJsonHandler(NetTCPClient* client, int sendmsgsize, NetSide side = NetSide::Client);

    // One handler per id; a second one for the same id raises std::logic_error.
    void addMsgDelegate(uint16_t id, executeDelegate handler);
    // Does not take the tree: the caller releases it.
    bool sendMsg(const JsonData* msg);
    int handle(uint8_t* buf, int offset, int count);
    void reset() { m_parser.Reset(); }

    void change_earr(const uint8_t* arr, size_t n) { m_parser.change_earr(arr, n); }
    void change_darr(const uint8_t* arr, size_t n) { m_parser.change_darr(arr, n); }

    NetJsonMsg& parser() { return m_parser; }

private:
    std::unordered_map<uint16_t, executeDelegate> m_handlers;
    NetJsonMsg m_parser;
    NetTCPClient* m_client;
    std::vector<uint8_t> m_sendbuffer;
};
