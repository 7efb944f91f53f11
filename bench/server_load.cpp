// Load on catserver over loopback with the shared codec. Each client runs
//   enter -> 10 x SAVEINFO -> SIGNININFO -> SPININFO
// with exactly `--concurrency` clients in flight until `--clients` are done, against catserver
// on SQLite, on PostgreSQL (a throwaway cluster that flushes its commits) and against a minimal
// echo server that answers every message with its id on the same codec, so the difference is what
// rules and storage cost. The CPU is that of every process of the storage (catserver, and the
// PostgreSQL server's processes); the CPU of a save is the difference between that run and one of
// the same clients without the saves, over the saves. Then it opens `--idle` connections that never
// enter and reads the server's memory per held connection. Every phase is bounded by `--time-limit`
// seconds; a run that held fewer clients in flight than asked, or saved nothing, fails (exit 1).
//
//   build/bench/server_load [--clients 2000] [--concurrency 64] [--idle 10000]
//                           [--threads 4] [--time-limit 120] [--only sqlite|postgresql|echo]
//   build/bench/server_load --scaling    the same at 1, 16, 64 and 256 in flight, one table
//   build/bench/server_load --smoke      a tiny run of every path, for CI
// Beside the servers runs the plain program: the same saves from one SQLite connection with the
// server's pragmas, one transaction per save, the rate the server's saves are held to.
// Sections: options, the echo server, a server process, the load clients, measuring, the plain
// program, idle connections, main.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "server/EventLoop.h"
#include "server/GameRules.h"
#include "server/Log.h"
#include "server/PgCluster.h"
#include "server/WireClient.h"

using namespace catsrv;

// ---- options ------------------------------------------------------------------------------------

namespace {

struct Options {
    int clients = 2000;
    int concurrency = 64;
    int idle = 10000;
    int threads = 4;
    int timeLimit = 120;
    std::string only;
    bool scaling = false;  // 1, 16, 64 and 256 in flight instead of --concurrency
};

// Monotonic, so a change of the wall clock can't bend a latency or a deadline. Only differences
// between two calls mean anything.
double NowSec() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---- the echo server ----------------------------------------------------------------------------

class EchoSession final : public NetSession {
public:
    engine::Status OnMessage(JsonData& msg, std::vector<Tree>& out) override {
        out.push_back(NewMessage(MessageId(msg)));
        return {};
    }
    std::string Describe() const override { return "echo client"; }
};

class EchoFactory final : public SessionFactory {
public:
    std::unique_ptr<NetSession> Make(const std::string&) override {
        return std::make_unique<EchoSession>();
    }
};

int RunEcho(const std::string& portFile, int threads) {
    RaiseFileLimit();
    SetLogQuiet(true);
    // Port 0 lets the kernel pick a free port, which BoundPort reads back for the port file.
    int fd = ListenTcp("127.0.0.1", 0);
    std::atomic<int> open{0};
    std::atomic<bool> stop{false};
    EchoFactory factory;
    NetLimits limits;
    limits.messagesPerSecond = 1e9;
    limits.messagesBurst = 1e9;
    std::vector<std::unique_ptr<EventLoop>> loops;
    std::vector<std::thread> ts;
    // The loops share one listening socket, one factory and one count of open connections, and
    // each runs on its own thread.
    for (int i = 0; i < threads; ++i)
        loops.push_back(std::make_unique<EventLoop>(
            std::vector<EventLoop::Listener>{{fd, &factory}}, limits, &open, 1 << 20));
    for (auto& l : loops) ts.emplace_back([&, lp = l.get()] { lp->Run(stop); });
    // Written under another name and then renamed, because StartProc parses portFile as soon as it
    // exists and must not find it half written.
    std::ofstream(portFile + ".tmp") << "{\"game\": " << BoundPort(fd) << ", \"launch\": 0}";
    std::filesystem::rename(portFile + ".tmp", portFile);
    // Nothing here sets stop; the process runs until ServerProc::Stop sends it SIGTERM.
    for (auto& t : ts) t.join();
    return 0;
}

// ---- a server process ---------------------------------------------------------------------------

// utime + stime of a process, in seconds; with `children`, also what its reaped children used.
double ProcCpu(pid_t pid, bool children = false) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t p = s.rfind(')');
    if (p == std::string::npos || p + 2 > s.size()) return 0;
    std::istringstream rest(s.substr(p + 2));
    std::string f;
    long long ticks = 0;
    for (int i = 3; i <= 17 && rest >> f; ++i)
        if (i == 14 || i == 15 || (children && (i == 16 || i == 17))) ticks += std::stoll(f);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

pid_t ParentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t p = s.rfind(')');
    if (p == std::string::npos || p + 2 > s.size()) return -1;
    std::istringstream rest(s.substr(p + 2));
    std::string state;
    pid_t parent = -1;
    rest >> state >> parent;
    return parent;
}

