// catserver: the reference back end. With no options it serves a local game on 127.0.0.1.
//   catserver [--config FILE] [--data-dir DIR | --db URL] [--threads N] [--port-file FILE]
//             [--clock-offset SECONDS] [--clock-file FILE] [--content DIR] [--cdn DIR]
//             [--quiet]
//   catserver mail send --to ACCOUNT|--all --title T --text X [--gold N] [--diamonds N]
//             [--data-dir DIR | --db URL]
//   catserver backup --to FILE [--data-dir DIR] [--config FILE]
//   catserver restore --from FILE [--data-dir DIR] [--config FILE]
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "engine/json/Utf8.h"
#include "server/Backup.h"
#include "server/Config.h"
#include "server/Errors.h"
#include "server/EventLoop.h"
#include "server/Log.h"
#include "server/Random.h"
#include "server/Records.h"
#include "server/Server.h"
#include "server/Store.h"
#include "server/Wire.h"
#include "src/tables/TableManager.h"
#include "src/tables/TableTextLoader.h"

using namespace catsrv;

namespace {

// The handler only sets this flag, since little else is allowed inside a signal handler; the wait
// loop at the end of Serve polls it and does the real shutdown on the main thread.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

constexpr const char* kUsage =
    "usage: catserver [--config FILE] [--data-dir DIR | --db URL] [--threads N]\n"
    "                 [--port-file FILE] [--clock-offset SECONDS] [--clock-file FILE]\n"
    "                 [--content DIR] [--cdn DIR] [--game-config FILE] [--quiet]\n"
    "       catserver mail send --to ACCOUNT|--all --title TEXT --text TEXT\n"
    "                 [--gold N] [--diamonds N] [--data-dir DIR | --db URL]\n"
    "       catserver backup --to FILE [--data-dir DIR] [--config FILE]\n"
    "       catserver restore --from FILE [--data-dir DIR] [--config FILE]\n"
    "       catserver --help\n"
    "(server/README.md says what each option does)\n";

// Returns the exit code for a wrong command line, 2, so callers can write `return Usage(...)`.
// Failures while doing the work exit with 1 instead.
int Usage(const char* why) {
    std::fprintf(stderr, "catserver: %s\n%s", why, kUsage);
    return 2;
}

// Asked for, the usage is the answer: on stdout, and a success.
bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

// The storage address: --db wins, else the SQLite file in the data folder (created).
std::string StoreAddress(const ServerConfig& c) {
    // A database address is returned before the disk is touched, so no data folder is made for it.
    if (!c.db.empty()) return c.db;
    std::string dir = c.dataDir.empty() ? DefaultDataDir() : c.dataDir;
    std::error_code ec;
    // A folder that already exists is not an error here; `ec` is set only when the path cannot be
    // made or used.
    std::filesystem::create_directories(dir, ec);
    if (ec) throw SetupError("cannot create the data folder " + dir + ": " + ec.message());
    return dir + "/catserver.sqlite";
}

std::string Redacted(const std::string& address) {
    // A PostgreSQL URL may carry a password: show only where it goes.
    auto at = address.find('@');
    // rfind from position 0 is a prefix test. An SQLite path comes back unchanged even when a
    // folder name in it has an @.
    if (address.rfind("postgres", 0) == 0 && at != std::string::npos)
        return "postgresql://…@" + address.substr(at + 1);
    return address;
}

// Checks every option before the store is opened, so a wrong command line sends nothing. Unlike in
// Serve, --config is read where it stands among the options, so the ones typed after it win over
// the file.
int MailSend(int argc, char** argv) {
    ServerConfig c;
    std::string to, title, text, gold, diamonds = "0";
    // The two flags tell a text that was given but is empty from one that was left out: `--title
    // ""` passes, no --title does not.
    bool all = false, haveTitle = false, haveText = false;
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument by moving the loop's own `i`, so the loop does not see the value
        // as an option. With nothing left it throws, and main prints the reason and exits with 1.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw SetupError(a + " needs a value");
            return argv[++i];
        };
        if (a == "--to")
            to = value();
        else if (a == "--all")
            all = true;
        else if (a == "--title")
            title = value(), haveTitle = true;
        else if (a == "--text")
            text = value(), haveText = true;
        else if (a == "--gold")
            gold = value();
        else if (a == "--diamonds")
            diamonds = value();
        else if (a == "--data-dir")
            c.dataDir = value();
        else if (a == "--db")
            c.db = value();
        else if (a == "--config")
            ReadConfigFile(value(), c);
        else
            return Usage(("unknown option " + a).c_str());
    }
    // Catches both wrong cases at once: --all together with an account (true == true) and neither
    // of them (false == false).
    if (all == !to.empty()) return Usage("mail send needs exactly one of --to ACCOUNT and --all");
    if (!haveTitle || !haveText) return Usage("mail send needs --title and --text");
    // The limits count bytes, not characters: 66 characters of three bytes each make 198 and fit
    // as a title, 67 make 201 and are refused.
    if (title.size() > 200 || text.size() > 4000 || !engine::json::isValidUtf8(title) ||
        !engine::json::isValidUtf8(text))
        return Usage("title (200 bytes) or text (4000 bytes) too long, or not UTF-8");
    if (!gold.empty() && !ValidGold(gold))
        return Usage("--gold must be a non-negative whole number");
    // Zero gold is stored the same way as no --gold at all, as an empty text.
    if (gold == "0") gold.clear();
    long long d = 0;
    try {
        size_t used = 0;
        // stoll stops at the first character it cannot use, so `used` must cover the whole text:
        // "12x" gives 12 with 2 of 3 characters used and is refused. The upper bound makes the
        // later cast to int32_t lossless: 2147483648 fails here. All failures, stoll's own
        // included, end in the one catch.
        d = std::stoll(diamonds, &used);
        if (used != diamonds.size() || d < 0 || d > INT32_MAX) throw std::out_of_range("");
    } catch (const std::exception&) {
        return Usage("--diamonds must be a whole number from 0 to 2147483647");
    }
    std::unique_ptr<Store> store = OpenStore(StoreAddress(c));
    MailRow m;
    m.title = title;
    m.text = text;
    m.gold = gold;
    m.diamond = static_cast<int32_t>(d);
    m.createTime = ServerClock().Now();
    std::vector<int64_t> targets;
    if (all) {
        targets = store->AllAccounts();
    } else {
        // Accounts are looked up by the hash of their name. An unknown one ends the command before
        // any mail is stored, and the message shows its tag, not the name that was typed.
        auto id = store->FindAccount(HashHex(to));
        if (!id) {
            std::fprintf(stderr, "catserver: no account %s\n", AccountTag(to).c_str());
            return 1;
        }
        targets.push_back(*id);
    }
    // Every target gets the same row. With --all on a store without accounts the loop does
    // nothing, and the command reports 0 accounts and succeeds.
    for (int64_t acc : targets) store->SendMail(acc, m);
    std::printf("mail sent to %zu account%s\n", targets.size(), targets.size() == 1 ? "" : "s");
    return 0;
}

