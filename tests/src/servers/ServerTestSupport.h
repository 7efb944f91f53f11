// A game with its server connections, the way the program builds it: a real engine, the real
// GameManager with InstallServerLinks, the manual clock, and game and launch servers of our
// own on 127.0.0.1 speaking the shared codec, scripted by each test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/device/Device.h"
#include "engine/net/Socket.h"
#include "engine/prefs/Prefs.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/net/JsonExt.h"
#include "src/net/NetGameClient.h"
#include "src/net/NetLaunchClient.h"
#include "src/platform/SDK.h"
#include "src/platform/VemoStat.h"
#include "src/player/JsonHelper.h"
#include "src/servers/LaunchManager.h"
#include "src/servers/NetGameManager.h"
#include "src/servers/ServerInstall.h"
#include "src/servers/ServerUiHooks.h"
#include "tests/src/player/SpineFixture.h"

namespace servertest {

// One end of a scripted server: accepts one connection at a time and keeps a copy of every
// message it receives. `reply` is called for each; it may answer through send().
template <class Client>
struct ScriptedServer {
    std::unique_ptr<engine::net::TcpListener> listener =
        engine::net::TcpListener::listen("127.0.0.1", 0);
    std::unique_ptr<Client> conn;
    std::array<uint8_t, 16> clientOut{};  // the client's outgoing keys
    std::array<uint8_t, 16> clientIn{};   // the client's incoming keys
    bool gameKeys = false;
    std::vector<JsonPtr> got;
    int connections = 0;
    std::function<void(JsonData&)> reply;

    int port() const { return listener ? listener->port() : 0; }

    void step() {
        if (!listener) return;
        if (auto s = listener->accept()) {
            conn = std::make_unique<Client>(NetSide::Server);
            if (gameKeys) {
                // The server end mirrors: its outgoing keys are the client's incoming ones.
                conn->handler().change_earr(clientIn.data(), 16);
                conn->handler().change_darr(clientOut.data(), 16);
            }
            for (int id = 1; id < 40; ++id) {
                conn->registerDelegate(id, [this](JsonData* m) {
                    got.push_back(JsonExt::Parse(m->toJson()));
                    if (reply) reply(*got.back());
                });
            }
            conn->accept(std::move(s));
            ++connections;
        }
        if (conn) conn->tick();
    }
    void send(JsonPtr m) {
        if (conn) conn->sendmsg(m.get());
    }
    // Closes the connection and stops listening, as a killed server does.
    void kill() {
        conn.reset();
        listener.reset();
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const auto& m : got) out.push_back((*m)["_id"].toInt());
        return out;
    }
};

class GameServer : public ScriptedServer<NetGameClient> {
public:
    GameServer() {
        gameKeys = true;
        for (int i = 0; i < 16; ++i) {
            clientOut[i] = static_cast<uint8_t>(17 * i + 3);
            clientIn[i] = static_cast<uint8_t>(250 - 9 * i);
        }
    }
};

class LaunchServer : public ScriptedServer<NetLaunchClient> {};

inline JsonPtr Msg(int id) {
    JsonPtr m = JsonData::Create();
    m->Set("_id", id);
    return m;
}

class NetGameTest : public spine_test::SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        engine::Device::configure({.dataFolder = dir.path()});
        engine::Device::setReachabilityOverride(true);
        SDK::destroy();
        VemoStat::Reset();
        ServerUiHooks::instance() = ServerUiHooks{};
        engine_ = std::make_unique<engine::Engine>();
        for (const char* scene : {"Update", "Main"}) {
            engine_->scenes().registerScene(
                scene, [this, scene](engine::Scene&) { loadedScenes.push_back(scene); });
        }
        GameHooks::instance().pushPanel = [this](int32_t kind) { panels.push_back(kind); };
        cats::servers::installServerLinks({.launch = gameconfig{"127.0.0.1", launch.port()},
                                           .stat = VemoStat::Endpoint{"127.0.0.1", 1}});
        GameManager::Create();
        ASSERT_NE(GameManager::Manager(), nullptr);
    }
    void TearDown() override {
        engine_.reset();
        cats::servers::uninstallServerLinks();
        ServerUiHooks::instance() = ServerUiHooks{};
        engine::Device::setReachabilityOverride(std::nullopt);
        engine::Device::configure({});
        VemoStat::Reset();
        SDK::destroy();
        SpineTest::TearDown();
    }

    GameManager& gm() { return *GameManager::Manager(); }
    NetGameManager& net() { return *NetGameManager::live(); }

    // What a version reply would have given: the game server's address and keys.
    void useGameServer() {
        auto& gd = gm().GameData();
        gd.m_gameip = "127.0.0.1";
        gd.m_gameport = game.port();
        gd.m_game_earr.assign(game.clientOut.begin(), game.clientOut.end());
        gd.m_game_darr.assign(game.clientIn.begin(), game.clientIn.end());
    }

    // One frame of `ms` milliseconds on the manual clock.
    void frame(int64_t ms = 16) {
        clock.advanceMs(ms);
        engine_->step(static_cast<float>(ms) / 1000.0f);
        game.step();
        launch.step();
    }
    // Frames (with a short real pause for the kernel) until `done`; bounded.
    bool pump(const std::function<bool()>& done, int64_t ms = 16, int frames = 2000) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            frame(ms);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return done();
    }
    // A few frames, for things that must not happen.
    void settle(int frames = 30) {
        for (int i = 0; i < frames; ++i) {
            frame(1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }

    // Answers every enter request as entered (with a new account on an empty "acc").
    void acceptEnters() {
        game.reply = [this](JsonData& m) {
            if (m["_id"].toInt() != 2) return;
            JsonPtr r = Msg(2);
            r->Set("code", 0);
            const bool fresh = m["acc"].ToString().empty();
            r->Set("isnew", fresh ? 1 : 0);
            if (fresh) r->Set("acc", "acc-new-1");
            game.send(std::move(r));
        };
    }

    std::unique_ptr<engine::Engine> engine_;
    GameServer game;
    LaunchServer launch;
    std::vector<std::string> loadedScenes;
    std::vector<int32_t> panels;
};

}  // namespace servertest
