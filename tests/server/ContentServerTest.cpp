// Tests server/ContentServer.h inside a CatServer: what is served from the cdn folder, what is
// refused (names outside the manifest, paths that try to leave the folder, bad methods), and
// the version reply's content address.
#include "server/ContentServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Manifest.h"
#include "engine/assets/PackageWriter.h"
#include "server/Launch.h"
#include "tests/server/RawHttp.h"
#include "tests/server/ServerFixture.h"

namespace catsrv::test {
namespace {

// The same two bytes stand as "e71d" under magic_base in the keys.json written by the fixture;
// change both together, or the server cannot read the manifest.
const std::array<uint8_t, 2> kBaseKey{0xe7, 0x1d};

std::vector<uint8_t> PackageOf(const std::string& asset, const std::string& text) {
    engine::assets::PackageWriter w;
    w.add(asset, engine::assets::AssetKind::Text, text);
    return w.bytes();
}

// A manifest package scrambled with the base key, listing `names` (each a package in `dir`).
void WriteManifest(const std::filesystem::path& dir, const std::vector<std::string>& names) {
    // Size and hash are taken from the files on disk, so each named package has to be written
    // before this is called.
    std::vector<engine::assets::ManifestEntry> entries;
    for (const std::string& n : names) {
        const auto bytes = engine::assets::readWholeFile(dir / n);
        entries.push_back({n, engine::assets::md5Hex(bytes), bytes.size(), {}});
    }
    engine::assets::PackageWriter w;
    w.add(std::string(engine::assets::Manifest::kAssetName), engine::assets::AssetKind::Manifest,
          engine::assets::Manifest(entries, 2).toJson());
    auto bytes = w.bytes();
    // Byte 0 is XORed with 0xe7, byte 1 with 0x1d, byte 2 with 0xe7 again, and so on. The same
    // pass a second time gives the plain package back.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= kBaseKey[i % 2];
    engine::assets::writeFileAtomically(dir / "ab", bytes);
}

// The folder has to be complete, manifest last, by the time the server starts, since a start
// without a readable manifest fails. Tests then change the folder under the running server through
// `cdn` and compare answers with the bytes kept in `table` and `ui`.
class ContentServerTest : public ServerFixture {
protected:
    void Configure(ServerConfig& c) override {
        cdn = dir.path / "cdn";
        std::filesystem::create_directories(cdn / "prefabs");
        table = PackageOf("Assets/Table/cat.bytes", "rows");
        ui = PackageOf("Assets/Prefabs/UI/Login.prefab", "{}");
        engine::assets::writeFileAtomically(cdn / "table", table);
        engine::assets::writeFileAtomically(cdn / "prefabs/ui", ui);
        WriteManifest(cdn, {"table", "prefabs/ui"});
        // In the folder but no package, and a file beside the folder.
        std::ofstream(cdn / "notes.txt") << "not content";
        // This sits one level above the served folder, so "../secret" names a real file and a path
        // that got out would show its text.
        std::ofstream(dir.path / "secret") << "secret";
        std::ofstream(dir.path / "keys.json") << R"({"magic": "5ac3", "magic_base": "e71d"})";
        c.cdnDir = cdn.string();
        c.contentKeysFile = (dir.path / "keys.json").string();
        // Port 0 lets the system choose a free port; the tests ask the server which one it got.
        c.contentPort = 0;
        c.contentUrl = "";  // this server's own address
        c.contentVersion = 2;
    }
    // Built from the byte range, so zero bytes inside a package survive the comparison with a
    // reply body.
    std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

