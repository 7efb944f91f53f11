// A catserver in the test process on free loopback ports, with its own SQLite file and a
// clock file the test moves.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "server/Records.h"
#include "server/Server.h"
#include "server/WireClient.h"

namespace catsrv::test {

// The design tables, loaded once per test program.
const GameLimits& Limits();

// A fresh temporary folder, removed with the object.
struct TempDir {
    TempDir();
    ~TempDir();
    std::filesystem::path path;
};

class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Moves the server clock forward (cumulative).
    void Advance(int64_t seconds);
    // Enters with a fresh account on a connected client; returns the account name.
    std::string EnterNew(WireClient& c);
    void EnterAs(WireClient& c, const std::string& acc, std::vector<Tree>* pushes = nullptr,
                 bool base = false, bool task = false, bool play = false);
    Tree Call(WireClient& c, int id, std::vector<Tree>* pushes = nullptr,
              void (*fill)(JsonData&) = nullptr);
    std::string DbPath() const { return (dir.path / "catserver.sqlite").string(); }

    virtual void Configure(ServerConfig&) {}

    TempDir dir;
    std::unique_ptr<CatServer> server;
    VersionKeys keys;
    int64_t offset = 0;
};

}  // namespace catsrv::test
