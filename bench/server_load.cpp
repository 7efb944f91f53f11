// Load on catserver over loopback with the shared codec. Each client runs
//   enter -> 10 x SAVEINFO -> SIGNININFO -> SPININFO
// with `--concurrency` clients in flight until `--clients` are done, against catserver on
// SQLite, on PostgreSQL (a throwaway cluster) and against a minimal echo server that answers
// every message with its id on the same codec, so the difference is what rules and storage
// cost. Then it holds `--idle` entered connections open and reads the server's memory.
// Every phase is bounded by `--time-limit` seconds.
//
//   build/bench/server_load [--clients 2000] [--concurrency 64] [--idle 10000]
//                           [--threads 4] [--time-limit 120] [--only sqlite|postgresql|echo]
//   build/bench/server_load --smoke      a tiny run of every path, for CI
// Sections, each opening with a "// ---- name" line: options, the echo server, a server process,
// the load clients, measuring, idle connections, main.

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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
};

double NowSec() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---- the echo server ----------------------------------------------------------------------------

class EchoSession final : public NetSession {
public:
    std::string OnMessage(JsonData& msg, std::vector<Tree>& out) override {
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
    int fd = ListenTcp("127.0.0.1", 0);
    std::atomic<int> open{0};
    std::atomic<bool> stop{false};
    EchoFactory factory;
    NetLimits limits;
    limits.messagesPerSecond = 1e9;
    limits.messagesBurst = 1e9;
    std::vector<std::unique_ptr<EventLoop>> loops;
    std::vector<std::thread> ts;
    for (int i = 0; i < threads; ++i)
        loops.push_back(std::make_unique<EventLoop>(
            std::vector<EventLoop::Listener>{{fd, &factory}}, limits, &open, 1 << 20));
    for (auto& l : loops) ts.emplace_back([&, lp = l.get()] { lp->Run(stop); });
    std::ofstream(portFile + ".tmp") << "{\"game\": " << BoundPort(fd) << ", \"launch\": 0}";
    std::filesystem::rename(portFile + ".tmp", portFile);
    for (auto& t : ts) t.join();
    return 0;
}

// ---- a server process ---------------------------------------------------------------------------

struct ServerProc {
    pid_t pid = -1;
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
    // utime + stime in seconds.
    double Cpu() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t p = s.rfind(')');
        std::istringstream rest(s.substr(p + 2));
        std::string f;
        long long ut = 0, st = 0;
        for (int i = 3; i <= 15 && rest >> f; ++i) {
            if (i == 14) ut = std::stoll(f);
            if (i == 15) st = std::stoll(f);
        }
        return static_cast<double>(ut + st) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    long RssKb() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }
};