// A PostgreSQL server's processes: the postmaster (with the backends it has reaped) and the
// processes it runs now.
double PostgresCpu(pid_t postmaster) {
    double cpu = ProcCpu(postmaster, true);
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (ParentOf(pid) == postmaster) cpu += ProcCpu(pid);
    }
    return cpu;
}

pid_t PostmasterPid(const PgCluster& pg) {
    std::ifstream in(pg.dir() + "/data/postmaster.pid");
    long pid = -1;
    in >> pid;
    return static_cast<pid_t>(pid);
}

struct ServerProc {
    pid_t pid = -1;
    pid_t postmaster = -1;  // the storage's own server, when it has one
    int game = 0, launch = 0;
    ~ServerProc() { Stop(); }
    void Stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int st;
            waitpid(pid, &st, 0);
            pid = -1;
        }
    }
    // CPU seconds of the server and of its storage's processes.
    double Cpu() const { return ProcCpu(pid) + (postmaster > 0 ? PostgresCpu(postmaster) : 0); }
    long RssKb() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }
};

bool StartProc(ServerProc& p, const std::vector<std::string>& args, const std::string& portFile) {
    // A file left by the previous server would end the wait below at once and hand over its old
    // ports.
    std::filesystem::remove(portFile);
    p.pid = fork();
    if (p.pid == 0) {
        // Runs in the child only. Dropping stdout keeps server output out of the results table,
        // while stderr stays connected. _exit avoids flushing stdio buffers copied from the
        // parent.
        if (!freopen("/dev/null", "w", stdout)) _exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // 400 waits of 25 ms give the server about 10 seconds to write its ports.
    for (int i = 0; i < 400 && !std::filesystem::exists(portFile); ++i) usleep(25000);
    std::ifstream in(portFile);
    // With exceptions off, an absent or malformed file gives a discarded value and the start
    // counts as failed. A child still running then is stopped by ServerProc's destructor.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) return false;
    p.game = j["game"].get<int>();
    p.launch = j["launch"].get<int>();
    return true;
}

// ---- the load clients ---------------------------------------------------------------------------

constexpr int kSaves = 10;

struct Conn {
    int fd = -1;
    int step = 0;  // 0 enter, 1..saves the saves, then sign-in info, then spin info
    int saves = kSaves;
    double sentAt = 0;
    NetSpecial crypto{NetSide::Client};
    // Bytes received but not yet handled, since one recv can end inside a frame or bring several.
    std::vector<uint8_t> in;
};

struct Results {
    std::mutex m;
    std::vector<double> saveLat, allLat;
    long requests = 0, saves = 0, failures = 0, clientsDone = 0;
    std::atomic<int> inFlight{0}, peakInFlight{0};
    void started() {
        const int now = ++inFlight;
        int peak = peakInFlight.load();
        while (now > peak && !peakInFlight.compare_exchange_weak(peak, now)) {
        }
    }
};

// Returns before the connection is up, because the socket is non-blocking. Callers poll for
// POLLOUT before the first send.
int ConnectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int one = 1;
    // Otherwise Nagle's algorithm could hold back small writes and add its delay to the measured
    // latency.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

Tree Request(int step, int saves) {
    if (step == 0) return EnterRequest("");
    if (step <= saves) {
        Tree m = NewMessage(SAVEINFO);
        m->Set("allInfo",
               SampleAllInfo(std::to_string(1000 + step) + "000000000000", {1, 2, 3, 4, 5, 6}));
        return m;
    }
    return NewMessage(step == saves + 1 ? SIGNININFO : SPININFO);
}

bool SendStep(Conn& c) {
    std::vector<uint8_t> frame;
    EncodeFrame(*Request(c.step, c.saves), c.crypto, frame);
    c.sentAt = NowSec();
    size_t off = 0;
    while (off < frame.size()) {
        ssize_t n = send(c.fd, frame.data() + off, frame.size() - off, MSG_NOSIGNAL);
        if (n > 0)
            off += static_cast<size_t>(n);
        else if (n < 0 && errno == EAGAIN) {
            pollfd p{c.fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else
            return false;
    }
    return true;
}

// One thread's share: `slots` clients in flight until `todo` clients have finished.
void LoadThread(int port, const VersionKeys* keys, int slots, int savesEach, std::atomic<int>& todo,
                double deadline, Results& res) {
    int ep = epoll_create1(0);
    std::vector<std::unique_ptr<Conn>> conns;
    std::vector<double> saveLat, allLat;
    long requests = 0, saves = 0, failures = 0, done = 0;
    // The next client into a free slot; false when none is left to start.
    auto start = [&]() -> bool {
        while (todo.fetch_sub(1) > 0) {
            auto c = std::make_unique<Conn>();
            c->saves = savesEach;
            c->fd = ConnectTo(port);
            if (keys) {
                c->crypto.change_earr(keys->sa1);
                c->crypto.change_darr(keys->sa2);
            }
            pollfd p{c->fd, POLLOUT, 0};
            poll(&p, 1, 2000);
            if (!SendStep(*c)) {
                ++failures;
                close(c->fd);
                continue;
            }
            res.started();
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.ptr = c.get();
            epoll_ctl(ep, EPOLL_CTL_ADD, c->fd, &ev);
            conns.push_back(std::move(c));
            return true;
        }
        return false;
    };
    int active = 0;
    for (int i = 0; i < slots; ++i)
        if (start()) ++active;
    epoll_event evs[128];
    uint8_t buf[65536];
    while (active > 0 && NowSec() < deadline) {
        int n = epoll_wait(ep, evs, 128, 100);
        for (int i = 0; i < n; ++i) {
            Conn& c = *static_cast<Conn*>(evs[i].data.ptr);
            ssize_t got = recv(c.fd, buf, sizeof buf, 0);
            bool finished = false, failed = got <= 0 && !(got < 0 && errno == EAGAIN);
            if (got > 0) c.in.insert(c.in.end(), buf, buf + got);
            while (!failed && !finished && !c.in.empty()) {
                NetFrameHead h = NetJsonMsg::readHead(c.in.data(), c.in.size());
                if (h.headLen == 0 || c.in.size() - h.headLen < static_cast<size_t>(h.bodyLen))
                    break;
                c.crypto.d_buffer(c.in.data() + h.headLen, 0, h.bodyLen);
                Tree t = DecodeBody(c.in.data() + h.headLen, h.bodyLen);
                c.in.erase(c.in.begin(), c.in.begin() + h.headLen + h.bodyLen);
                const bool save = c.step >= 1 && c.step <= c.saves;
                int want = c.step == 0             ? ENTER_GAME
                           : save                  ? SAVEINFO
                           : c.step == c.saves + 1 ? SIGNININFO
                                                   : SPININFO;
                if (MessageId(*t) != want) continue;                          // a push
                if (keys && save && !t->Contains("SaveTime")) failed = true;  // refused
                double lat = NowSec() - c.sentAt;
                allLat.push_back(lat);
                ++requests;
                if (save) {
                    saveLat.push_back(lat);
                    ++saves;
                }
                if (++c.step > c.saves + 2)
                    finished = true;
                else if (!SendStep(c))
                    failed = true;
            }
            if (failed || finished) {
                if (failed)
                    ++failures;
                else
                    ++done;
                epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
                close(c.fd);
                c.fd = -1;
                --active;
                --res.inFlight;
                if (start()) ++active;
            }
        }
    }
    for (auto& c : conns)
        if (c->fd >= 0) close(c->fd);
    close(ep);
    std::lock_guard lock(res.m);
    res.saveLat.insert(res.saveLat.end(), saveLat.begin(), saveLat.end());
    res.allLat.insert(res.allLat.end(), allLat.begin(), allLat.end());
    res.requests += requests;
    res.saves += saves;
    res.failures += failures;
    res.clientsDone += done;
}

// ---- measuring ----------------------------------------------------------------------------------

double Pct(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Ten values with p = 0.50 give index 5, the sixth smallest. The min keeps the index inside
    // the vector when p times the size reaches the size.
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

struct Row {
    std::string name;
    long clients = 0, requests = 0, saves = 0, failures = 0;
    double seconds = 0, savesPerSec = 0, reqPerSec = 0, p50 = 0, p99 = 0, cpuPerReqUs = 0,
           cpuPerSaveUs = 0;
    int peakInFlight = 0;
    long idleHeld = -1;
    double idleKbEach = -1;
};

struct Run {
    Results res;
    double seconds = 0, cpu = 0;
};

// `o.clients` clients, each entering, saving `savesEach` times and asking for its sign-in and
// spin information, with `o.concurrency` of them in flight over four load threads at most.
void RunClients(ServerProc& p, const VersionKeys* keys, const Options& o, int savesEach, Run& run) {
    std::atomic<int> todo{o.clients};
    const double deadline = NowSec() + o.timeLimit;
    const int loadThreads = std::max(1, std::min(4, o.concurrency));
    const double cpu0 = p.Cpu(), t0 = NowSec();
    std::vector<std::thread> ts;
    for (int i = 0; i < loadThreads; ++i) {
        const int slots = o.concurrency / loadThreads + (i < o.concurrency % loadThreads ? 1 : 0);
        ts.emplace_back(LoadThread, p.game, keys, slots, savesEach, std::ref(todo), deadline,
                        std::ref(run.res));
    }
    for (auto& t : ts) t.join();
    run.seconds = NowSec() - t0;
    run.cpu = p.Cpu() - cpu0;
}

Row Load(const std::string& name, ServerProc& p, bool useKeys, const Options& o) {
    Row row;
    row.name = name;
    std::optional<VersionKeys> keys;
    if (useKeys) {
        keys = WireClient::Version("127.0.0.1", p.launch);
        if (!keys) {
            std::fprintf(stderr, "%s: no version reply\n", name.c_str());
            return row;
        }
    }
    Run load, bare;
    RunClients(p, keys ? &*keys : nullptr, o, kSaves, load);
    // The same clients without their saves: what is left of the CPU is the saves'.
    RunClients(p, keys ? &*keys : nullptr, o, 0, bare);
    Results& res = load.res;
    row.seconds = load.seconds;
    row.clients = res.clientsDone;
    row.requests = res.requests;
    row.saves = res.saves;
    row.failures = res.failures + bare.res.failures;
    row.peakInFlight = std::min(res.peakInFlight.load(), bare.res.peakInFlight.load());
    row.savesPerSec = static_cast<double>(res.saves) / row.seconds;
    row.reqPerSec = static_cast<double>(res.requests) / row.seconds;
    row.p50 = Pct(res.saveLat, 0.50) * 1000;
    row.p99 = Pct(res.saveLat, 0.99) * 1000;
    row.cpuPerReqUs = res.requests ? load.cpu / static_cast<double>(res.requests) * 1e6 : 0;
    // Per client, the bare run's CPU stands for everything but the saves.
    const double bareCpu = bare.res.clientsDone ? bare.cpu * static_cast<double>(res.clientsDone) /
                                                      static_cast<double>(bare.res.clientsDone)
                                                : 0;
    row.cpuPerSaveUs =
        res.saves ? std::max(0.0, load.cpu - bareCpu) / static_cast<double>(res.saves) * 1e6 : 0;
    return row;
}

// ---- the plain program --------------------------------------------------------------------------

// What a small C program does for the same saves: one connection, the server's pragmas, and per
// save one transaction of the two statements the server once ran for it (the record, then the
// name when it changed), on the server's own table.
Row Plain(const std::string& dir, const Options& o) {
    Row row;
    row.name = "plain C, one transaction per save";
    const std::string path = dir + "/plain.sqlite";
    for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(path + end);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "plain: cannot open %s\n", path.c_str());
        sqlite3_close(db);
        return row;
    }
    auto exec = [&](const std::string& sql) {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        std::fprintf(stderr, "plain: %s\n", sqlite3_errmsg(db));
        return false;
    };
    bool ok = exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=FULL") &&
              exec("PRAGMA foreign_keys=ON") &&
              exec(StoreSchema("INTEGER PRIMARY KEY AUTOINCREMENT", "INTEGER", "")) &&
              exec("BEGIN");
    for (int i = 0; ok && i < o.clients; ++i)
        ok = exec("INSERT INTO accounts (acc_hash, created, last_seen) VALUES ('" +
                  std::to_string(i) + "', 0, 0)");
    ok = ok && exec("COMMIT");
    const char* sql[] = {"BEGIN",
                         "UPDATE accounts SET allinfo = ?, allinfo_ver = allinfo_ver + 1 WHERE "
                         "id = ? AND (? = 0 OR session = ?)",
                         "UPDATE accounts SET name = ? WHERE id = ? AND name <> ?", "COMMIT"};
    sqlite3_stmt* st[4] = {};
    for (int i = 0; ok && i < 4; ++i)
        ok = sqlite3_prepare_v2(db, sql[i], -1, &st[i], nullptr) == SQLITE_OK;
    // The records the load clients send.
    std::vector<std::string> records;
    for (int step = 1; step <= kSaves; ++step) {
        Tree m = Request(step, kSaves);
        JsonData* rec = nullptr;
        m->TryGetValue("allInfo", rec);
        records.push_back(rec->toJson());
    }
    const std::string name = "Tester";
    std::vector<double> lat;
    lat.reserve(static_cast<size_t>(o.clients) * kSaves);
    timespec c0{}, c1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
    const double t0 = NowSec(), deadline = t0 + o.timeLimit;
    for (int client = 1; ok && client <= o.clients && NowSec() < deadline; ++client) {
        for (int k = 0; ok && k < kSaves; ++k) {
            const double s0 = NowSec();
            sqlite3_bind_text(st[1], 1, records[k].data(), static_cast<int>(records[k].size()),
                              SQLITE_STATIC);
            sqlite3_bind_int64(st[1], 2, client);
            sqlite3_bind_int64(st[1], 3, 0);
            sqlite3_bind_int64(st[1], 4, 0);
            sqlite3_bind_text(st[2], 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
            sqlite3_bind_int64(st[2], 2, client);
            sqlite3_bind_text(st[2], 3, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
            for (sqlite3_stmt* s : st) {
                ok = ok && sqlite3_step(s) == SQLITE_DONE;
                sqlite3_reset(s);
            }
            if (ok && sqlite3_changes(db) >= 0) {
                lat.push_back(NowSec() - s0);
                ++row.saves;
            }
        }
        if (ok) ++row.clients;
    }
    row.seconds = NowSec() - t0;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
    if (!ok) {
        std::fprintf(stderr, "plain: %s\n", sqlite3_errmsg(db));
        ++row.failures;
    }
    const double cpu = static_cast<double>(c1.tv_sec - c0.tv_sec) +
                       static_cast<double>(c1.tv_nsec - c0.tv_nsec) / 1e9;
    for (sqlite3_stmt* s : st) sqlite3_finalize(s);
    sqlite3_close(db);
    // One save in flight at a time, by construction.
    row.peakInFlight = row.saves ? 1 : 0;
    row.requests = row.saves;
    row.savesPerSec = row.seconds > 0 ? static_cast<double>(row.saves) / row.seconds : 0;
    row.reqPerSec = row.savesPerSec;
    row.p50 = Pct(lat, 0.50) * 1000;
    row.p99 = Pct(lat, 0.99) * 1000;
    row.cpuPerSaveUs = row.saves ? cpu / static_cast<double>(row.saves) * 1e6 : 0;
    row.cpuPerReqUs = row.cpuPerSaveUs;
    return row;
}

// ---- idle connections ---------------------------------------------------------------------------

// Opens `n` connections that never enter and leaves them idle; counts how many the server
// still holds after a few seconds and what each costs in its resident memory.
void Idle(Row& row, ServerProc& p, int n, int timeLimit) {
    const double deadline = NowSec() + timeLimit;
    const long rss0 = p.RssKb();
    std::vector<int> fds;
    for (int i = 0; i < n && NowSec() < deadline; ++i) {
        const int fd = ConnectTo(p.game);
        if (fd < 0) break;
        fds.push_back(fd);
        // Let the listen queue drain now and then.
        if (i % 200 == 199) usleep(20000);
    }
    sleep(2);
    long open = 0;
    for (int fd : fds) {
        pollfd pf{fd, POLLIN | POLLRDHUP, 0};
        if (poll(&pf, 1, 0) == 0) ++open;  // nothing to read and not closed: still held
    }
    const long rss1 = p.RssKb();
    row.idleHeld = open;
    row.idleKbEach = open ? static_cast<double>(rss1 - rss0) / static_cast<double>(open) : -1;
    std::fprintf(stderr, "  %s: %ld idle connections held, server resident %ld -> %ld MB\n",
                 row.name.c_str(), open, rss0 / 1024, rss1 / 1024);
    for (int fd : fds) close(fd);
}

}  // namespace

// ---- main ---------------------------------------------------------------------------------------

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto num = [&]() { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (a == "--echo-server" && i + 2 < argc)
            return RunEcho(argv[i + 1], std::atoi(argv[i + 2]));
        if (a == "--clients")
            o.clients = num();
        else if (a == "--concurrency")
            o.concurrency = num();
        else if (a == "--idle")
            o.idle = num();
        else if (a == "--threads")
            o.threads = num();
        else if (a == "--time-limit")
            o.timeLimit = num();
        else if (a == "--scaling")
            o.scaling = true;
        else if (a == "--only" && i + 1 < argc)
            o.only = argv[++i];
        else if (a == "--smoke") {
            // A run that only proves every path works (CI); it measures nothing.
            o.clients = 20;
            o.concurrency = 4;
            o.idle = 50;
            o.timeLimit = 60;
        } else {
            std::fprintf(stderr, "server_load: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    RaiseFileLimit();
    SetLogQuiet(true);
    char tmpl[] = "/tmp/catserver-load-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string cfg = dir + "/c.json", ports = dir + "/ports";
    std::ofstream(cfg) << "{\"launch_port\": 0, \"game_port\": 0, \"stat_port\": 0, "
                          "\"messages_per_second\": 100000,"
                          " \"messages_burst\": 100000, \"max_connections\": 19000,"
                          // Every load client comes from loopback: one address.
                          " \"max_connections_per_address\": 19000,"
                          " \"new_accounts_per_hour\": 1e9, \"version_replies_per_minute\": 1e9}";
    std::string threads = std::to_string(o.threads);
    auto want = [&](const char* n) { return o.only.empty() || o.only == n; };

    // Every server under the load of `lo`; `idle` also measures held idle connections.
    auto runAll = [&](const Options& lo, bool idle) {
        std::vector<Row> rows;
        if (want("echo")) {
            ServerProc p;
            if (StartProc(p, {"/proc/self/exe", "--echo-server", ports, threads}, ports)) {
                std::fprintf(stderr, "echo server on the same codec, %d in flight...\n",
                             lo.concurrency);
                rows.push_back(Load("echo (same codec)", p, false, lo));
                if (idle) Idle(rows.back(), p, lo.idle, lo.timeLimit);
            }
        }
        if (want("sqlite")) {
            ServerProc p;
            std::filesystem::remove_all(dir + "/sqlite");
            std::filesystem::create_directories(dir + "/sqlite");
            if (StartProc(p,
                          {CATSERVER_PATH, "--config", cfg, "--data-dir", dir + "/sqlite",
                           "--port-file", ports, "--threads", threads, "--quiet"},
                          ports)) {
                std::fprintf(stderr, "catserver on SQLite, %d in flight...\n", lo.concurrency);
                rows.push_back(Load("catserver SQLite", p, true, lo));
                if (idle) Idle(rows.back(), p, lo.idle, lo.timeLimit);
            } else {
                std::fprintf(stderr, "catserver did not start\n");
            }
        }
        if (want("postgresql")) {
            // Flushing every commit, as a production server does, like the SQLite rows.
            auto started = PgCluster::Start(true);
            if (!started) {
                std::fprintf(stderr, "PostgreSQL skipped: %s\n", started.error().c_str());
            } else {
                const PgCluster& pg = **started;
                ServerProc p;
                p.postmaster = PostmasterPid(pg);
                if (StartProc(p,
                              {CATSERVER_PATH, "--config", cfg, "--db", pg.url(), "--port-file",
                               ports, "--threads", threads, "--quiet"},
                              ports)) {
                    std::fprintf(stderr, "catserver on PostgreSQL, %d in flight...\n",
                                 lo.concurrency);
                    rows.push_back(Load("catserver PostgreSQL", p, true, lo));
                    if (idle) Idle(rows.back(), p, lo.idle, lo.timeLimit);
                }
            }
        }
        return rows;
    };

    // The plain program runs right before the servers it is compared with: on a shared machine
    // the disk's speed drifts within minutes.
    auto runPlain = [&](const Options& lo) -> std::optional<Row> {
        if (!want("sqlite")) return std::nullopt;
        std::fprintf(stderr, "the plain program on SQLite...\n");
        return Plain(dir, lo);
    };
    int wrong = 0;
    // Fewer in flight than asked measures another load; no saves measures nothing.
    auto check = [&](const Row& r, int expected) {
        if (r.peakInFlight != expected || r.saves == 0 || r.failures != 0) {
            std::fprintf(stderr,
                         "server_load: %s ran %d in flight (asked %d), %ld saves, %ld failed\n",
                         r.name.c_str(), r.peakInFlight, expected, r.saves, r.failures);
            ++wrong;
        }
    };
    if (o.scaling) {
        struct Step {
            int inFlight;
            std::optional<Row> plain;
            std::vector<Row> rows;
        };
        std::vector<Step> steps;
        for (int c : {1, 16, 64, 256}) {
            Options lo = o;
            lo.concurrency = c;
            lo.clients = std::max(o.clients, 2 * c);
            std::optional<Row> plain = runPlain(lo);
            steps.push_back({c, plain, runAll(lo, false)});
            for (const Row& r : steps.back().rows) check(r, std::min(c, lo.clients));
            if (plain) check(*plain, 1);
        }
        std::filesystem::remove_all(dir);
        std::printf(
            "\n%d clients (at least twice the in-flight count) x (enter, %d saves, sign-in "
            "info, spin info), server threads %d\n\n",
            o.clients, kSaves, o.threads);
        std::printf(
            "| in flight | server | requests/s | saves/s | save p50 ms | save p99 ms | "
            "storage CPU us/save | saves/s over plain |\n|---|---|---|---|---|---|---|---|\n");
        for (const Step& st : steps) {
            std::vector<Row> rows = st.rows;
            if (st.plain) rows.push_back(*st.plain);
            for (const Row& r : rows) {
                char ratio[32] = "";
                if (st.plain && st.plain->savesPerSec > 0 && r.name != "echo (same codec)")
                    std::snprintf(ratio, sizeof ratio, "%.2f",
                                  r.savesPerSec / st.plain->savesPerSec);
                std::printf("| %d | %s | %.0f | %.0f | %.2f | %.2f | %.1f | %s |\n",
                            &r == &rows.back() && st.plain ? 1 : st.inFlight, r.name.c_str(),
                            r.reqPerSec, r.savesPerSec, r.p50, r.p99, r.cpuPerSaveUs, ratio);
            }
        }
        return wrong || steps.empty() ? 1 : 0;
    }
    std::optional<Row> plain = runPlain(o);
    std::vector<Row> rows = runAll(o, true);
    std::filesystem::remove_all(dir);

    std::printf(
        "\n%d clients x (enter, %d saves, sign-in info, spin info), %d in flight, server threads "
        "%d\n\n",
        o.clients, kSaves, o.concurrency, o.threads);
    std::printf(
        "| server | clients ok | failed | in flight | requests | saves/s | requests/s | save p50 "
        "ms "
        "| save p99 ms | storage CPU us/request | storage CPU us/save | idle held | idle KB each "
        "|\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    if (plain) rows.push_back(*plain);
    for (const Row& r : rows) {
        std::printf(
            "| %s | %ld | %ld | %d | %ld | %.0f | %.0f | %.2f | %.2f | %.1f | %.1f | %ld | %.1f "
            "|\n",
            r.name.c_str(), r.clients, r.failures, r.peakInFlight, r.requests, r.savesPerSec,
            r.reqPerSec, r.p50, r.p99, r.cpuPerReqUs, r.cpuPerSaveUs, r.idleHeld, r.idleKbEach);
        check(r, &r == &rows.back() && plain ? 1 : std::min(o.concurrency, o.clients));
    }
    if (rows.empty() || wrong) return 1;
    return 0;
}
