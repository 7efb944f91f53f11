// The catserver program's content server options: --cdn, cdn_dir / content_keys in the config,
// the "content" port in the port file, and a folder it cannot serve.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/assets/Manifest.h"
#include "engine/assets/PackageWriter.h"
#include "tests/server/ServerFixture.h"

namespace catsrv::test {
namespace {

namespace fs = std::filesystem;

// A cdn folder with one package and its manifest, and the keys file it is scrambled for.
void WriteCdn(const fs::path& dir, const fs::path& keys) {
    fs::create_directories(dir);
    engine::assets::PackageWriter p;
    p.add("Assets/Table/cat.bytes", engine::assets::AssetKind::Text, std::string_view("rows"));
    const auto bytes = p.bytes();
    engine::assets::writeFileAtomically(dir / "table", bytes);
    // The hash and size are taken from the same bytes that were written to "table", so the
    // manifest entry matches the file on disk.
    engine::assets::Manifest m({{"table", engine::assets::md5Hex(bytes), bytes.size(), {}}}, 2);
    engine::assets::PackageWriter w;
    w.add(std::string(engine::assets::Manifest::kAssetName), engine::assets::AssetKind::Manifest,
          m.toJson());
    auto ab = w.bytes();
    const uint8_t key[2] = {0x11, 0x22};
    // The two key bytes alternate: byte 0 is combined with 0x11, byte 1 with 0x22, byte 2 with
    // 0x11 again. The same XOR undoes it, so the key must agree with "magic_base" in the keys file
    // written below.
    for (size_t i = 0; i < ab.size(); ++i) ab[i] ^= key[i % 2];
    engine::assets::writeFileAtomically(dir / "ab", ab);
    std::ofstream(keys)
        << R"({"magic": "0102", "magic_base": "1122", "table": "0102030405060708"})";
}

// Returns the three-digit status of one GET, or 0 when the connection fails or the reply does not
// start as HTTP/1.1. Each call uses a connection of its own.
int Status(int port, const std::string& path) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // With a five second receive timeout, a server that accepts but stays silent makes read fail
    // instead of hanging the test.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    std::string got;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        // "Connection: close" asks the server to end the connection after its reply, which is how
        // the read loop below learns that the reply is complete.
        const std::string req = "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        (void)!write(fd, req.data(), req.size());
        char buf[4096];
        for (int i = 0; i < 1000; ++i) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
    }
    close(fd);
    // "HTTP/1.1 " is nine characters long, so for "HTTP/1.1 404 Not Found" the three characters
    // from position 9 are 404.
    return got.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(got.substr(9, 3)) : 0;
}

TEST(ContentCommandLineTest, ServesTheFolderItIsGivenAndNamesThePort) {
    TempDir dir;
    WriteCdn(dir.path / "cdn", dir.path / "keys.json");
    const fs::path config = dir.path / "catserver.json", ports = dir.path / "ports.json";
    // Port 0 lets the system choose a free port for each listener, so parallel runs do not
    // collide. The chosen content port is then learned from the port file.
    std::ofstream(config) << nlohmann::json{{"launch_port", 0},
                                            {"game_port", 0},
                                            {"stat_port", 0},
                                            {"content_port", 0},
                                            {"content_url", ""},
                                            {"content_keys", (dir.path / "keys.json").string()}}
                                 .dump();
    // These strings are built before the fork and outlive it, so the pointers handed to execl are
    // valid in the child.
    const std::string data = (dir.path / "data").string(), cdn = (dir.path / "cdn").string();
    pid_t pid = fork();
    // The child silences its output and becomes the server. execl returns only on failure, and
    // _exit then ends the child at once, so it cannot go on running the tests as a second copy of
    // this process.
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(CATSERVER_PATH, CATSERVER_PATH, "--config", config.c_str(), "--data-dir",
              data.c_str(), "--port-file", ports.c_str(), "--cdn", cdn.c_str(), "--quiet",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int port = 0;
    // Waits up to 1000 times 10 ms, about ten seconds. Parsing is told not to throw: a file that
    // is absent or half written gives a discarded value, which is no object, and the loop tries
    // again.
    for (int i = 0; i < 1000 && port == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(ports);
        auto doc = nlohmann::json::parse(in, nullptr, false);
        if (doc.is_object() && doc.contains("content")) port = doc["content"].get<int>();
    }
    // This is an EXPECT and not an ASSERT, because returning here would leave the child process
    // running.
    EXPECT_GT(port, 0) << "no content port in the port file";
    if (port > 0) {
        EXPECT_EQ(Status(port, "/table?v=2"), 200);
        EXPECT_EQ(Status(port, "/ab"), 200);
        // The two refusals differ. A path with ".." is rejected for its form with 400, while a
        // plain name that the manifest does not list gets 404.
        EXPECT_EQ(Status(port, "/../keys.json"), 400);
        EXPECT_EQ(Status(port, "/keys.json"), 404);
    }
    kill(pid, SIGTERM);
    int status = 0;
    // waitpid with WNOHANG gives 0 while the child still runs, so this allows about five seconds
    // for an orderly stop.
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If the loop already collected the child, this call returns -1 and the block is skipped. It
    // gives 0 only for a child that is still alive, which is then killed and collected so that no
    // process is left behind.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "catserver did not stop on SIGTERM";
    }
}

TEST(ContentCommandLineTest, AFolderWithoutAManifestIsRefusedWithTheReason) {
    TempDir dir;
    const fs::path config = dir.path / "catserver.json";
    std::ofstream(config) << R"({"launch_port": 0, "game_port": 0, "stat_port": 0})";
    // Standard error is joined to standard output because popen hands back only the latter, and
    // the reason may be printed on either.
    const std::string cmd = std::string(CATSERVER_PATH) + " --config " + config.string() +
                            " --data-dir " + dir.path.string() + " --cdn " +
                            (dir.path / "none").string() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    std::array<char, 512> buf;
    while (fgets(buf.data(), buf.size(), p)) out += buf.data();
    // pclose gives a wait status, not an exit code. WIFEXITED must hold before WEXITSTATUS has a
    // meaning; a crash by signal would fail the assert.
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    // The reason has to name the manifest path that was looked for, "ab" inside the folder given
    // with --cdn.
    EXPECT_NE(out.find("none/ab"), std::string::npos) << out;
}

}  // namespace
}  // namespace catsrv::test
