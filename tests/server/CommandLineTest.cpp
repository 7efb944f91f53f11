// The catserver command line: the admin mail command, the usage asked for with --help, and option
// errors that exit with a reason.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "server/Random.h"
#include "server/Store.h"
#include "tests/server/ServerFixture.h"
#include "tests/support/RunCommand.h"

namespace catsrv::test {
namespace {

using Outcome = CommandResult;

// The arguments follow the binary path after one space, as typed text, so the titles and texts
// used below are single words.
Outcome RunCatserver(const std::string& args) {
    return runCommand(std::string(CATSERVER_PATH) + " " + args);
}

TEST(CommandLineTest, MailSendAndItsErrors) {
    TempDir dir;
    std::string data = " --data-dir " + dir.path.string();
    // The test opens the very database file the command will use: --data-dir names the folder and
    // the file in it is catserver.sqlite.
    auto store = OpenSqliteStore((dir.path / "catserver.sqlite").string());
    std::string acc = NewAccountName();
    int64_t id = store->CreateAccount(HashHex(acc), 1);
    // With a second account, "--all" has to report 2 and "--to" 1, so the two cannot be mistaken
    // for each other.
    store->CreateAccount(HashHex(NewAccountName()), 1);

    struct Case {
        std::string args;
        int code;
        const char* says;
    };
    // Order matters: the two mails that succeed come first and in this sequence, which the list
    // check at the end relies on. 3000000000 is above the 32-bit limit of 2147483647, and
    // 4294967297 is 2^32 + 1, which would pass as 1 thread if it were narrowed before the range
    // check.
    const Case cases[] = {
        {"mail send --to " + acc + " --title Hi --text Gift --gold 1000 --diamonds 5" + data, 0,
         "mail sent to 1 account"},
        {"mail send --all --title News --text Hello" + data, 0, "mail sent to 2 accounts"},
        {"mail send --to nobody --title Hi --text x" + data, 1, "no account"},
        {"mail send --title Hi --text x" + data, 2, "exactly one of"},
        {"mail send --to " + acc + " --all --title Hi --text x" + data, 2, "exactly one of"},
        {"mail send --to " + acc + " --text x" + data, 2, "--title"},
        {"mail send --to " + acc + " --title Hi --text x --gold -5" + data, 2, "--gold"},
        {"mail send --to " + acc + " --title Hi --text x --gold 12x" + data, 2, "--gold"},
        {"mail send --to " + acc + " --title Hi --text x --diamonds 3000000000" + data, 2,
         "--diamonds"},
        {"mail list" + data, 2, "mail send"},
        {"--no-such-option", 2, "unknown option"},
        {"--help", 0, "usage: catserver"},
        {"-h", 0, "usage: catserver"},
        {"mail send --help", 0, "catserver mail send"},
        {"--threads 0", 2, "--threads"},
        {"--threads 4294967297", 2, "--threads must be from 1 to 256"},
        {"--threads many", 1, "--threads needs a whole number, not \"many\""},
        {"--clock-offset 5s", 1, "--clock-offset needs a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome o = RunCatserver(c.args);
        EXPECT_EQ(o.code, c.code) << o.output;
        EXPECT_NE(o.output.find(c.says), std::string::npos) << o.output;
        // The name lets a player enter, and the store is given its hash, so success and error
        // texts alike must leave it out.
        EXPECT_EQ(o.output.find(acc), std::string::npos) << "the account name was printed";
    }
    // The newest mail comes first. Two entries also show that the refused commands stored nothing
    // for this account.
    auto mail = store->ListMail(id, 10);
    ASSERT_EQ(mail.size(), 2u);
    EXPECT_EQ(mail[1].gold, "1000");
    EXPECT_EQ(mail[1].diamond, 5);
    EXPECT_EQ(mail[0].title, "News");
}

TEST(CommandLineTest, ABadSettingsFileStopsTheServer) {
    TempDir dir;
    std::string cfg = (dir.path / "c.json").string();
    // The unnamed stream is destroyed at the semicolon, so the file is written and closed before
    // the server reads it.
    std::ofstream(cfg) << R"({"game_prot": 1})";
    Outcome o = RunCatserver("--config " + cfg + " --data-dir " + dir.path.string());
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.output.find("unknown setting \"game_prot\""), std::string::npos) << o.output;
}

}  // namespace
}  // namespace catsrv::test