bool StartProc(ServerProc& p, const std::vector<std::string>& args, const std::string& portFile) {
    std::filesystem::remove(portFile);
    p.pid = fork();
    if (p.pid == 0) {
        if (!freopen("/dev/null", "w", stdout)) _exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    for (int i = 0; i < 400 && !std::filesystem::exists(portFile); ++i) usleep(25000);
    std::ifstream in(portFile);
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
    int step = 0;  // 0 enter, 1..10 saves, 11 sign-in info, 12 spin info
    double sentAt = 0;
    NetSpecial crypto{NetSide::Client};
    std::vector<uint8_t> in;
};

struct Results {
    std::mutex m;
    std::vector<double> saveLat, allLat;
    long requests = 0, saves = 0, failures = 0, clientsDone = 0;
};

int ConnectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

Tree Request(int step) {
    if (step == 0) return EnterRequest("");
    if (step <= kSaves) {
        Tree m = NewMessage(SAVEINFO);
        m->Set("allInfo",
               SampleAllInfo(std::to_string(1000 + step) + "000000000000", {1, 2, 3, 4, 5, 6}));
        return m;
    }
    return NewMessage(step == kSaves + 1 ? SIGNININFO : SPININFO);
}

bool SendStep(Conn& c) {
    std::vector<uint8_t> frame;
    EncodeFrame(*Request(c.step), c.crypto, frame);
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
void LoadThread(int port, const VersionKeys* keys, int slots, std::atomic<int>& todo,
                double deadline, Results& res) {
    int ep = epoll_create1(0);
    std::vector<std::unique_ptr<Conn>> conns;
    std::vector<double> saveLat, allLat;
    long requests = 0, saves = 0, failures = 0, done = 0;
    auto start = [&]() -> bool {
        if (todo.fetch_sub(1) <= 0) return false;
        auto c = std::make_unique<Conn>();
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
            return true;
        }
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.ptr = c.get();
        epoll_ctl(ep, EPOLL_CTL_ADD, c->fd, &ev);
        conns.push_back(std::move(c));
        return true;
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
                FrameHead h = ReadFrameHead(c.in.data(), c.in.size());
                if (h.headLen == 0 || c.in.size() - h.headLen < static_cast<size_t>(h.bodyLen))
                    break;
                c.crypto.d_buffer(c.in.data() + h.headLen, 0, h.bodyLen);
                Tree t = DecodeBody(c.in.data() + h.headLen, h.bodyLen);
                c.in.erase(c.in.begin(), c.in.begin() + h.headLen + h.bodyLen);
                int want = c.step == 0            ? ENTER_GAME
                           : c.step <= kSaves     ? SAVEINFO
                           : c.step == kSaves + 1 ? SIGNININFO
                                                  : SPININFO;
                if (MessageId(*t) != want) continue;  // a push
                if (keys && c.step >= 1 && c.step <= kSaves && !t->Contains("SaveTime"))
                    failed = true;  // refused
                double lat = NowSec() - c.sentAt;
                allLat.push_back(lat);
                ++requests;
                if (c.step >= 1 && c.step <= kSaves) {
                    saveLat.push_back(lat);
                    ++saves;
                }
                if (++c.step > kSaves + 2)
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
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

struct Row {
    std::string name;
    long clients = 0, requests = 0, saves = 0, failures = 0;
    double seconds = 0, savesPerSec = 0, reqPerSec = 0, p50 = 0, p99 = 0, cpuPerReqUs = 0,
           cpuPerSaveUs = 0;
    long idleHeld = -1, idleRssKb = -1;
};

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
    Results res;
    std::atomic<int> todo{o.clients};
    double deadline = NowSec() + o.timeLimit;
    int loadThreads = 4;
    double cpu0 = p.Cpu(), t0 = NowSec();
    std::vector<std::thread> ts;
    for (int i = 0; i < loadThreads; ++i)
        ts.emplace_back(LoadThread, p.game, keys ? &*keys : nullptr,
                        std::max(1, o.concurrency / loadThreads), std::ref(todo), deadline,
                        std::ref(res));
    for (auto& t : ts) t.join();
    row.seconds = NowSec() - t0;
    double cpu = p.Cpu() - cpu0;
    row.clients = res.clientsDone;
    row.requests = res.requests;
    row.saves = res.saves;
    row.failures = res.failures;
    row.savesPerSec = static_cast<double>(res.saves) / row.seconds;
    row.reqPerSec = static_cast<double>(res.requests) / row.seconds;
    row.p50 = Pct(res.saveLat, 0.50) * 1000;
    row.p99 = Pct(res.saveLat, 0.99) * 1000;
    row.cpuPerReqUs = res.requests ? cpu / static_cast<double>(res.requests) * 1e6 : 0;
    row.cpuPerSaveUs = res.saves ? cpu / static_cast<double>(res.saves) * 1e6 : 0;
    return row;
}

// ---- idle connections ---------------------------------------------------------------------------

// Opens `n` connections that enter and then stay idle; returns how many are still open
// after a few seconds, with the server's resident memory then.
void Idle(Row& row, ServerProc& p, bool useKeys, int n, int timeLimit) {
    std::optional<VersionKeys> keys;
    if (useKeys) keys = WireClient::Version("127.0.0.1", p.launch);
    double deadline = NowSec() + timeLimit;
    long rss0 = p.RssKb();
    std::vector<std::unique_ptr<Conn>> conns;
    // Enter in batches so the listen queue is never the limit.
    for (int i = 0; i < n && NowSec() < deadline; i += 200) {
        std::vector<Conn*> batch;
        for (int k = i; k < std::min(n, i + 200); ++k) {
            auto c = std::make_unique<Conn>();
            c->fd = ConnectTo(p.game);
            if (c->fd < 0) break;
            if (keys) {
                c->crypto.change_earr(keys->sa1);
                c->crypto.change_darr(keys->sa2);
            }
            batch.push_back(c.get());
            conns.push_back(std::move(c));
        }
        for (Conn* c : batch) {
            pollfd pf{c->fd, POLLOUT, 0};
            poll(&pf, 1, 2000);
            SendStep(*c);
        }
        for (Conn* c : batch) {
            pollfd pf{c->fd, POLLIN, 0};
            poll(&pf, 1, 5000);
            uint8_t buf[4096];
            recv(c->fd, buf, sizeof buf, 0);
        }
    }
    sleep(2);
    long open = 0;
    for (auto& c : conns) {
        pollfd pf{c->fd, POLLIN | POLLRDHUP, 0};
        int r = poll(&pf, 1, 0);
        if (r == 0) ++open;  // nothing to read and not closed: still held
    }
    row.idleHeld = open;
    row.idleRssKb = p.RssKb();
    std::fprintf(stderr, "  %s: %ld idle connections held, server resident %ld MB (was %ld MB)\n",
                 row.name.c_str(), open, row.idleRssKb / 1024, rss0 / 1024);
    for (auto& c : conns) close(c->fd);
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
    std::vector<Row> rows;
    std::string threads = std::to_string(o.threads);
    auto want = [&](const char* n) { return o.only.empty() || o.only == n; };

    if (want("echo")) {
        ServerProc p;
        if (StartProc(p, {"/proc/self/exe", "--echo-server", ports, threads}, ports)) {
            std::fprintf(stderr, "echo server on the same codec...\n");
            rows.push_back(Load("echo (same codec)", p, false, o));
            Idle(rows.back(), p, false, o.idle, o.timeLimit);
        }
    }
    if (want("sqlite")) {
        ServerProc p;
        std::filesystem::create_directories(dir + "/sqlite");
        if (StartProc(p,
                      {CATSERVER_PATH, "--config", cfg, "--data-dir", dir + "/sqlite",
                       "--port-file", ports, "--threads", threads, "--quiet"},
                      ports)) {
            std::fprintf(stderr, "catserver on SQLite...\n");
            rows.push_back(Load("catserver SQLite", p, true, o));
            Idle(rows.back(), p, true, o.idle, o.timeLimit);
        } else {
            std::fprintf(stderr, "catserver did not start\n");
        }
    }
    if (want("postgresql")) {
        PgCluster pg;
        if (pg.url().empty()) {
            std::fprintf(stderr, "PostgreSQL skipped: %s\n", pg.why().c_str());
        } else {
            ServerProc p;
            if (StartProc(p,
                          {CATSERVER_PATH, "--config", cfg, "--db", pg.url(), "--port-file", ports,
                           "--threads", threads, "--quiet"},
                          ports)) {
                std::fprintf(stderr, "catserver on PostgreSQL...\n");
                rows.push_back(Load("catserver PostgreSQL", p, true, o));
                Idle(rows.back(), p, true, o.idle, o.timeLimit);
            }
        }
    }
    std::filesystem::remove_all(dir);

    std::printf(
        "\n%d clients x (enter, %d saves, sign-in info, spin info), %d in flight, server threads "
        "%d\n\n",
        o.clients, kSaves, o.concurrency, o.threads);
    std::printf(
        "| server | clients ok | failed | requests | saves/s | requests/s | save p50 ms | save p99 "
        "ms | server CPU us/request | server CPU us/save | idle held | idle RSS MB |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows)
        std::printf(
            "| %s | %ld | %ld | %ld | %.0f | %.0f | %.2f | %.2f | %.1f | %.1f | %ld | %ld |\n",
            r.name.c_str(), r.clients, r.failures, r.requests, r.savesPerSec, r.reqPerSec, r.p50,
            r.p99, r.cpuPerReqUs, r.cpuPerSaveUs, r.idleHeld, r.idleRssKb / 1024);
    return 0;
}
