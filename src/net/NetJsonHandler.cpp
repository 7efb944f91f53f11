/*
 * Joins a connection to its message handlers. sendMsg() has m_parser build the scrambled body and
 * then its head, and hands both to the client in one send; handle() decodes the complete frames of
 * the receive buffer and calls the delegate registered for each id. The key bytes move one step
 * per frame, so a coding error ends the connection, while an error in a delegate is only logged.
 */
#include "src/net/NetJsonHandler.h"

#include <array>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "engine/log/Log.h"
#include "src/net/NetTCPClient.h"

NetJsonHandler::NetJsonHandler(NetTCPClient* client, int sendmsgsize, NetSide side)
    : m_parser(sendmsgsize, MAX_HEADER_LENGTH, side),
      m_client(client),
      m_sendbuffer(static_cast<size_t>(sendmsgsize) + MAX_HEADER_LENGTH) {}

void NetJsonHandler::addMsgDelegate(uint16_t id, executeDelegate handler) {
    if (!m_handlers.emplace(id, std::move(handler)).second)
        throw std::logic_error("a handler for json msg id " + std::to_string(id) +
                               " is already registered");
}

bool NetJsonHandler::sendMsg(const JsonData* msg) {
    try {
        // The peer must see every frame the keys moved on for; a frame the connection turned
        // away while staying up (a full send cache) gives its step back.
        const std::array<uint8_t, NetSpecial::keylen> keys = m_parser.crypto().encodeKeys();
        const uint32_t drops = m_client->dropCount();
        int bodysize = 0;
        // The body comes first because the head holds its length.
        uint8_t* body = m_parser.EncodeBody(msg, bodysize);
        int headsize = 0;
        uint8_t* head = m_parser.EncodeHead(bodysize, headsize);
        std::memcpy(m_sendbuffer.data(), head, headsize);
        std::memcpy(m_sendbuffer.data() + headsize, body, bodysize);
        if (m_client->send(m_sendbuffer.data(), headsize + bodysize)) return true;
        // If the count moved, the connection was dropped during the send and its codec may have
        // been reset; putting the old keys back would undo that.
        if (m_client->dropCount() == drops) m_parser.change_earr(keys.data(), keys.size());
        return false;
    } catch (const std::exception& e) {
        m_client->do_disconnect(std::string("send msg meet exception : ") + e.what(), true);
        return false;
    }
}

// Gives the offset of the first byte not yet used, or -1 once the connection has dropped. With
// frames of 10 and 20 bytes and 5 bytes of a third from offset 0, it gives 30.
int NetJsonHandler::handle(uint8_t* buf, int offset, int count) {
    // A handler may drop the connection and open the next one at once; the bytes left here
    // belong to the old one either way.
    const uint32_t drops = m_client->dropCount();
    auto dropped = [&] { return !m_client->connected() || m_client->dropCount() != drops; };
    while (!dropped()) {
        JsonPtr msg;
        int size = 0;
        try {
            msg = m_parser.Decode(buf, offset, count, size);
        } catch (const std::exception& e) {
            m_client->do_disconnect(std::string("handle msg meet exception : ") + e.what(), true);
            return -1;
        }
        if (!msg) return offset;
        try {
            // An exception from here on costs just this message: its length is known, so the loop
            // goes on with the next frame.
            uint16_t id = (*msg)[msgid_key].toUInt16();
            auto it = m_handlers.find(id);
            if (it != m_handlers.end()) {
                m_client->triggerMsg(msg.get());
                // The tree is released after this call, so a delegate must not keep the pointer.
                it->second(msg.get());
            } else {
                engine::Log::error("no handler for json msg,msg_id is :" + std::to_string(id));
            }
        } catch (const std::exception& e) {
            engine::Log::exception(e.what());
        } catch (...) {
            engine::Log::exception("json msg handler failed");
        }
        msg.reset();
        offset += size;
        count -= size;
        if (dropped()) return -1;
    }
    return -1;
}