    std::filesystem::path cdn;
    std::vector<uint8_t> table, ui;
};

// The manifest is expected just as it lies on disk, still scrambled; the server does not decode it
// for the client.
TEST_F(ContentServerTest, ServesThePackagesAndTheManifestOfItsManifestOnly) {
    const int port = server->contentPort();
    ASSERT_GT(port, 0);
    const std::string ab = Text(engine::assets::readWholeFile(cdn / "ab"));
    struct Case {
        const char* line;
        int status;
        std::string body;
    };
    // The `v` value must be a number but does not choose the content: v=7 brings the same bytes as
    // no `v` would. An encoded slash is decoded before the name is looked up, so "prefabs%2Fui"
    // finds the package listed as "prefabs/ui".
    const std::vector<Case> cases = {
        {"GET /table?v=2 HTTP/1.1", 200, Text(table)},
        {"GET /table HTTP/1.1", 200, Text(table)},
        {"GET /prefabs/ui?v=7 HTTP/1.1", 200, Text(ui)},
        {"GET /prefabs%2Fui HTTP/1.1", 200, Text(ui)},
        {"GET /ab?v=2 HTTP/1.1", 200, ab},
        {"HEAD /table HTTP/1.1", 200, ""},
        {"GET /notes.txt HTTP/1.1", 404, {}},  // a file there, but no package
        {"GET /prefabs HTTP/1.1", 404, {}},    // a folder
        {"GET /missing HTTP/1.1", 404, {}},
        {"GET /table?v=abc HTTP/1.1", 400, {}},
        {"GET /table?v=-1 HTTP/1.1", 400, {}},
        {"POST /table HTTP/1.1", 405, {}},
        {"DELETE /table HTTP/1.1", 405, {}},
    };
    for (const Case& c : cases) {
        // The POST case brings a one-byte body with a matching length, so 405 answers the method
        // and not an incomplete request.
        const bool post = std::string(c.line).rfind("POST", 0) == 0;
        Answer a = Raw(port, c.line, post ? "Content-Length: 1\r\n\r\nx" : "");
        EXPECT_EQ(a.status, c.status) << c.line;
        if (c.status == 200) {
            EXPECT_EQ(a.body, c.body) << c.line;
        }
    }
    // Under the same request limits as the statistics port.
    EXPECT_EQ(Raw(port, "GET /table HTTP/1.1", "Content-Length: 1073741824\r\n").status, 413);
    // Here the header block is too long, hence 431. The 413 above rests on the length header
    // alone: 1 GiB is announced and no body is sent.
    EXPECT_EQ(Raw(port, "GET /table HTTP/1.1", "X-Pad: " + std::string(9000, 'a') + "\r\n").status,
              431);
}

TEST_F(ContentServerTest, NoPathLeavesTheFolder) {
    const int port = server->contentPort();
    // These are refused with 400 rather than looked up and missed with 404. The last two would
    // resolve to the listed "table" and are refused all the same, so dot segments are never
    // folded. The others use encoded dots, slashes and backslashes, a doubled slash and a zero
    // byte.
    for (const char* line : {
             "GET /../secret HTTP/1.1",
             "GET /prefabs/../../secret HTTP/1.1",
             "GET /%2e%2e/secret HTTP/1.1",
             "GET /%2E%2E%2Fsecret HTTP/1.1",
             "GET /..%5csecret HTTP/1.1",
             "GET //etc/passwd HTTP/1.1",
             "GET /%2fetc%2fpasswd HTTP/1.1",
             "GET /table%00 HTTP/1.1",
             "GET /table%00.txt HTTP/1.1",
             "GET /./table HTTP/1.1",
             "GET /prefabs/../table HTTP/1.1",
         }) {
        Answer a = Raw(port, line);
        EXPECT_EQ(a.status, 400) << line;
        EXPECT_EQ(a.body.find("secret"), std::string::npos) << line;
        EXPECT_EQ(a.body.find("root:"), std::string::npos) << line;
    }
    // The same names straight to the handler, NUL and all.
    ContentServer direct(cdn, kBaseKey);
    // The length of 8 is needed: without it the string would end at the zero byte and be the valid
    // "/table".
    EXPECT_EQ(direct.Answer(std::string("/table\0x", 8), nullptr).status, 400);
    // An absolute path after the slash gives a name that begins with "//". The next call lacks the
    // leading slash altogether.
    EXPECT_EQ(direct.Answer("/" + (dir.path / "secret").string(), nullptr).status, 400);
    EXPECT_EQ(direct.Answer("table", nullptr).status, 400);
}

TEST_F(ContentServerTest, ANewManifestLaidInIsServedWithoutARestart) {
    const int port = server->contentPort();
    auto cats = PackageOf("Assets/ArtRes/cats/cat_01.svg", "<svg/>");
    engine::assets::writeFileAtomically(cdn / "cats", cats);
    // The file is already in the folder, but listing decides: it stays 404 until the manifest
    // names it. The new manifest replaces the old list, which is why "table" disappears although
    // its file remains.
    EXPECT_EQ(Raw(port, "GET /cats HTTP/1.1").status, 404);
    WriteManifest(cdn, {"cats"});
    Answer a = Raw(port, "GET /cats?v=3 HTTP/1.1");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, Text(cats));
    EXPECT_EQ(Raw(port, "GET /table HTTP/1.1").status, 404);  // no longer listed
}

TEST_F(ContentServerTest, TheVersionReplyNamesThisContentServerAndTheConfiguredVersion) {
    // The version request goes to the launch port, not the content port. With contentUrl left
    // empty the reply has to carry the port the system picked.
    WireClient c;
    ASSERT_TRUE(c.Connect("127.0.0.1", server->launchPort()));
    Tree req = NewMessage(VERSION);
    req->Set("ver", "1.0.0");
    Tree reply = c.Call(*req, VERSION);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Get("url")->ToString(),
              "http://127.0.0.1:" + std::to_string(server->contentPort()));
    EXPECT_EQ(reply->Get("ver")->toInt(), 2);
}

// The constructor accepts a folder it cannot serve; Start is where the failure must come, so that
// the reason reaches whoever starts the server.
TEST(ContentServerStart, AFolderWithoutAManifestOrKeysStopsTheStartWithTheReason) {
    TempDir d;
    ContentServer none(d.path, kBaseKey);
    try {
        none.Start("127.0.0.1", 0);
        // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
        FAIL() << "started without a manifest";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("ab"), std::string::npos) << e.what();
    }
    std::ofstream(d.path / "ab") << "not a package";
    ContentServer bad(d.path, kBaseKey);
    EXPECT_THROW(bad.Start("127.0.0.1", 0), std::runtime_error);
    // "zz" is not hexadecimal, so the key cannot be read.
    std::ofstream(d.path / "keys.json") << R"({"magic_base": "zz1d"})";
    EXPECT_THROW(ContentServer::ReadBaseKey((d.path / "keys.json").string()), std::runtime_error);
}

}  // namespace
}  // namespace catsrv::test
