/*
 * Runs the launch step: it gets a version reply, from the launch server or from the copy stored by
 * an earlier run, and fills GameData from it. StartLaunch reads the stored copy and then dials,
 * and tick turns to that copy when the server takes too long. Both kinds of reply go through
 * Version::Execute, which finds the connection through live() and ends the step with FinishLaunch.
 */
#include "src/servers/LaunchManager.h"

#include <random>
#include <stdexcept>

#include "engine/device/Device.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Clock.h"
#include "src/core/GameManager.h"
#include "src/net/JsonExt.h"
#include "src/net/NetLaunchClient.h"
#include "src/platform/SDK.h"
#include "src/servers/RecordShapes.h"

namespace {

int16_t Channel() {
    return SDK::current ? SDK::current->m_channel : 0;
}

// Both bounds are included, so the text runs from "10" to "9999999". The generator is static and
// seeded once, on the first call.
std::string RandomText() {
    static std::mt19937 rng{std::random_device{}()};
    return std::to_string(std::uniform_int_distribution<int>(10, 9999999)(rng));
}

}  // namespace

// ---- LaunchManager ------------------------------------------------------------------------------

LaunchManager::LaunchManager() : NetShortManager(std::make_unique<NetLaunchClient>()) {}

// The client is only lent the tree, which is destroyed when this call ends.
void LaunchManager::sendmsg(LAUNCH_MSG_ID id, JsonPtr data) {
    if (!data) return;
    cats::servers::setId(*data, static_cast<int32_t>(id));
    m_client->sendmsg(data.get());
}

void LaunchManager::do_start() {
    JsonPtr req = JsonData::Create();
    req->Set("ver", engine::Device::appVersion());
    req->Set("cid", static_cast<int32_t>(Channel()));
    req->Set("os", engine::Device::osText());
    req->Set("rd", RandomText());
    sendmsg(LAUNCH_MSG_ID::VERSION, std::move(req));
}

void LaunchManager::RegisterAllDelegate() {
    // The unchecked cast holds because the constructor always hands over a NetLaunchClient.
    static_cast<NetJsonClient&>(*m_client).registerDelegate(
        LAUNCH_MSG_ID::VERSION, [](JsonData* m) { Version::Execute(m); });
}

// ---- Version.Execute ----------------------------------------------------------------------------

void Version::Execute(JsonData* data) {
    GameManager* gm = GameManager::Manager();
    if (!gm || !data) return;
    ::GameData& gd = gm->GameData();
    // Stored before "conf" is taken out below, so the next start can read the complete reply.
    engine::Prefs::setString(kStoredKey, data->toJson());
    engine::Prefs::save();
    if ((*data)["code"].toInt() != 0) {
        gd.m_bupdate = true;
        gd.m_updateurl = (*data)["appurl"].ToString();
    } else {
        auto keys = [&](const char* key) {
            JsonData& arr = (*data)[key];
            std::vector<uint8_t> out(16);
            for (int i = 0; i < 16; ++i) out[i] = arr[i].toByte();
            return out;
        };
        // Both arrays are read into locals first: if an entry cannot be read, GameData keeps its
        // old pair instead of one new and one old.
        std::vector<uint8_t> earr = keys("sa1");
        std::vector<uint8_t> darr = keys("sa2");
        gd.m_game_earr = std::move(earr);
        gd.m_game_darr = std::move(darr);
        gd.m_gameip = (*data)["ip"].ToString();
        gd.m_gameport = (*data)["port"].toInt();
        gd.m_downloadurl = (*data)["url"].ToString();
        gd.m_downloadversion = (*data)["ver"].toInt();
        gd.m_reviewurl = (*data)["review"].ToString();
        gd.m_reviewlv = (*data)["reviewlv"].toInt();
        JsonData* update = nullptr;
        // An "update" of 0 sets the flag and 1 clears it; without the key the flag stays as it
        // was.
        if (data->TryGetValue("update", update) && update) gd.m_skip_update = update->toInt() == 0;
        JsonPtr conf = data->Remove("conf");
        // The text is parsed again because GameData keeps an engine document, not a JsonData tree.
        // A missing "conf", or one that is no object, becomes an empty object.
        gd.m_conf = conf && conf->isObject() ? engine::json::parse(conf->toJson())
                                             : engine::json::Document::object();
    }
    if (LaunchConnection* c = LaunchConnection::live()) c->FinishLaunch();
}

