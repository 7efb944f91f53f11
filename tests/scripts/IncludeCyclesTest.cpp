// Tests scripts/include-cycles on small git trees: which folders it calls a cycle, what it prints
// for each arrow of one, and how it refuses a folder that is not a git work tree.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;  // path, text

// Runs the script as a separate process on throwaway git trees and checks its exit code and parts
// of its output. Each row of the table describes a tree as paths and texts, which checkTree writes
// out, puts under git and hands to the script. Exit code 0 stands for no cycle, 1 for a cycle and
// 2 for a folder that cannot be listed.
const std::string kScript = std::string(CATS_SOURCE_DIR) + "/scripts/include-cycles";

// A git tree holding `files`, all added to the index (the script reads what git tracks).
CommandResult checkTree(const TempDir& dir, const Files& files) {
    for (const auto& [path, text] : files) {
        const auto full = dir.path() / path;
        // An ofstream creates no folders, so they have to be there first.
        std::filesystem::create_directories(full.parent_path());
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before git reads it.
        std::ofstream(full) << text;
    }
    const std::string at = "'" + dir.path().string() + "'";
    // Adding is enough and nothing is committed, so git needs no user name set up.
    const auto git = runCommand("git -C " + at + " init -q && git -C " + at + " add -A");
    EXPECT_EQ(git.code, 0) << git.output;
    return runCommand("python3 '" + kScript + "' " + at);
}

struct Case {
    const char* name;
    Files files;
    int code;
    std::vector<std::string> printed;   // each must appear
    std::vector<std::string> notShown;  // none may appear
};

class IncludeCyclesTest : public ::testing::TestWithParam<Case> {};

TEST_P(IncludeCyclesTest, NamesTheFoldersOfEachCycleAndOneIncludePerArrow) {
    const Case& c = GetParam();
    TempDir dir;
    const auto r = checkTree(dir, c.files);
    EXPECT_EQ(r.code, c.code) << r.output;
    for (const auto& text : c.printed)
        EXPECT_NE(r.output.find(text), std::string::npos) << r.output;
    for (const auto& text : c.notShown)
        EXPECT_EQ(r.output.find(text), std::string::npos) << r.output;
}

// In the first tree the spaced "#  include" counts too, making two for b -> a. In the second,
// "top" only points into the ring, so it is left out. In the third, includes within a folder make
// no arrow and both from high to low share one; run.py would close a cycle if it were read as a
// source. The row names become test names, so they hold only letters.
INSTANTIATE_TEST_SUITE_P(
    Trees, IncludeCyclesTest,
    ::testing::Values(
        Case{"TwoFoldersEachWay",
             {{"a/X.h", "#include \"b/Y.h\"\n"},
              {"b/Y.cpp", "#include \"b/Y.h\"\n#include \"a/X.h\"\n  #  include \"a/X.h\"\n"},
              {"b/Y.h", "#pragma once\n"}},
             1,
             {"include cycle between a, b:", "a -> b: 1 include(s), e.g. a/X.h includes b/Y.h",
              "b -> a: 2 include(s), e.g. b/Y.cpp includes a/X.h"},
             {"none"}},
        Case{"ThreeFoldersInARingAndOneAbove",
             {{"a/A.h", "#include \"b/B.h\"\n"},
              {"b/B.h", "#include \"c/C.h\"\n"},
              {"c/C.h", "#pragma once\n"},
              {"c/C.cpp", "#include \"c/C.h\"\n#include \"a/A.h\"\n"},
              {"top/Main.cpp", "#include \"a/A.h\"\n"}},
             1,
             {"include cycle between a, b, c:", "c -> a"},
             {"top"}},
        Case{"ArrowsOneWayAndHeadersThatAreNotInTheTree",
             {{"low/L.h", "#include <vector>\n#include \"low/L2.h\"\n#include \"gen/Made.h\"\n"},
              {"low/L2.h", "#include \"low/L.h\"\n"},
              {"high/H.cpp", "#include \"low/L.h\"\n#include \"high/H.h\"\n"},
              {"high/H.h", "#include \"low/L2.h\"\n"},
              {"high/notes.txt", "#include \"high/H.h\"\n"},
              {"low/run.py", "#include \"high/H.h\"\n"}},
             0,
             {"include cycles: none (2 folders, 1 arrows between them)"},
             {"cycle between"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(IncludeCyclesRefusal, AFolderOutsideGitIsAnErrorNotAClearTree) {
    TempDir dir;
    const auto r = runCommand("python3 '" + kScript + "' '" + dir.path().string() + "'");
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find("cannot list the sources of"), std::string::npos) << r.output;
    // The word of a clear result must not appear, or a failed listing could be taken for one.
    EXPECT_EQ(r.output.find("none"), std::string::npos) << r.output;
}

}  // namespace
