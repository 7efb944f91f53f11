// server/AdminServer.h: the console's token, who may read it, who may change things
// through it, and that what players wrote is shown as text.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <httplib.h>

#include <fstream>

#include "server/AdminServer.h"
#include "server/GameRules.h"
#include "server/Log.h"
#include "server/Random.h"
#include "server/Store.h"
#include "tests/server/ServerFixture.h"

namespace catsrv::test {
namespace {

int Mode(const std::filesystem::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    // Only the permission bits are kept, without the file type, so the result compares directly
    // with 0600.
    return st.st_mode & 0777;
}

TEST(AdminTokenTest, IsMadeOwnerOnlyAndKeptAcrossStarts) {
    TempDir dir;
    // The directory is new, so this first call makes the token file and the later ones read it.
    const std::string token = LoadAdminToken(dir.path.string());
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(Mode(AdminTokenPath(dir.path.string())), 0600);
    EXPECT_EQ(LoadAdminToken(dir.path.string()), token);
    // Opened up by hand: taken back to owner-only, the token unchanged.
    chmod(AdminTokenPath(dir.path.string()).c_str(), 0644);
    EXPECT_EQ(LoadAdminToken(dir.path.string()), token);
    EXPECT_EQ(Mode(AdminTokenPath(dir.path.string())), 0600);
    // Opening the stream cuts the old token off and leaves five characters. The load must then
    // fail, not quietly make a new token.
    std::ofstream(AdminTokenPath(dir.path.string())) << "short";
    EXPECT_THROW(LoadAdminToken(dir.path.string()), std::runtime_error);
}

class AdminServerTest : public ServerFixture {
protected:
    void Configure(ServerConfig& c) override {
        // Port 0 lets the system choose a free port, which SetUp reads back from the running
        // server.
        c.adminPort = 0;
        c.adminPortSet = true;
        c.dataDir = dir.path.string();
    }
    void SetUp() override {
        // The base must come first, since the port is known only once the server is there.
        ServerFixture::SetUp();
        token = LoadAdminToken(dir.path.string());
        origin = "http://127.0.0.1:" + std::to_string(server->adminPort());
    }
    // A new client for each request, so no connection state passes from one check to the next.
    httplib::Client Http() { return httplib::Client("127.0.0.1", server->adminPort()); }
    httplib::Headers Auth(const std::string& t) { return {{"Authorization", "Bearer " + t}}; }
    httplib::Result Get(const std::string& path, const std::string& t) {
        return Http().Get(path, Auth(t));
    }
    // Only the recipient and title vary. The fixed 500 gold and 3 diamonds are what the stored
    // mail is compared with.
    httplib::Result PostMail(const httplib::Headers& headers, const std::string& to,
                             const std::string& title) {
        return Http().Post("/mail", headers,
                           httplib::Params{{"to", to},
                                           {"title", title},
                                           {"text", "For you"},
                                           {"gold", "500"},
                                           {"diamonds", "3"}});
    }
    // A player who saved a record under `name`.
    std::string Player(const std::string& name) {
        WireClient c;
        std::string acc = EnterNew(c);
        Tree rec = SampleAllInfo("4321", {1, 2, 3});
        rec->Set("name", name);
        Tree save = NewMessage(SAVEINFO);
        save->Set("allInfo", std::move(rec));
        EXPECT_TRUE(c.Call(*save, SAVEINFO));
        return acc;
    }
    // Accounts are looked up by the hash of their id, not by the id itself. The account must
    // exist, as the result is dereferenced unchecked.
    std::vector<MailRow> MailOf(const std::string& acc) {
        auto store = OpenSqliteStore(DbPath());
        return store->ListMail(*store->FindAccount(HashHex(acc)), 10);
    }

