/*
 * Runs the whole service in one process: launch and game ports on event loops, statistics and
 * health over HTTP, and optional content and console servers. Start binds the sockets, builds one
 * Worker per thread and starts the loops last of these; Stop takes it all down in an order that
 * keeps every borrowed pointer alive. The workers share the listening sockets, key registry,
 * clock, rates and one SaveWriter, but each has its own Store and rules. A client gets scramble
 * keys on the launch port, and its game session must find the matching pair before its messages
 * reach GameRules.
 */
#include "server/Server.h"

#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <mutex>

#include "engine/json/Utf8.h"
#include "server/AdminServer.h"
#include "server/ContentServer.h"
#include "server/EventLoop.h"
#include "server/GameRules.h"
#include "server/GroupCommit.h"
#include "server/HttpServer.h"
#include "server/Limits.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/Store.h"

namespace catsrv {

namespace {

// Connects one launch connection to the rules of its worker. The rules are held by reference, so
// the Worker must outlive the session.
class LaunchNetSession final : public NetSession {
public:
    LaunchNetSession(LaunchRules& rules, std::string peer) : m_rules(rules) {
        m_s.peer = std::move(peer);
    }
    engine::Status OnMessage(JsonData& msg, std::vector<Tree>& out) override {
        // Set for the length of one Handle call and cleared after it, so the rules can put off an
        // answer only while a message is being handled.
        m_s.defer = [this] { return Defer(); };
        engine::Status handled = m_rules.Handle(m_s, msg, out);
        m_s.defer = nullptr;
        return handled;
    }
    std::string Describe() const override { return "launch client " + m_s.peer; }

private:
    LaunchRules& m_rules;
    LaunchSession m_s;
};

// One game connection: it finds the client's keys from the first frame, then passes messages to
// the shared rules along with its own session state. Rules, registry and store are borrowed and
// must outlive it.
class GameNetSession final : public NetSession {
public:
    GameNetSession(GameRules& rules, KeyRegistry& keys, Store& store, std::string peer)
        : m_rules(rules), m_keys(keys), m_store(store) {
        m_s.peer = std::move(peer);
    }

