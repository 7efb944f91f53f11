/*
 * Builds and cuts frames: a head with the body length, then the scrambled body. Decode() keeps a
 * finished head in head_ until the whole body is there, and only then unscrambles it. Each body
 * moves the keys one step, so bodies must be decoded once each, in the order they were encoded.
 */
#include "src/net/NetJsonMsg.h"

NetJsonMsg::NetJsonMsg(int maxMsgSize, int maxHeadSize, NetSide side)
    : m_msgbytes(maxMsgSize), m_headbytes(maxHeadSize), m_crypto(side) {}

NetFrameHead NetJsonMsg::readHead(const uint8_t* p, size_t n) {
    // Nine 7-bit groups fit in 63 bits, so the length cannot wrap before the size check.
    int64_t len = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i >= static_cast<size_t>(max_head_size))
            throw NetFrameException("msg head size more than max when decode");
        // Bytes 0x82 0x2C give 2, then 2 * 128 + 44 = 300.
        len = len * 128 + (p[i] & 0x7F);
        if (!(p[i] & 0x80)) {
            if (len > max_body_size)
                throw NetFrameException("msg body size more than max when decode");
            return {static_cast<int>(i + 1), static_cast<int>(len)};
        }
    }
    return {};
}

int NetJsonMsg::writeHead(uint32_t bodysize, uint8_t* out, int room) {
    int n = 1;
    // One byte per 7-bit group, and one even for length 0: 300 >> 7 is 2, so 300 takes two.
    for (uint32_t v = bodysize >> 7; v != 0; v >>= 7) ++n;
    if (n > room) throw NetFrameException("msg head size more than max when encode");
    for (int i = n - 1; i >= 0; --i, bodysize >>= 7)
        out[i] = static_cast<uint8_t>((i == n - 1 ? 0 : 0x80) | (bodysize & 0x7F));
    return n;
}

uint8_t* NetJsonMsg::EncodeBody(const JsonData* msg, int& size) {
    size = 0;
    int end = m_bsonmsg.Serialize(msg, m_msgbytes.data(), static_cast<int>(m_msgbytes.size()), 0);
    m_crypto.e_buffer(m_msgbytes.data(), 0, end);
    size = end;
    return m_msgbytes.data();
}

uint8_t* NetJsonMsg::EncodeHead(int bodysize, int& size) {
    size = writeHead(static_cast<uint32_t>(bodysize), m_headbytes.data(),
                     static_cast<int>(m_headbytes.size()));
    return m_headbytes.data();
}

JsonPtr NetJsonMsg::Decode(uint8_t* buffer, int offset, int count, int& size) {
    size = 0;
    if (count == 0) return nullptr;
    if (head_.headLen == 0) {
        head_ = readHead(buffer + offset, static_cast<size_t>(count));
        if (head_.headLen == 0) return nullptr;
    }
    if (count - head_.headLen < head_.bodyLen) return nullptr;
    const int body = head_.bodyLen;
    const int bodyAt = offset + head_.headLen;
    size = head_.headLen + body;
    // Cleared before the body is decoded, so an exception there cannot leave this head for the
    // next frame.
    head_ = {};
    m_crypto.d_buffer(buffer, bodyAt, body);
    return m_bsonmsg.Deserialize(buffer, bodyAt, body);
}

// Drops a half-received frame's head and restores the starting keys together, as a new connection
// needs both.
void NetJsonMsg::Reset() {
    head_ = {};
    m_crypto.Reset();
}