// backup --to FILE / restore --from FILE on the SQLite database of a data folder.
int BackupOrRestore(bool backup, int argc, char** argv) {
    ServerConfig c;
    std::string file;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw SetupError(a + " needs a value");
            return argv[++i];
        };
        // The file option depends on the command, so `backup --from` is an unknown option, which
        // keeps a mixed-up command from running in the wrong direction.
        if (a == (backup ? "--to" : "--from"))
            file = value();
        else if (a == "--data-dir")
            c.dataDir = value();
        else if (a == "--config")
            ReadConfigFile(value(), c);
        else
            return Usage(("unknown option " + a).c_str());
    }
    if (file.empty()) return Usage(backup ? "backup needs --to FILE" : "restore needs --from FILE");
    // There is no --db option here, so this address can only have come from the config file.
    if (!c.db.empty()) {
        std::fprintf(stderr,
                     "catserver: the data is in PostgreSQL: use pg_dump and pg_restore "
                     "(server/README.md)\n");
        return 1;
    }
    const std::string db = StoreAddress(c);
    if (backup) {
        long long accounts = BackupSqlite(db, file);
        std::printf("backup of %s written to %s (%lld accounts)\n", db.c_str(), file.c_str(),
                    accounts);
        return 0;
    }
    const std::string dir = std::filesystem::path(db).parent_path().string();
    // Must succeed before RestoreSqlite touches the database. Serve takes the lock on the same
    // folder with `false` and holds it while it runs, so a negative result here means a server is
    // in the way. The backup branch above asks for no lock.
    if (LockDataFolder(dir, true) < 0) {
        std::fprintf(stderr, "catserver: a server is running on %s: stop it first\n", dir.c_str());
        return 1;
    }
    RestoreSqlite(file, db);
    std::printf("%s restored from %s\n", db.c_str(), file.c_str());
    return 0;
}

// Settings come in layers, each overriding the one before: game config, config file, command line.
// The arguments are therefore scanned three times. After that the order is tables and limits, data
// folder and its lock, file limit, server, port report, and the wait for a signal.
int Serve(int argc, char** argv) {
    ServerConfig c;
    std::string gameConfig = DefaultGameConfigPath();
    bool quiet = false;
    // The config file first, so the command line can override it.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--game-config") == 0) gameConfig = argv[i + 1];
    ReadGameConfig(gameConfig, c);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--config") == 0) ReadConfigFile(argv[i + 1], c);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw SetupError(a + " needs a value");
            return argv[++i];
        };
        // Stricter than stoll: from_chars takes no leading space or '+', reports overflow through
        // `ec`, and `end` shows whether anything was left over, as in "8x".
        auto number = [&]() -> long long {
            std::string v = value();
            long long n = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc() || end != v.data() + v.size())
                throw SetupError(a + " needs a whole number, not \"" + v + "\"");
            return n;
        };
        // Both files were read above, so this only steps over the name. It also catches an option
        // that stands last without a value, which the earlier scans pass by.
        if (a == "--config" || a == "--game-config")
            value();
        else if (a == "--data-dir")
            c.dataDir = value();
        else if (a == "--db")
            c.db = value();
        else if (a == "--threads") {
            // Checked before it is narrowed: 4294967297 must not wrap to a valid 1.
            const long long n = number();
            if (n < 1 || n > 256) return Usage("--threads must be from 1 to 256");
            c.threads = static_cast<int>(n);
        } else if (a == "--port-file")
            c.portFile = value();
        else if (a == "--clock-offset")
            c.clockOffsetSeconds = number();
        else if (a == "--clock-file")
            c.clockFile = value();
        else if (a == "--content")
            c.contentDir = value();
        else if (a == "--cdn")
            c.cdnDir = value();
        else if (a == "--quiet")
            quiet = true;
        else
            return Usage(("unknown option " + a).c_str());
    }
    // Checked again because the config files can set the thread count too, without passing the
    // check on the option.
    if (c.threads < 1 || c.threads > 256) return Usage("--threads must be from 1 to 256");