    // The client scrambles its first frame with the keys of its version reply; which reply
    // is not said, so the keys handed out are tried, those whose first byte fits first.
    engine::Result<Tree> DecodeFirst(uint8_t* body, int len) override {
        if (len < 1) return engine::Failure{"empty first frame"};
        // A plain body has to begin with bson_head, so XOR with that value yields the key byte
        // under which candidates are looked up.
        uint8_t first = body[0] ^ BsonMsg::bson_head;
        std::vector<uint8_t> copy(body, body + len);
        auto attempt = [&](const KeyBytes& k) -> Tree {
            // d_buffer works in place, so every try starts again from the received bytes;
            // otherwise the second pair would work on what the first one left.
            std::copy(body, body + len, copy.begin());
            NetSpecial c(NetSide::Server);
            c.change_darr(k.sa1);
            c.change_earr(k.sa2);
            c.d_buffer(copy.data(), 0, len);
            // A quick test that spares the parser most wrong pairs. One matching byte proves
            // little, so the body must also parse into an object whose id is ENTER_GAME.
            if (copy[0] != BsonMsg::bson_head) return nullptr;
            // Bytes unscrambled with the wrong keys can make the parser throw. That means only
            // that this pair does not fit, and the search goes on.
            try {
                Tree t = DecodeBody(copy.data(), len);
                if (t && t->isObject() && MessageId(*t) == ENTER_GAME) {
                    // Taken over after it has decoded this frame, so the connection continues from
                    // the state the first frame left.
                    crypto = c;
                    return t;
                }
            } catch (const std::exception&) {
            }
            return nullptr;
        };
        for (const KeyBytes& k : m_keys.Candidates(first))
            if (Tree t = attempt(k)) return t;
        // Asked only when no pair in memory fits, and for 500 pairs at most, which bounds the work
        // one first frame can cause.
        for (const KeyPair& p : m_store.FindKeys(first, 500)) {
            auto k = FromHexPair(p);
            // A stored pair that does not convert from hex is skipped, so one bad row does not end
            // the search.
            if (!k) continue;
            if (Tree t = attempt(*k)) {
                // Puts the pair found in storage into the registry, where the next search looks
                // first.
                m_keys.Add(*k);
                return t;
            }
        }
        return engine::Failure{
            "first frame is no enter request under the newest key pairs kept for its first byte"};
    }
    engine::Status OnMessage(JsonData& msg, std::vector<Tree>& out) override {
        // Writes are answered once stored, later, so that this loop never waits for the disk.
        m_s.defer = [this] { return Defer(); };
        m_s.deferWork = [this] { return DeferWork(); };
        engine::Status handled;
        // Saves alone are timed, so other messages go straight to the rules.
        if (MessageId(msg) != SAVEINFO) {
            handled = m_rules.Handle(m_s, msg, out);
        } else {
            // A save's time runs until its answer goes, also when that waits for its commit.
            const auto start = std::chrono::steady_clock::now();
            auto seconds = [start] {
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                    .count();
            };
            bool deferred = false;
            // Captures locals by reference, which is sound because m_s.defer is cleared before
            // they go out of scope. The function it returns runs after OnMessage has ended, so
            // that one holds its sender and its start time by value.
            m_s.defer = [&]() -> LaterReplies {
                deferred = true;
                return [send = Defer(), seconds](std::vector<Tree> replies, std::string why) {
                    Metrics::instance().SaveSeconds(seconds());
                    send(std::move(replies), std::move(why));
                };
            };
            handled = m_rules.Handle(m_s, msg, out);
            // Covers a save that was answered or refused at once. The flag keeps a deferred save
            // from being counted here and again when its answer goes.
            if (!deferred) Metrics::instance().SaveSeconds(seconds());
        }
        m_s.defer = nullptr;
        m_s.deferWork = nullptr;
        return handled;
    }
    void OnClose() override { m_rules.Closed(m_s); }
    std::string Describe() const override {
        return "game client " + m_s.peer + (m_s.account ? " (account " + m_s.tag + ")" : "");
    }

private:
    GameRules& m_rules;
    KeyRegistry& m_keys;
    Store& m_store;
    GameSession m_s;
};

// Wraps any callable as a SessionFactory, so a listener can make sessions without knowing which
// rules or stores they need.
template <typename F>
class Factory final : public SessionFactory {
public:
    explicit Factory(F f) : m_f(std::move(f)) {}
    std::unique_ptr<NetSession> Make(const std::string& peer) override { return m_f(peer); }

private:
    F m_f;
};
// Deduces the type of the lambda, which has no name that could be written at the call.
template <typename F>
std::unique_ptr<SessionFactory> MakeFactory(F f) {
    return std::make_unique<Factory<F>>(std::move(f));
}

std::string Param(const httplib::Request& req, const char* key) {
    // An absent parameter reads as empty, so one test for an empty event covers both cases.
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

}  // namespace

// Members are destroyed in reverse order, and that order matters: the loop goes first, then the
// factories it points to, then the rules, and last the store the rules refer to.
struct CatServer::Worker {
    std::unique_ptr<Store> store;
    std::unique_ptr<GameRules> game;
    std::unique_ptr<LaunchRules> launch;
    std::unique_ptr<SessionFactory> gameFactory, launchFactory;
    std::unique_ptr<EventLoop> loop;
};

struct CatServer::Stat {
    // Converts the setting to a rate per second and passes the full minute's count beside it: 120
    // events per minute give 2 and 120.
    Stat(const HttpLimits& limits, double eventsPerMinute)
        : http("statistics", limits), rate(eventsPerMinute / 60.0, eventsPerMinute) {}
    HttpServer http;
    AddressRate rate;
    std::unique_ptr<Store> store;
    // Guards the store, which the statistics, metrics and health handlers share while the HTTP
    // server may run them on several threads.
    std::mutex mutex;
};

// Lifts each setting to a usable minimum. The lower bound comes before the cast, because a
// negative int turned into size_t would be an enormous limit: -1 header bytes becomes 256.
static HttpLimits HttpLimitsOf(const ServerConfig& c) {
    HttpLimits l;
    l.maxHeadBytes = static_cast<size_t>(std::max(256, c.httpMaxHeaderBytes));
    l.maxHeaders = std::max(1, c.httpMaxHeaders);
    l.maxBodyBytes = static_cast<size_t>(std::max(0, c.httpMaxBodyBytes));
    l.requestSeconds = std::max(1, c.httpRequestSeconds);
    l.replySeconds = std::max(1, c.httpReplySeconds);
    l.workers = std::max(1, c.httpWorkers);
    l.perAddress = std::max(1, c.maxConnectionsPerAddress);
    l.maxConnections = std::max(1, c.maxConnections);
    return l;
}

// The later members read m_config and not the parameter, which has been moved from by then. This
// relies on m_config being declared before them in the class, since declaration order decides
// initialisation order.
CatServer::CatServer(ServerConfig config, GameLimits limits, std::string storeAddress)
    : m_config(std::move(config)),
      m_limits(std::move(limits)),
      m_storeAddress(std::move(storeAddress)),
      m_clock(m_config.clockOffsetSeconds, m_config.clockFile),
      m_slots(std::max(1, m_config.maxConnectionsPerAddress)),
      m_versionRate(m_config.versionRepliesPerMinute / 60.0, m_config.versionRepliesPerMinute),
      m_accountRate(m_config.newAccountsPerHour / 3600.0, m_config.newAccountsPerHour) {
    // A negative setting keeps the value of the design tables; 0 is a real choice and replaces it.
    if (m_config.offlineCapSeconds >= 0) m_limits.offlineCapSeconds = m_config.offlineCapSeconds;
    if (m_config.freeSpinsPerDay >= 0) m_limits.freeSpinsPerDay = m_config.freeSpinsPerDay;
}

CatServer::~CatServer() {
    Stop();
}

void CatServer::Start() {
    // Both ports are bound before anything else is built, so a port that is taken fails the start
    // early, with no thread running.
    m_launchFd = ListenTcp(m_config.host, m_config.launchPort);
    m_gameFd = ListenTcp(m_config.host, m_config.gamePort);
    m_launchPort = BoundPort(m_launchFd);
    m_gamePort = BoundPort(m_gameFd);
    // The version reply names the port really bound, also when the setting was 0.
    m_config.gamePort = m_gamePort;

    // Comes before the workers because it may fill in contentUrl, and the launch rules are built
    // from m_config.
    if (!m_config.cdnDir.empty()) StartContent();

    NetLimits limits;
    limits.idleTimeoutSeconds = m_config.idleTimeoutSeconds;
    limits.messagesPerSecond = m_config.messagesPerSecond;
    limits.messagesBurst = m_config.messagesBurst;
    limits.firstFrameSeconds = std::max(1, m_config.firstFrameSeconds);
    limits.frameSeconds = std::max(1, m_config.frameSeconds);
    // The rate is passed by address, so new accounts are counted across all workers and not per
    // thread.
    RulesSettings settings{m_config.rankListSize, m_config.mailListSize, m_config.minClientVersion,
                           &m_accountRate};
    // One writer for every loop: the saves of all connections share its commits.
    m_saves = std::make_unique<SaveWriter>(OpenStore(m_storeAddress));
    settings.saves = m_saves.get();
    int threads = std::max(1, m_config.threads);
    for (int i = 0; i < threads; ++i) {
        auto w = std::make_unique<Worker>();
        w->store = OpenStore(m_storeAddress);
        w->game = std::make_unique<GameRules>(*w->store, m_limits, m_clock, settings);
        w->launch = std::make_unique<LaunchRules>(*w->store, m_keys, m_config, m_clock,
                                                  &m_versionRate, m_saves.get());
        // The unique_ptr is moved into m_workers below, but the Worker itself stays where it is,
        // so the factories can keep this plain pointer.
        Worker* wp = w.get();
        w->gameFactory =
            MakeFactory([this, wp](const std::string& peer) -> std::unique_ptr<NetSession> {
                return std::make_unique<GameNetSession>(*wp->game, m_keys, *wp->store, peer);
            });
        w->launchFactory =
            MakeFactory([wp](const std::string& peer) -> std::unique_ptr<NetSession> {
                return std::make_unique<LaunchNetSession>(*wp->launch, peer);
            });
        // Every loop listens on the same two sockets. The count of open connections and the slots
        // per address are shared by pointer, so their limits hold for the server as a whole.
        w->loop = std::make_unique<EventLoop>(
            std::vector<EventLoop::Listener>{{m_launchFd, w->launchFactory.get(), PortKind::Launch},
                                             {m_gameFd, w->gameFactory.get(), PortKind::Game}},
            limits, &m_open, m_config.maxConnections, &m_slots);
        m_workers.push_back(std::move(w));
    }

    m_stat = std::make_unique<Stat>(HttpLimitsOf(m_config), m_config.statEventsPerMinute);
    m_stat->store = OpenStore(m_storeAddress);
    // Keys of version replies older than a month are no longer accepted.
    int64_t pruned = m_stat->store->PruneKeys(m_clock.Now() - 30 * 86400);
    if (pruned > 0) Info("forgot {} scramble key pairs older than 30 days", pruned);
    // The handlers keep this plain pointer; Stop halts the HTTP server before it destroys the
    // Stat.
    Stat* st = m_stat.get();
    m_stat->http.Get("/stat", [this, st](const httplib::Request& req, httplib::Response& res) {
        StatRow row{Param(req, "event"), Param(req, "did"), Param(req, "os"), Param(req, "other"),
                    req.remote_addr};
        // HEAD asks what a GET would answer; it stores nothing.
        if (req.method == "HEAD") {
            res.set_content("ok\n", "text/plain");
            return;
        }
        for (const std::string* f : {&row.event, &row.did, &row.os, &row.other}) {
            // A decoded %00 would cut the value short wherever it is read as C text.
            if (f->size() > 2048 || !engine::json::isValidUtf8(*f) ||
                f->find('\0') != std::string::npos) {
                res.status = 400;
                res.set_content("bad parameter\n", "text/plain");
                return;
            }
        }
        if (row.event.empty()) {
            res.status = 400;
            res.set_content("missing event\n", "text/plain");
            return;
        }
        // Placed after the parameter checks, so malformed requests do not use up the allowance of
        // an address.
        if (!st->rate.Allow(req.remote_addr, SteadyMs())) {
            CountRefusal(Refusal::StatRate, req.remote_addr);
            res.status = 429;
            res.set_content("too many events\n", "text/plain");
            return;
        }
        try {
            std::lock_guard lock(st->mutex);
            st->store->AddStat(row, m_clock.Now());
        } catch (const StoreFull& e) {
            CountRefusal(Refusal::DiskFull, req.remote_addr, e.what());
            res.status = 503;
            res.set_content("disk full\n", "text/plain");
            return;
        } catch (const std::exception& e) {
            Error("statistics not stored: {}", e.what());
            res.status = 500;
            return;
        }
        res.set_content("ok\n", "text/plain");
    });
    AddOperatorRoutes();
    // All routes are registered by now, and Bind runs before the loop threads exist: if it throws,
    // no thread is left to join.
    m_statPort = m_stat->http.Bind(m_config.host, m_config.statPort);
    m_stat->http.Run();

    for (auto& w : m_workers) {
        EventLoop* loop = w->loop.get();
        // Widened to 64 bits before the multiplication so that a large timeout cannot overflow an
        // int; 10 seconds become 10000 ms.
        const int64_t drainMs = int64_t{m_config.stopTimeoutSeconds} * 1000;
        m_threads.emplace_back([this, loop, drainMs] { loop->Run(m_stop, drainMs); });
    }
    // Set before the console starts, so if that throws, Stop takes its full path and joins the
    // running loops.
    m_started = true;
    Info("launch server on {}:{}", m_config.host, m_launchPort);
    Info("game server on {}:{} ({} thread{}), handed out as {}:{}", m_config.host, m_gamePort,
         threads, threads == 1 ? "" : "s", m_config.GameAddressHost(), m_gamePort);
    Info("statistics on http://{}:{}/stat, metrics on /metrics, health on /healthz", m_config.host,
         m_statPort);
    if (m_config.adminPort >= 0) StartAdmin();
}

void CatServer::AddOperatorRoutes() {
    Stat* st = m_stat.get();
    m_stat->http.Get("/metrics", [st](const httplib::Request&, httplib::Response& res) {
        // Stays -1 when the count fails; the other metrics are still answered, so a storage fault
        // does not hide them.
        int64_t accounts = -1;
        try {
            std::lock_guard lock(st->mutex);
            accounts = st->store->CountRows("accounts");
        } catch (const std::exception& e) {
            Error("metrics: accounts not counted: {}", e.what());
        }
        res.set_content(Metrics::instance().Render(accounts), "text/plain; version=0.0.4");
    });
    m_stat->http.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
        const engine::Status health = Health();
        res.status = health ? 200 : 503;
        res.set_content(health ? "ok\n" : health.error() + "\n", "text/plain");
    });
}