    std::string token, origin;
};

TEST_F(AdminServerTest, EveryPageNeedsTheToken) {
    const std::string acc = Player("Whiskers");
    const std::string id(ShortId(acc));
    for (const std::string& path : std::vector<std::string>{
             "/", "/account?id=" + id, "/mail", "/stats", "/log", "/api/overview", "/console.js"}) {
        auto none = Http().Get(path);
        ASSERT_TRUE(none) << path;
        EXPECT_EQ(none->status, 401) << path;
        // A few wrong tokens only: more would pause this address (the next test).
        const bool tryWrong = path == "/" || path == "/api/overview" || path == "/console.js";
        // The wrong token has the right length, so it is its content that gets it refused. The
        // other paths just repeat the request without a token.
        auto wrong = tryWrong ? Get(path, std::string(token.size(), 'a')) : Http().Get(path);
        ASSERT_TRUE(wrong) << path;
        EXPECT_EQ(wrong->status, 401) << path;
        // A refusal must carry nothing of the page behind it: no player name, heading or data.
        for (const auto& body : {none->body, wrong->body}) {
            EXPECT_EQ(body.find("Whiskers"), std::string::npos) << path;
            EXPECT_EQ(body.find("Overview"), std::string::npos) << path;
            EXPECT_EQ(body.find("rows"), std::string::npos) << path;
        }
        auto right = Get(path, token);
        ASSERT_TRUE(right) << path;
        EXPECT_EQ(right->status, 200) << path;
        EXPECT_EQ(right->get_header_value("Cache-Control"), "no-store") << path;
    }
    // The name does show on the real page, which gives weight to its absence from the refusals.
    EXPECT_NE(Get("/account?id=" + id, token)->body.find("Whiskers"), std::string::npos);
    // Another name for the address (DNS rebinding) is turned away whatever it carries.
    auto renamed =
        Http().Get("/", {{"Authorization", "Bearer " + token}, {"Host", "evil.example"}});
    ASSERT_TRUE(renamed);
    // The token is right here and only the Host header differs, so the name alone brings the 421.
    EXPECT_EQ(renamed->status, 421);
}

TEST_F(AdminServerTest, ASignInSetsAStrictCookieAndWrongTokensArePaused) {
    httplib::Headers same{{"Origin", origin}};
    auto good = Http().Post("/login", same, httplib::Params{{"token", token}});
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 303);
    const std::string cookie = good->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    // A browser sends back just the name=value part, so the attributes after the first semicolon
    // are cut off. The cookie alone must then open the page.
    auto withCookie = Http().Get("/", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
    ASSERT_TRUE(withCookie);
    EXPECT_EQ(withCookie->status, 200);

    // Every one of these tries is still answered with 401. The pause shows from the request after
    // them.
    for (int i = 0; i < LoginLimiter::kAttempts; ++i) {
        auto bad =
            Http().Post("/login", same, httplib::Params{{"token", "guess" + std::to_string(i)}});
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->status, 401);
    }
    // Past the limit even the right token waits: guessing costs a minute per few tries.
    auto paused = Http().Post("/login", same, httplib::Params{{"token", token}});
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->status, 429);
    // The pause also covers a right token sent in the header to another page, not just the sign-in
    // form.
    EXPECT_EQ(Get("/", token)->status, 429);
    EXPECT_EQ(paused->get_header_value("Set-Cookie"), "");
}

TEST_F(AdminServerTest, MailIsSentOnlyFromTheConsolesOwnPages) {
    const std::string acc = Player("Tom");
    const std::string id(ShortId(acc));
    // All four carry the right token, so only their origin can be the ground for refusal. The last
    // has the right Origin as well, and the Sec-Fetch-Site header alone turns it away.
    const httplib::Headers cases[] = {
        {{"Authorization", "Bearer " + token}},                                     // no origin
        {{"Authorization", "Bearer " + token}, {"Origin", "http://evil.example"}},  // another site
        {{"Authorization", "Bearer " + token}, {"Referer", "http://evil.example/x"}},
        {{"Authorization", "Bearer " + token},
         {"Origin", origin},
         {"Sec-Fetch-Site", "cross-site"}},
    };
    for (const auto& h : cases) {
        auto r = PostMail(h, id, "Forged");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403);
    }
    // The status is not enough: the store must show that nothing was written before the refusal.
    EXPECT_TRUE(MailOf(acc).empty());

    httplib::Headers same{{"Authorization", "Bearer " + token}, {"Origin", origin}};
    auto r = PostMail(same, id, "Gift");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("Mail sent to 1 account."), std::string::npos);
    auto mail = MailOf(acc);
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].title, "Gift");
    EXPECT_EQ(mail[0].gold, "500");
    EXPECT_EQ(mail[0].diamond, 3);

    // Bad forms send nothing.
    for (const auto& [to, title] :
         {std::pair{std::string("abc"), std::string("x")}, std::pair{id, std::string(201, 'x')},
          std::pair{std::string("ffffff"), std::string("x")}})
        EXPECT_GE(PostMail(same, to, title)->status, 400) << to;
    const std::string other = Player("Jerry");
    ASSERT_EQ(PostMail(same, "all", "News")->status, 200);
    // Two are the gift and the news, so the bad forms above left nothing behind. The other player
    // joined after the gift and has the news alone.
    EXPECT_EQ(MailOf(acc).size(), 2u);
    EXPECT_EQ(MailOf(other).size(), 1u);
}

TEST_F(AdminServerTest, AnAccountShowsAsTextByItsShortIdOnly) {
    // The name is itself markup, and it reaches the page by way of a saved record, as a player's
    // would.
    const std::string acc = Player("<script>alert(1)</script>");
    const std::string id(ShortId(acc));
    auto page = Get("/account?id=" + id, token);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    // Finding the escaped form does not rule out a raw copy elsewhere on the page, so both are
    // checked.
    EXPECT_EQ(page->body.find("<script>alert"), std::string::npos);
    EXPECT_NE(page->body.find("4321"), std::string::npos) << "the gold of the record";
    EXPECT_NE(page->body.find(id + "…"), std::string::npos);
    EXPECT_EQ(page->body.find(acc), std::string::npos) << "the full account id is a credential";
    // The hash is the key the store finds the account by, and it stays off the page too.
    EXPECT_EQ(page->body.find(HashHex(acc)), std::string::npos);
    // Looking up by anything but a short id: refused, the text shown back escaped.
    auto odd = Get("/account?id=%3Cq%3E", token);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->status, 400);
    EXPECT_EQ(odd->body.find("<q>"), std::string::npos);
    EXPECT_NE(odd->body.find("&lt;q&gt;"), std::string::npos);
}

}  // namespace
}  // namespace catsrv::test
