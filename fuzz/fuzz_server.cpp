// catserver's game rules on decoded messages, on an in-memory SQLite store. Input: one byte
// that picks the message id, then a message body in the wire encoding. Besides not crashing,
// the rules must never throw, every reply must encode, a refused record must leave the
// stored one as it was, and a stored record must pass the same checks again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "server/GameRules.h"
#include "server/Log.h"
#include "server/Store.h"
#include "server/Wire.h"
#include "src/net/JsonExt.h"
#include "src/tables/TableManager.h"
#include "src/tables/TableTextLoader.h"

using namespace catsrv;

namespace {

const int kIds[] = {ENTER_GAME,    SAVEINFO,       SIGNININFO,  SIGNIN,     UPDATETASK,
                    OFFLINEPROFIT, PLAYINFOUPDATE, MAPRNAKLIST, CLEAR,      MAILCHECK,
                    MAILREAD,      MAILRECEIVE,    MAILDEL,     MAILALLREC, MAILALLDEL,
                    SPININFO,      SPIN,           0,           1,          12,
                    65535};

struct World {
    std::unique_ptr<Store> store;
    GameLimits limits;
    ServerClock clock;
    std::unique_ptr<GameRules> rules;
    GameSession session;
};

World& Get() {
    static World* w = [] {
        SetLogQuiet(true);
        auto* world = new World();
        BuiltinTableLoader loader(std::filesystem::path(CATS_CONTENT_DIR) / "tables");
        TableManager::setLoader(&loader);
        TableManager::loadTablesNow();
        TableManager::setLoader(nullptr);
        world->limits = GameLimits::FromTables();
        world->store = OpenSqliteStore(":memory:");
        world->rules = std::make_unique<GameRules>(*world->store, world->limits, world->clock);
        std::vector<Tree> out;
        Tree enter = NewMessage(ENTER_GAME);
        enter->Set("acc", "");
        if (!world->rules->Handle(world->session, *enter, out).ok()) std::abort();
        // Something to receive and something to rank.
        for (int i = 0; i < 3; ++i)
            world->store->SendMail(world->session.account, MailRow{0, 1, 0, 2, "5", "t", "x"});
        return world;
    }();
    return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    World& w = Get();
    int id = kIds[data[0] % (sizeof kIds / sizeof kIds[0])];
    Tree msg;
    try {
        msg = DecodeBody(data + 1, static_cast<int>(size - 1));
    } catch (const std::exception&) {
        return 0;  // the network layer drops such a connection before the rules see it
    }
    if (!msg || !msg->isObject()) return 0;
    if (!CheckTree(*msg, 20000)) return 0;  // likewise
    msg->Set("_id", id);

    // A second enter on the entered session is refused; enters are tried on a fresh one.
    GameSession fresh;
    GameSession& s = id == ENTER_GAME ? fresh : w.session;
    std::optional<std::string> before = w.store->LoadRecord(w.session.account, RecordKind::AllInfo);
    std::vector<Tree> out;
    engine::Status handled;
    try {
        handled = w.rules->Handle(s, *msg, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rules threw on message %d: %s\n", id, e.what());
        std::abort();
    }
    NetSpecial crypto(NetSide::Server);
    std::vector<uint8_t> frame;
    for (const Tree& r : out) {
        try {
            EncodeFrame(*r, crypto, frame);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "reply to %d does not encode: %s\n", id, e.what());
            std::abort();
        }
    }
    if (id == SAVEINFO) {
        std::optional<std::string> after =
            w.store->LoadRecord(w.session.account, RecordKind::AllInfo);
        bool saved = handled.ok() && !out.empty() && out[0]->Contains("SaveTime");
        if (!saved && before != after) {
            std::fprintf(stderr, "a refused record changed the stored one\n");
            std::abort();
        }
        if (saved) {
            Tree stored = JsonExt::Parse(*after);
            Tree again;
            if (!CheckAllInfo(stored.get(), w.limits, 1, again)) {
                std::fprintf(stderr, "a stored record does not pass the checks again: %s\n",
                             after->c_str());
                std::abort();
            }
        }
    }
    return 0;
}
