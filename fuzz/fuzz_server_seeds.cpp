// Writes the seed corpus of fuzz_server: one valid message of each kind, id byte first.
//   fuzz_server_seeds <dir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "server/GameRules.h"
#include "server/WireClient.h"
#include "src/net/BsonMsg.h"

using namespace catsrv;

// Three lists must stay in step: the pushes into msgs, the ids array here and the first 17 entries
// of kIds in fuzz_server.cpp. The last loop joins them by position alone, so a message added in
// the middle of one list but not the others gives seeds with a wrong id byte or file name.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_server_seeds <dir>\n");
        return 2;
    }
    // Missing parent folders are made too and an existing folder is no error, so the seeds can be
    // written again over earlier ones.
    std::filesystem::create_directories(argv[1]);
    const int ids[] = {
        ENTER_GAME,     SAVEINFO,    SIGNININFO, SIGNIN,    UPDATETASK, OFFLINEPROFIT,
        PLAYINFOUPDATE, MAPRNAKLIST, CLEAR,      MAILCHECK, MAILREAD,   MAILRECEIVE,
        MAILDEL,        MAILALLREC,  MAILALLDEL, SPININFO,  SPIN};
    std::vector<Tree> msgs;
    msgs.push_back(EnterRequest("", true, true, true));
    Tree save = NewMessage(SAVEINFO);
    save->Set("allInfo", SampleAllInfo("123456789", {1, 2, 3}));
    msgs.push_back(std::move(save));
    msgs.push_back(NewMessage(SIGNININFO));
    msgs.push_back(NewMessage(SIGNIN));
    Tree task = NewMessage(UPDATETASK);
    Tree list = NewArray();
    Tree t = NewObject();
    t->Set("ID", 1);
    t->Set("AccomplishNumber", 2);
    t->Set("State", 1);
    t->Set("Type", 1);
    // Trees are filled from the leaves up and then moved into their parent, so t may not be used
    // after this line.
    list->Add(std::move(t));
    task->Set("AchievementTaskList", std::move(list));
    msgs.push_back(std::move(task));
    Tree off = NewMessage(OFFLINEPROFIT);
    Tree cats = NewArray();
    cats->Add(3);
    cats->Add(5);
    off->Set("catid", 3);
    off->Set("catlist", std::move(cats));
    off->Set("time", static_cast<int64_t>(100));
    msgs.push_back(std::move(off));
    Tree play = NewMessage(PLAYINFOUPDATE);
    Tree p = NewObject();
    Tree maps = NewArray();
    Tree m = NewObject();
    m->Set("id", 1);
    m->Set("pf", 1);
    maps->Add(std::move(m));
    p->Set("maplist", std::move(maps));
    for (const char* k : {"maxmetre", "freenum", "relivenum", "relivetime", "adNumber",
                          "challengenLv", "challengenCp"})
        p->Set(k, 3);
    Tree w = NewObject();
    w->Set("parkour", std::move(p));
    play->Set("playInfo", std::move(w));
    msgs.push_back(std::move(play));
    Tree rank = NewMessage(MAPRNAKLIST);
    rank->Set("type", 3);
    msgs.push_back(std::move(rank));
    msgs.push_back(NewMessage(CLEAR));
    msgs.push_back(NewMessage(MAILCHECK));
    for (int id : {MAILREAD, MAILRECEIVE, MAILDEL}) {
        Tree mail = NewMessage(id);
        mail->Set("mailId", static_cast<int64_t>(2));
        msgs.push_back(std::move(mail));
    }
    msgs.push_back(NewMessage(MAILALLREC));
    msgs.push_back(NewMessage(MAILALLDEL));
    msgs.push_back(NewMessage(SPININFO));
    Tree spin = NewMessage(SPIN);
    spin->Set("type", 0);
    msgs.push_back(std::move(spin));

    BsonMsg bson;
    std::vector<uint8_t> body(600000);
    for (size_t i = 0; i < msgs.size(); ++i) {
        // Serialize returns the end offset; with a start of 0 that is also the body's length, so
        // only the first n bytes of the reused buffer belong to this message.
        int n = bson.Serialize(msgs[i].get(), body.data(), static_cast<int>(body.size()), 0);
        std::ofstream out(std::filesystem::path(argv[1]) / ("seed-" + std::to_string(ids[i])),
                          std::ios::binary);
        // The target takes this byte modulo its table size, so 1 selects SAVEINFO, while the file
        // name carries the message id itself.
        char idByte = static_cast<char>(i);  // the index into the target's id table
        out.write(&idByte, 1);
        // No frame around the body: the target passes everything after the first byte straight to
        // DecodeBody.
        out.write(reinterpret_cast<const char*>(body.data()), n);
    }
    std::printf("%zu seeds written to %s\n", msgs.size(), argv[1]);
    return 0;
}
