/*
 * Builds and cuts frames, keeping the progress of a half-received head between calls. EncodeBody
 * has to run before EncodeHead, which needs the serialized length. Each body encoded or decoded
 * moves the keys on one step, so it must pass through once and in frame order.
 */
#include "src/net/NetJsonMsg.h"

#include <algorithm>

NetJsonMsg::NetJsonMsg(int maxMsgSize, int maxHeadSize, NetSide side)
    : m_msgbytes(maxMsgSize),
      m_headbytes(maxHeadSize),
      m_headbytes_ret(maxHeadSize),
      m_crypto(side) {}

uint8_t* NetJsonMsg::EncodeBody(const JsonData* msg, int& size) {
    size = 0;
    int end = m_bsonmsg.Serialize(msg, m_msgbytes.data(), static_cast<int>(m_msgbytes.size()), 0);
    m_crypto.e_buffer(m_msgbytes.data(), 0, end);
    size = end;
    return m_msgbytes.data();
}

uint8_t* NetJsonMsg::EncodeHead(int bodysize, int& size) {
    uint32_t v = static_cast<uint32_t>(bodysize);
    int n = 0;
    // Groups come out lowest first, with this one left unmarked to end the head, hence the
    // reversal below. A length of 300 gives 0x2C, 0x82, sent as 0x82, 0x2C; Decode reads 2, then 2
    // * 128 + 44 = 300.
    m_headbytes[n++] = static_cast<uint8_t>(v & 0x7F);
    while ((v >>= 7) != 0) {
        if (n >= static_cast<int>(m_headbytes.size()))
            throw NetFrameException("msg head size more than max when encode");
        m_headbytes[n++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
    }
    for (int i = 0; i < n; ++i) m_headbytes_ret[i] = m_headbytes[n - 1 - i];
    size = n;
    return m_headbytes_ret.data();
}

JsonPtr NetJsonMsg::Decode(uint8_t* buffer, int offset, int count, int& size) {
    size = 0;
    if (count == 0) return nullptr;
    if (!m_havehead) {
        bool last = false;
        while (m_headlen < count) {
            if (m_headlen > 8) throw NetFrameException("msg head size more than max when decode");
            uint8_t b = buffer[offset + m_headlen];
            ++m_headlen;
            m_bodysize = m_bodysize * 128 + (b & 0x7F);
            if (!(b & 0x80)) {
                last = true;
                break;
            }
        }
        if (!last) return nullptr;
        m_havehead = true;
    }
    // Nine 7-bit groups fit in 63 bits, so the length cannot wrap before this check.
    if (m_bodysize > max_body_size)
        throw NetFrameException("msg body size more than max when decode");
    // The head stays parsed while the body is short, so a later call comes straight back to this
    // check.
    if (count - m_headlen < m_bodysize) return nullptr;
    int body = static_cast<int>(m_bodysize);
    int bodyAt = offset + m_headlen;
    size = m_headlen + body;
    m_bodysize = 0;
    m_headlen = 0;
    m_havehead = false;
    // Runs once the whole body is here, since each call moves the keys on.
    m_crypto.d_buffer(buffer, bodyAt, body);
    return m_bsonmsg.Deserialize(buffer, bodyAt, body);
}

void NetJsonMsg::Reset() {
    m_bodysize = 0;
    m_headlen = 0;
    m_havehead = false;
    m_crypto.Reset();
}
