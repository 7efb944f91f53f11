/*
 * Sizes the launch connection's buffers and, on disconnect, resets the codec before the base class
 * takes over.
 */
#include "src/net/NetLaunchClient.h"

NetLaunchClient::NetLaunchClient(NetSide side)
    : NetShortTCPClient(262144), m_handler(this, maxsendsize, side) {
    onceinit(10240, 262144);
}

void NetLaunchClient::do_disconnect(const std::string& err, bool triggerevent) {
    m_handler.reset();
    NetShortTCPClient::do_disconnect(err, triggerevent);
}
