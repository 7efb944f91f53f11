// Message ids of the two servers; each travels as "_id".
#pragma once

#include <cstdint>

enum class LAUNCH_MSG_ID : int32_t { NULL_ = 0, VERSION = 1, LOG = 2 };

enum class GAME_MSG_ID : uint16_t {
    NULL_ = 0,
    FIRST_CHANGE = 1,
    ENTER_GAME = 2,
    BASEINFO = 5,
    SAVEINFO = 6,
    SIGNININFO = 7,
    SIGNIN = 8,
    TASKINFO = 9,
    UPDATETASK = 10,
    OFFLINEPROFIT = 11,
    ADVERTCOUNT = 12,
    PLAYINFO = 13,
    PLAYINFOUPDATE = 14,
    MAPRNAKLIST = 15,
    NOTICE = 17,
    GAMECONFIG = 18,
    CLEAR = 19,
    MAILCHECK = 20,
    MAILLIST = 21,
    MAILONE = 22,
    MAILREAD = 23,
    MAILRECEIVE = 24,
    MAILDEL = 25,
    MAILALLREC = 26,
    MAILALLDEL = 27,
    SPININFO = 30,
    SPIN = 31,
};
