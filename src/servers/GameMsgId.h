// Message ids of the two servers; each travels as "_id".
#pragma once

#include <cstdint>

enum class LAUNCH_MSG_ID : int32_t { NULL_ = 0, VERSION = 1, LOG = 2 };

// The game server's ids, listed once: the client's GAME_MSG_ID and the server's own enum are
// both made from this list, so the two sides cannot drift apart.
#define CATS_GAME_MSG_IDS(X) \
    X(NULL_, 0)              \
    X(FIRST_CHANGE, 1)       \
    X(ENTER_GAME, 2)         \
    X(BASEINFO, 5)           \
    X(SAVEINFO, 6)           \
    X(SIGNININFO, 7)         \
    X(SIGNIN, 8)             \
    X(TASKINFO, 9)           \
    X(UPDATETASK, 10)        \
    X(OFFLINEPROFIT, 11)     \
    X(ADVERTCOUNT, 12)       \
    X(PLAYINFO, 13)          \
    X(PLAYINFOUPDATE, 14)    \
    X(MAPRNAKLIST, 15)       \
    X(NOTICE, 17)            \
    X(GAMECONFIG, 18)        \
    X(CLEAR, 19)             \
    X(MAILCHECK, 20)         \
    X(MAILLIST, 21)          \
    X(MAILONE, 22)           \
    X(MAILREAD, 23)          \
    X(MAILRECEIVE, 24)       \
    X(MAILDEL, 25)           \
    X(MAILALLREC, 26)        \
    X(MAILALLDEL, 27)        \
    X(SPININFO, 30)          \
    X(SPIN, 31)

#define CATS_GAME_MSG_ENTRY(name, value) name = value,
enum class GAME_MSG_ID : uint16_t { CATS_GAME_MSG_IDS(CATS_GAME_MSG_ENTRY) };