// Tests the cheap conditions first and storage last; the first failure becomes the text of the 503
// reply.
engine::Status CatServer::Health() {
    if (m_stop) return engine::Failure{"stopping"};
    const int64_t now = SteadyMs();
    for (size_t i = 0; i < m_workers.size(); ++i)
        if (now - m_workers[i]->loop->lastTurn() > 2000)
            return engine::Failure{"event loop " + std::to_string(i) + " has not turned for 2 s"};
    try {
        // A lookup by key: reaches the accounts table without scanning it.
        std::lock_guard lock(m_stat->mutex);
        // The result is ignored; only an exception counts as a storage failure.
        m_stat->store->GetAccount(0);
    } catch (const std::exception& e) {
        return engine::Failure{std::string("storage: ") + e.what()};
    }
    return {};
}

// Loading the token happens outside the try block, so a failure there ends the start even on the
// default port.
void CatServer::StartAdmin() {
    const std::string dir = m_config.dataDir.empty() ? DefaultDataDir() : m_config.dataDir;
    m_adminTokenPath = AdminTokenPath(dir);
    m_admin = std::make_unique<AdminServer>(LoadAdminToken(dir), m_storeAddress, m_clock);
    try {
        m_admin->Start(m_config.adminHost, m_config.adminPort);
    } catch (const std::exception& e) {
        // Dropped so that Stop does not stop a console that never ran. A port set explicitly still
        // makes the failure fatal.
        m_admin.reset();
        if (m_config.adminPortSet) throw;
        // The default port of a second server on one machine: it serves without a console.
        Warn("no console: {}", e.what());
        return;
    }
    m_adminPort = m_admin->port();
    Info("console on http://{}:{}/ (token in {})", m_config.adminHost, m_adminPort,
         m_adminTokenPath);
}

