// The server's side of the shared codec: frames cut from a byte stream, bodies unscrambled
// and decoded, replies encoded and scrambled for one connection. Trees are the shared
// JsonData handles; these few helpers are the only place that builds or decodes them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "src/net/BsonMsg.h"
#include "src/net/JsonData.h"
#include "src/net/NetJsonMsg.h"
#include "src/net/NetSpecial.h"

namespace catsrv {

using Tree = JsonPtr;

// Replies that come after their request was handled, from any thread and once; a `why` that is
// not empty drops the connection after them.
using LaterReplies = std::function<void(std::vector<Tree> replies, std::string why)>;
// Work that finishes a message on its connection's own thread: appends the replies, and fails
// with why when the connection must go. Handed over from any thread, once.
using LoopWork = std::function<engine::Status(std::vector<Tree>& out)>;
using LaterWork = std::function<void(LoopWork work)>;

// A message object with its "_id".
Tree NewMessage(int id);
Tree NewObject();
Tree NewArray();

// Frames are cut from the stream with NetJsonMsg::readHead, the client's own head reader.
// Appends head + scrambled body of `msg` to `out`, scrambling with `crypto`.
void EncodeFrame(const JsonData& msg, NetSpecial& crypto, std::vector<uint8_t>& out);
// Decodes an unscrambled body with this thread's decoder.
Tree DecodeBody(const uint8_t* body, int len);

// Every text in the tree is valid UTF-8 and the tree has at most `maxNodes` nodes, or why not.
engine::Status CheckTree(const JsonData& tree, int maxNodes);

// "_id" of a message as 0..65535, or -1 when it is missing or not an integer.
int MessageId(const JsonData& msg);

}  // namespace catsrv
