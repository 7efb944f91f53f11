// The program's own start-up (cats::GameBoot with the servers on) in the test process against
// a fresh real catserver, stepped by hand on a manual clock: for the cases that need what the
// command line cannot reach. What it sets up is undone when it goes; the game itself is never
// torn down, as in the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <memory>

#include "engine/time/Clock.h"
#include "src/scenes/Boot.h"
#include "tests/e2e/CatServerProcess.h"

namespace e2e {

class LiveGame {
public:
    // `name` prefixes the test's folder; `english` stores English as the player's language first
    // (else the system's is taken).
    explicit LiveGame(const std::string& name, bool english = false);
    ~LiveGame();
    LiveGame(const LiveGame&) = delete;
    LiveGame& operator=(const LiveGame&) = delete;

    // The server's SQLite database.
    std::filesystem::path db() const { return server.dataDir() / "catserver.sqlite"; }
    // One frame of `ms` game time, laid out as drawing it would.
    void frame(int64_t ms = 16);
    // Frames until `done`, at most `frames`.
    bool until(const std::function<bool()>& done, int frames = 3000);
    // With CATS_SHOTS set, the screen as drawn goes to a PNG of this name there (to look at).
    void shot(const std::string& name);
    // Whether the server holds the first account's record.
    bool recordStored() const;

    std::filesystem::path root;
    CatServerProcess server;
    engine::ManualClock clock;
    cats::GameBoot* game = nullptr;
};

// A case against a live game, in English, that has started, entered the server and stored its
// new player there.
class LiveGameTest : public ::testing::Test {
protected:
    explicit LiveGameTest(std::string name) : name_(std::move(name)) {}
    void SetUp() override;
    void TearDown() override { live.reset(); }

    std::filesystem::path db() const { return live->db(); }
    void frame(int64_t ms = 16) { live->frame(ms); }
    bool until(const std::function<bool()>& done, int frames = 3000) {
        return live->until(done, frames);
    }
    void shot(const std::string& name) { live->shot(name); }

    std::unique_ptr<LiveGame> live;
    CatServerProcess* server = nullptr;
    cats::GameBoot* game = nullptr;

private:
    std::string name_;
};

}  // namespace e2e