void CatServer::StartContent() {
    const std::string keys =
        m_config.contentKeysFile.empty() ? DefaultContentKeysPath() : m_config.contentKeysFile;
    try {
        // Held in a local until it has started, so m_content is either null or a server that came
        // up.
        auto content =
            std::make_unique<ContentServer>(m_config.cdnDir, ContentServer::ReadBaseKey(keys));
        content->Start(m_config.host, m_config.contentPort, HttpLimitsOf(m_config));
        m_content = std::move(content);
    } catch (const std::exception& e) {
        // The failure is tolerated only when the settings mark the content as optional; the
        // content address then stays as configured.
        if (!m_config.cdnOptional) throw;
        Warn("no content server: {}", e.what());
        return;
    }
    m_contentPort = m_content->port();
    // An empty content address in the settings means this server's own.
    if (m_config.contentUrl.empty())
        m_config.contentUrl =
            "http://" + m_config.GameAddressHost() + ":" + std::to_string(m_contentPort);
}

// Takes the server down after a full start, after a partial one, or when called again: the
// destructor calls it whether or not someone did before.
void CatServer::Stop() {
    if (!m_started) {
        // A start that failed part way: let go of what it had bound.
        if (m_content) m_content->Stop();
        if (m_launchFd >= 0) close(m_launchFd);
        if (m_gameFd >= 0) close(m_gameFd);
        m_launchFd = m_gameFd = -1;
        return;
    }
    m_started = false;
    if (m_admin) m_admin->Stop();
    // Tells the loops to finish; each was given the drain time at its start, so the joins below
    // wait for the draining.
    m_stop = true;
    for (auto& t : m_threads) t.join();
    m_threads.clear();
    // Allowed only after the joins, since the threads use the loops inside the workers. The
    // SaveWriter goes next, because the workers' rules hold a plain pointer to it.
    m_workers.clear();
    m_saves.reset();
    if (m_stat) {
        // Halted before the reset, because its handlers use the store and mutex that the reset
        // destroys.
        m_stat->http.Halt();
        m_stat.reset();
    }
    if (m_content) m_content->Stop();
    if (m_launchFd >= 0) close(m_launchFd);
    if (m_gameFd >= 0) close(m_gameFd);
    // Marks both sockets as closed, so a second call cannot close a descriptor number the system
    // has since given to something else.
    m_launchFd = m_gameFd = -1;
}

}  // namespace catsrv