#ifdef CATS_CDN_DIR
    // Run from the tree without a content folder named: what the build packed, if it did.
    if (c.cdnDir.empty() && std::filesystem::is_regular_file(CATS_CDN_DIR "/ab")) {
        c.cdnDir = CATS_CDN_DIR;
        c.cdnOptional = true;
    }
#endif
    SetLogQuiet(quiet);

    BuiltinTableLoader loader = c.contentDir.empty()
                                    ? BuiltinTableLoader()
                                    : BuiltinTableLoader(std::filesystem::path(c.contentDir));
    // The tables must be loaded before FromTables reads the limits from them. The loader is a
    // local of this function, so the manager is made to forget it as soon as the limits are taken.
    TableManager::setLoader(&loader);
    TableManager::loadTablesNow();
    GameLimits limits = GameLimits::FromTables();
    TableManager::setLoader(nullptr);

    // Comes before the lock because it also creates the data folder that the lock needs.
    std::string address = StoreAddress(c);
    // Held while serving, so a restore cannot replace the database under a running server.
    if (c.db.empty() &&
        LockDataFolder(std::filesystem::path(address).parent_path().string(), false) < 0)
        throw SetupError("a restore is running on this data folder");
    // Keeps 64 descriptors out of the connection count, with a floor of 16 connections: a limit of
    // 1024 allows at most 960, a limit of 70 gives 16 and not 6. A result of 0 or less leaves the
    // setting alone.
    long files = RaiseFileLimit();
    // Past the open-file limit accept() would fail over and over; refuse cleanly instead.
    if (files > 0 && c.maxConnections > files - 64)
        c.maxConnections = static_cast<int>(std::max(16L, files - 64));
    CatServer server(c, limits, address);
    server.Start();
    Info("data in {}; up to {} open files", Redacted(address), files);
    std::printf("launch %d\ngame %d\nstat %d\n", server.launchPort(), server.gamePort(),
                server.statPort());
    if (server.contentPort() > 0) std::printf("content %d\n", server.contentPort());
    if (server.adminPort() > 0)
        std::printf("admin %d\nadmin token in %s\n", server.adminPort(),
                    server.adminTokenPath().c_str());
    // Into a pipe or a file stdout is buffered in blocks, so without this a program waiting for
    // the ports would see nothing while the server runs.
    std::fflush(stdout);
    if (!c.portFile.empty()) {
        // Written under another name and then renamed, so whoever waits for the port file finds it
        // complete or not at all.
        std::string tmp = c.portFile + ".tmp";
        {
            // The inner block closes the stream, which writes out its buffer before the rename.
            std::ofstream out(tmp);
            out << "{\"launch\": " << server.launchPort() << ", \"game\": " << server.gamePort()
                << ", \"stat\": " << server.statPort();
            if (server.contentPort() > 0) out << ", \"content\": " << server.contentPort();
            if (server.adminPort() > 0) out << ", \"admin\": " << server.adminPort();
            out << "}\n";
        }
        std::filesystem::rename(tmp, c.portFile);
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Writing to a connection the peer has closed would otherwise end the whole process; ignored,
    // it comes back as an error of that one write.
    std::signal(SIGPIPE, SIG_IGN);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Info("stopping: no new connections; finishing the requests and replies in flight");
    server.Stop();
    Info("stopped");
    return 0;
}

}  // namespace

// Picks the command by the first argument and hands everything else to Serve, which refuses words
// it does not know. The catch turns a setup or storage exception from any command into one line on
// stderr and exit code 1.
int main(int argc, char** argv) {
    // Looked for before the command word, so `catserver mail --help` prints the usage too and
    // nothing is opened or started.
    if (AsksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        if (argc >= 2 && std::strcmp(argv[1], "mail") == 0) {
            if (argc < 3 || std::strcmp(argv[2], "send") != 0)
                return Usage("the mail command is \"mail send\"");
            return MailSend(argc, argv);
        }
        if (argc >= 2 &&
            (std::strcmp(argv[1], "backup") == 0 || std::strcmp(argv[1], "restore") == 0))
            return BackupOrRestore(std::strcmp(argv[1], "backup") == 0, argc, argv);
        return Serve(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "catserver: %s\n", e.what());
        return 1;
    }
}
