/*
 * Sizes the game connection's buffers and, on disconnect, resets the codec before handing over to
 * the base class.
 */
#include "src/net/NetGameClient.h"

NetGameClient::NetGameClient(NetSide side)
    : NetShortTCPClient(2048000), m_handler(this, maxsendsize, side) {
    onceinit(512000, 2048000);
}

void NetGameClient::do_disconnect(const std::string& err, bool triggerevent) {
    m_handler.reset();
    NetShortTCPClient::do_disconnect(err, triggerevent);
}
