// Frame codec of a connection: a head holding the body length in 7-bit groups (most
// significant first, 0x80 on every byte but the last), then the scrambled body. Decoding is
// resumable: a head split over several receives is picked up where it stopped. The head's
// reader and writer are the server's too.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "src/net/BsonMsg.h"
#include "src/net/JsonData.h"
#include "src/net/NetSpecial.h"

struct NetFrameException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A frame's head as read so far: 0 head bytes while it is incomplete.
struct NetFrameHead {
    int headLen = 0;
    int bodyLen = 0;
};

class NetJsonMsg {
public:
    // Largest body accepted from the network, on either connection.
    static constexpr int max_body_size = 524288;
    // Longest head written or read: nine 7-bit groups.
    static constexpr int max_head_size = 9;

    // The head at p[0, n). Throws NetFrameException for a head longer than nine bytes or a body
    // above max_body_size.
    static NetFrameHead readHead(const uint8_t* p, size_t n);
    // Writes the head of a body of `bodysize` bytes into out[0, room) and gives its length;
    // throws NetFrameException when it needs more room.
    static int writeHead(uint32_t bodysize, uint8_t* out, int room);

    NetJsonMsg(int maxMsgSize, int maxHeadSize, NetSide side = NetSide::Client);

    // Encodes and scrambles `msg` into the body buffer; the buffer is valid until the next call.
    uint8_t* EncodeBody(const JsonData* msg, int& size);
    uint8_t* EncodeHead(int bodysize, int& size);
    // One complete frame at buffer + offset, or null while it is incomplete (the part read so
    // far is remembered: present the same bytes at the same offset again). `size` is the frame
    // length when a message is returned. The body is unscrambled in place.
    JsonPtr Decode(uint8_t* buffer, int offset, int count, int& size);
    void Reset();

    void change_earr(const uint8_t* arr, size_t n) { m_crypto.change_earr(arr, n); }
    void change_darr(const uint8_t* arr, size_t n) { m_crypto.change_darr(arr, n); }

    NetSpecial& crypto() { return m_crypto; }
    BsonMsg& bson() { return m_bsonmsg; }
    int maxMsgSize() const { return static_cast<int>(m_msgbytes.size()); }

private:
    NetFrameHead head_;  // of the frame being received, once complete
    std::vector<uint8_t> m_msgbytes;
    std::vector<uint8_t> m_headbytes;
    BsonMsg m_bsonmsg;
    NetSpecial m_crypto;
};
