// The game server's rules: one decoded message in, replies and pushes out. Storage is the
// Store interface; the clock is the server's own. Used by the network loop, the tests and
// the fuzz target alike.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "server/Clock.h"
#include "server/Limits.h"
#include "server/Records.h"
#include "server/Store.h"
#include "server/Wire.h"
#include "src/servers/GameMsgId.h"

namespace catsrv {

class SaveWriter;

// The ids as plain numbers, for the server's switches; the list is the client's.
enum GameMsg : int { CATS_GAME_MSG_IDS(CATS_GAME_MSG_ENTRY) };

// Reply codes: language-table text ids the client shows as a tip.
enum ReplyCode : int32_t {
    kCodeOk = 0,
    kCodeRecordRefused = 50001,
    kCodeAlreadySignedIn = 50002,
    kCodeNoFreeSpin = 50003,
    kCodeNoSuchMail = 50004,
    kCodeMailReceived = 50005,
    kCodeBadRequest = 50006,
    // The enter names a client version below the configured minimum. A client that could not
    // reach the launch server goes on with its stored version reply, which skips the version
    // check there, so the game server checks again.
    kCodeClientTooOld = 46400,
};

struct GameSession {
    int64_t account = 0;  // 0 until entered
    std::string tag;      // AccountTag of the name, for logs
    std::string peer;
    int64_t lastTouch = 0;
    int64_t number = 0;  // the account's session number this connection entered with
    // Set by the network side while a message is handled: the message may then be answered
    // later through what they return, and the connection reads nothing more until then;
    // `deferWork`'s answer runs on the connection's own thread.
    std::function<LaterReplies()> defer;
    std::function<LaterWork()> deferWork;
};

struct RulesSettings {
    int rankListSize = 50;
    int mailListSize = 100;
    // Enters naming an older "ver" are refused; empty: every version is served.
    std::string minClientVersion;
    // New accounts per client address (shared by the server's threads); null: no limit.
    AddressRate* newAccounts = nullptr;
    // Where the spin draws come from (64 random bits a call); empty: a generator seeded by the OS.
    std::function<uint64_t()> random;
    // Records, enters, offline claims, sign-ins, spins, mail changes and last-seen times are
    // stored by this writer, in groups, when the session can be answered later, so the caller
    // never waits for the disk; the answer goes once the write is on disk. Null: stored before
    // Handle returns.
    SaveWriter* saves = nullptr;
};

class GameRules {
public:
    GameRules(Store& store, const GameLimits& limits, ServerClock& clock,
              RulesSettings settings = {});

    // Handles one message. Replies and pushes are appended to `out` in sending order. Fails
    // with the reason when the connection must be dropped.
    engine::Status Handle(GameSession& s, JsonData& msg, std::vector<Tree>& out);
    // The connection ended.
    void Closed(GameSession& s);

    const GameLimits& limits() const { return m_limits; }

private:
    engine::Status Dispatch(GameSession& s, JsonData& msg, std::vector<Tree>& out);
    // Last-seen times are worth keeping, not worth failing a request for.
    void TouchQuietly(GameSession& s, int64_t now);
    // What a stored (or failed) write answers; runs where `Write` says.
    using Answer = std::function<engine::Status(const SaveJob& job, std::vector<Tree>& out)>;
    // Stores `job` and answers its message with `answer`: on the writer's thread once the job is
    // on disk when the session can be answered later (`onLoop`: on the connection's own thread
    // then, where the rules and the session may be used), else before returning.
    engine::Status Write(GameSession& s, SaveJob job, bool onLoop, Answer answer,
                         std::vector<Tree>& out);
    // The answer to a stored write: a refusal for a full disk or (a record) a replaced
    // session, a dropped connection for any other failure, else what `ok` adds.
    static engine::Status Stored(const SaveJob& job, int id, const std::string& tag,
                                 const std::string& peer, std::vector<Tree>& out,
                                 const std::function<void(std::vector<Tree>&)>& ok);
    // The answer of a stored record that is only acknowledged: {"code": 0}.
    static Answer Acknowledge(int id, const GameSession& s);
    engine::Status Enter(GameSession& s, JsonData& msg, std::vector<Tree>& out);
    struct EnterAsk {
        std::string name;
        bool isNew = false, base = false, tasks = false, play = false;
        int64_t now = 0;
    };
    engine::Status Entered(GameSession& s, const SaveJob& job, const EnterAsk& ask,
                           std::vector<Tree>& out);
    static engine::Status StaleReply(const std::string& tag, int id, std::vector<Tree>& out);
    engine::Status Save(GameSession& s, JsonData& msg, std::vector<Tree>& out);
    engine::Status UpdateTask(GameSession& s, JsonData& msg, std::vector<Tree>& out);
    engine::Status PlayInfoUpdate(GameSession& s, JsonData& msg, std::vector<Tree>& out);
    engine::Status Offline(GameSession& s, JsonData& msg, std::vector<Tree>& out);
    engine::Status SignInInfo(GameSession& s, std::vector<Tree>& out);
    engine::Status SignIn(GameSession& s, std::vector<Tree>& out);
    engine::Status SpinInfo(GameSession& s, int type, std::vector<Tree>& out);
    engine::Status Spin(GameSession& s, JsonData& msg, std::vector<Tree>& out);
    // The draw of a spin that was granted.
    engine::Status Spun(GameSession& s, int type, std::vector<Tree>& out);
    engine::Status Rank(GameSession& s, JsonData& msg, std::vector<Tree>& out);
    engine::Status Mail(GameSession& s, int id, JsonData& msg, std::vector<Tree>& out);
    // The answer to a mail request once its change is stored.
    void Mailed(GameSession& s, int id, int64_t mailId, const SaveJob& done,
                std::vector<Tree>& out);

    Tree MailList(int64_t account);
    Tree MailOne(const MailRow& m);
    Tree RankRecord(int32_t rank, const RankRow& row);
    std::string DisplayName(int64_t account, const std::string& stored);
    Tree LoadTree(int64_t account, RecordKind kind);

    Store& m_store;
    GameLimits m_limits;
    ServerClock& m_clock;
    RulesSettings m_settings;
};

// Adds gold and diamonds to a stored player record (JSON text); nothing when it does not read.
std::optional<std::string> CreditRecord(const std::string& allInfo, const std::string& gold,
                                        int32_t diamond);

}  // namespace catsrv
