// The server's side of the shared codec: frames cut from a byte stream, bodies unscrambled
// and decoded, replies encoded and scrambled for one connection. Trees are the shared
// JsonData handles; these few helpers are the only place that builds or decodes them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/net/BsonMsg.h"
#include "src/net/JsonData.h"
#include "src/net/NetSpecial.h"

namespace catsrv {

using Tree = JsonPtr;

// Replies that come after their request was handled, from any thread and once; a `why` that is
// not empty drops the connection after them.
using LaterReplies = std::function<void(std::vector<Tree> replies, std::string why)>;

// A message object with its "_id".
Tree NewMessage(int id);
Tree NewObject();
Tree NewArray();

// Sets `key` and releases the value it replaces (JsonData::Set leaves that to the caller).
template <typename T>
void Replace(JsonData& obj, std::string_view key, T value) {
    JsonData* old = nullptr;
    obj.TryGetValue(key, old);
    obj.Set(key, std::move(value));
    if (old) JsonData::Release(old);
}

// Head of the frame at p[0, n): the body length and the head length, or 0 head bytes while
// the head is incomplete. Throws NetFrameException-like std::runtime_error texts of the
// codec for a head longer than 8 bytes or a body above the limit.
struct FrameHead {
    int headLen = 0;  // 0: incomplete
    int bodyLen = 0;
};
FrameHead ReadFrameHead(const uint8_t* p, size_t n);
// Appends head + scrambled body of `msg` to `out`, scrambling with `crypto`.
void EncodeFrame(const JsonData& msg, NetSpecial& crypto, std::vector<uint8_t>& out);
// Decodes an unscrambled body with this thread's decoder.
Tree DecodeBody(const uint8_t* body, int len);

// Every text in the tree is valid UTF-8 and the tree has at most `maxNodes` nodes.
// Returns an empty text, or why not.
std::string CheckTree(const JsonData& tree, int maxNodes);
bool ValidUtf8(std::string_view s);

// "_id" of a message as 0..65535, or -1 when it is missing or not an integer.
int MessageId(const JsonData& msg);

}  // namespace catsrv