// ---- LaunchConnection ---------------------------------------------------------------------------

LaunchConnection::LaunchConnection() = default;
LaunchConnection::~LaunchConnection() = default;

LaunchConnection* LaunchConnection::live() {
    GameManager* gm = GameManager::Manager();
    return gm ? dynamic_cast<LaunchConnection*>(gm->Launch()) : nullptr;
}

void LaunchConnection::tick() {
    // Runs first, so a reply delivered in this very tick finishes the step before the time limit
    // is looked at.
    manager_.tick();
    if (!stepRunning_) return;
    if (manager_.isFinish()) {
        stepRunning_ = false;
        return;
    }
    // After exactly 5000 ms it still waits, at 5001 it falls back. Without a stored reply there is
    // no limit, and the step goes on waiting for the server.
    if (m_ver_info && static_cast<double>(engine::clock().nowMs() - stepStart_) > maxLaunchTime)
        useStoredReply();
}

void LaunchConnection::disconnect() {
    manager_.client().disconnect();
}

void LaunchConnection::sendException(const std::string& name, const std::string& stack) {
    // Reports made before the launch step has finished are dropped, not kept for later.
    if (!manager_.isFinish()) return;
    JsonPtr log = JsonData::Create();
    log->Set("ver", engine::Device::appVersion());
    log->Set("cid", static_cast<int32_t>(Channel()));
    log->Set("device", engine::Device::deviceModel());
    log->Set("name", name);
    log->Set("stack", stack);
    manager_.sendmsg(LAUNCH_MSG_ID::LOG, std::move(log));
}

bool LaunchConnection::StartLaunch() {
    if (manager_.client().port() > 0) return false;
    GameManager* gm = GameManager::Manager();
    if (!gm) return false;
    ::GameData& gd = gm->GameData();
    gd.loadconfig([](std::string_view key) { return engine::Prefs::getString(key); });
    const std::string stored = engine::Prefs::getString(Version::kStoredKey);
    if (!stored.empty()) {
        try {
            m_ver_info = JsonExt::Parse(stored);
            // Version::Execute looks its fields up by key, so stored text that parses to anything
            // but an object is no use as a fallback.
            if (m_ver_info && !m_ver_info->isObject()) m_ver_info.reset();
        } catch (const std::exception& e) {
            engine::Log::warningf("stored verInfo ignored: {}", e.what());
            m_ver_info.reset();
        }
    }
    if (!gd.m_gconfig) {
        // Without the built-in address only the stored reply can start the game.
        if (m_ver_info) useStoredReply();
        return true;
    }
    manager_.init(gd.m_gconfig->ip, gd.m_gconfig->port);
    if (!engine::Device::isNetworkReachable() && m_ver_info) {
        useStoredReply();
        return true;
    }
    stepStart_ = engine::clock().nowMs();
    stepRunning_ = true;
    return true;
}

void LaunchConnection::useStoredReply() {
    // Moved to a local because Version::Execute ends in FinishLaunch, which resets m_ver_info; the
    // tree has to outlive that call.
    JsonPtr stored = std::move(m_ver_info);
    stepRunning_ = false;
    Version::Execute(stored.get());
    // Must follow Version::Execute, which may clear the flag: a stored "update" of 1 sets it to
    // false there, and this line makes it true again.
    if (GameManager* gm = GameManager::Manager()) gm->GameData().m_skip_update = true;
    manager_.client().disconnect();
}

void LaunchConnection::FinishLaunch() {
    m_ver_info.reset();
    manager_.finish();
}
