// Sections: marks and waits, content, run, the steps of the run.

#include "src/scenes/UpdateScene.h"

#include <chrono>
#include <memory>

#include "engine/assets/AssetLoader.h"
#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/AssetSource.h"
#include "engine/time/Clock.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Template.h"
#include "src/base/GameHooks.h"
#include "src/content/ABManager.h"
#include "src/content/ABVersionHelper.h"
#include "src/content/ContentKeys.h"
#include "src/content/LoadManager.h"
#include "src/content/UpdateDowload.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/core/ServerLinks.h"
#include "src/core/Utility.h"
#include "src/platform/SDK.h"
#include "src/scenes/LoadScene.h"
#include "src/scenes/UI_CgPanel.h"
#include "src/servers/LaunchManager.h"
#include "src/servers/NetGameManager.h"
#include "src/servers/ServerInstall.h"
#include "src/sound/SoundManager.h"
#include "src/tables/TableManager.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/NetWait.h"
#include "src/ui/SysDialog.h"
#include "src/ui/UIPrefab.h"

namespace {

// Up for as long as it lives: a step's routine ended early still lowers it.
struct Raised {
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;
    bool& flag_;
};

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

engine::GameObject* addUnder(const char* path, engine::GameObject* parent) {
    return engine::ui::TemplateLibrary::instance().instantiate(
        path, parent ? &parent->transform() : nullptr);
}

}  // namespace

// ---- marks and waits ----------------------------------------------------------------------------

void UpdateScene::awake() {
    stepStart_ = nowMs();
}

void UpdateScene::markStep(const char* name) {
    const double now = nowMs();
    steps_.push_back({name, now - stepStart_});
    stepStart_ = now;
}

void UpdateScene::startWaitClock() {
    waitStartMs_ = engine::clock().nowMs();
    waitStartReal_ = std::chrono::steady_clock::now();
}

bool UpdateScene::waitTooLong() const {
    // Game time alone would let a headless run (fast frames, a sped-up clock) outrun a server
    // that is there.
    return engine::clock().nowMs() - waitStartMs_ > 5000 &&
           std::chrono::steady_clock::now() - waitStartReal_ >= std::chrono::seconds(1);
}

void UpdateScene::goOffline(const char* why) {
    engine::Log::infof("update: {}: the game goes on offline with the local record", why);
}

// ---- content ------------------------------------------------------------------------------------

engine::Routine UpdateScene::loadContent() {
    stepStart_ = nowMs();
    // The package manager is made once per process; a second run of the first scene keeps it.
    bool packages = !packages_.empty() || ABManager::Active;
    if (packages && !ABManager::Active) {
        // Packages need the deployment's content keys; without them the loose content folder
        // still starts the game.
        try {
            (void)ContentKeys::Active();
        } catch (const std::exception& e) {
            engine::Log::warningf("update: {}; reading the content folder {} instead", e.what(),
                                  engine::Device::contentFolder().string());
            packages = false;
        }
    }
    if (packages) {
        std::shared_ptr<const engine::assets::Manifest> fresh;
        if (!ABManager::Active) {
            ABVersionHelper::setFolders(packages_, engine::Device::dataFolder());
            // A new built-in manifest (the application was updated) drops every download.
            auto check = Utility::StartResult<std::shared_ptr<const engine::assets::Manifest>>(
                *this, ABVersionHelper::CheckNewPackage());
            co_await check.handle();
            fresh = check.Result();
        }
        co_await ABManager::Init(fresh, 30, 10);
        if (SDK::current) ABVersionHelper::useSpecialPackage(SDK::current->m_specialPackage);
        markStep("package manager");
        fromPackages_ = ABManager::Active && ABManager::Active->Manifest();
        if (!fromPackages_)
            engine::Log::warningf(
                "update: no readable manifest in {}; reading the content folder {}",
                packages_.string(), engine::Device::contentFolder().string());
    }
    if (fromPackages_) {
        TableManager::setLoader(&LoadManager::tableLoader());
        GameHooks::instance().releaseContentCache = [] {
            if (ABManager::Active) ABManager::Active->ReleaseCache();
        };
        engine::assets::AssetLoader::instance().cache().setLimit(500ull << 20);
        co_await TableManager::FirstLoadTables();
        co_await TableManager::LoadTables();
        markStep("tables");
        // Nothing may read a picture or template before this: the caches remember misses.
        co_await ABManager::Active->Preload();
        engine::render::setDefaultAssetSource(&LoadManager::AssetSource());
        engine::ui::TemplateLibrary::instance().clear();
        markStep("preload");
    } else {
        TableManager::firstLoadTablesNow();
        TableManager::loadTablesNow();
        markStep("tables");
    }
    contentLoaded_ = true;
}

// ---- run ----------------------------------------------------------------------------------------

engine::Routine UpdateScene::runAll() {
    co_await loadContent();
    co_await run();
}

engine::Routine UpdateScene::run() {
    GameManager* gm = GameManager::Manager();
    if (!gm) co_return;
    stepStart_ = nowMs();
    co_await showLogin();
    co_await Launch();
    if (launched_ && !launchAnswered_) {
        // No version reply: there is no game server to enter this run.
        if (!TableManager::s_bFinish) co_await TableManager::LoadTables();
        beginGame(*gm);
        playOffline(*gm);
        co_return;
    }
    auto& data = gm->GameData();
    if (data.m_bupdate || refusals_ >= 2) {
        co_await stopForUpdate(data);
        co_return;
    }
    co_await updateContent(data);
    beginGame(*gm);
    markStep("game start");
    // Without a game server there is no entry to wait for: the game goes on offline with the
    // local record at once. A connection changes to "Main" on its first entry.
    if (!ServerLinks::instance().makeGameConnection) {
        playOffline(*gm);
        co_return;
    }
    co_await Enter();
}

// ---- the steps of the run -----------------------------------------------------------------------

engine::Routine UpdateScene::showLogin() {
    if (!SoundManager::Active) addUnder(UIPrefab::SoundManager, nullptr);

    // The comic once, then the login picture.
    if (intro_ && !UI_CgPanel::introSeen()) {
        if (m_splash) m_splash->setActive(false);
        engine::GameObject* cg = addUnder(UIPrefab::Cg, m_canvas);
        co_await engine::WaitForSeconds{kCgWait};
        if (cg) engine::destroy(cg);
        markStep("intro comic");
    }
    addUnder(UIPrefab::Login, m_canvas);
    if (m_splash) m_splash->setActive(false);
    if (!GlobalUI::Active) addUnder("Prefabs/UI/GlobalUI", nullptr);
    if (GlobalUI::Active) startRoutine(GlobalUI::Active->Preload());
    if (!LoadScene::Active) addUnder("Prefabs/UI/Loading", m_canvas);
    markStep("login");
}

engine::Routine UpdateScene::Launch() {
    // The launch step decides between playing, updating the application and the stored reply.
    if (LoadScene::Active) {
        // A second run finds the screen under the global interface, hidden after the last change.
        LoadScene::Active->gameObject().setActive(true);
        if (LoadScene::Active->m_Cover) LoadScene::Active->m_Cover->setActive(false);
        LoadScene::Active->SetTips(kConnectTip, false);
        LoadScene::Active->ShowTips(true);
    }
    launched_ = cats::servers::StartLaunch();
    launchAnswered_ = false;
    if (!launched_) {
        markStep("launch");
        co_return;
    }
    // The launch step falls back on a stored reply after 5 s by itself; without one it would ask
    // for good, so a drop or 5 s without a reply go on offline.
    auto drops = std::make_shared<uint32_t>(0);
    if (LaunchConnection* launch = LaunchConnection::live())
        launch->manager().client().disconnectEvent.subscribe(
            [drops](NetTCPClient*, const std::string&) { ++*drops; });
    NetWait::ShowNetWait(true);
    startWaitClock();
    // Named, not a temporary of the co_await: GCC 12 frees a capturing temporary twice.
    const engine::WaitUntil answered{[this, drops] {
        if (cats::servers::launchFinished()) return true;
        const bool stored = !engine::Prefs::getString("verInfo").empty();
        return !stored && (*drops > 0 || waitTooLong());
    }};
    {
        const Raised waiting{waitingForServer_};
        co_await answered;
    }
    NetWait::ShowNetWait(false);
    markStep("launch");
    launchAnswered_ = cats::servers::launchFinished();
    if (!launchAnswered_)
        goOffline(*drops > 0 ? "the launch server cannot be reached"
                             : "the launch server does not answer");
}

engine::Routine UpdateScene::stopForUpdate(const GameData& data) {
    stopped_ = true;
    if (GlobalUI::Active)
        co_await engine::WaitUntil{
            [] { return !GlobalUI::Active || GlobalUI::Active->preloaded(); }};
    const std::string url = data.m_updateurl;
    engine::Log::warningf("update: this client must be updated{}{}", url.empty() ? "" : ": ", url);
    SysDialog::ShowMsgBox1(kUpdateDialog, [url] {
        if (!url.empty()) engine::Device::openUrl(url);
    });
}

engine::Routine UpdateScene::updateContent(const GameData& data) {
    // The content update, unless the version reply lets it be skipped (also offline) or there
    // was no launch step to ask.
    bool downloaded = false;
    if (launched_ && !data.m_skip_update && fromPackages_) {
        auto* update = gameObject().addComponent<UpdateDowload>();
        update->setServer(data);
        update->onShowProgress = [](int32_t tip) {
            if (!LoadScene::Active) return;
            LoadScene::Active->SetTips(tip, false);
            LoadScene::Active->ShowProgress(true);
        };
        update->onProgress = [](float p) {
            if (LoadScene::Active) LoadScene::Active->SetProgress(p);
        };
        {
            const Raised waiting{waitingForServer_};
            co_await update->StartDowload();
        }
        downloaded = update->m_UpdateCount > 0;
        if (LoadScene::Active) LoadScene::Active->ShowProgress(false);
    }
    if (!TableManager::s_bFinish || downloaded) co_await TableManager::LoadTables();
    if (downloaded && ABManager::Active) {
        // The new manifest unloaded the packages: templates come from the new ones.
        co_await ABManager::Active->Preload();
        engine::ui::TemplateLibrary::instance().clear();
    }
    markStep("content update");
}

void UpdateScene::beginGame(GameManager& gm) {
    cats::servers::reportLogin();
    gm.StartGame();
    Global::ResetCatBoxShowTime();
    started_ = true;
}

void UpdateScene::playOffline(GameManager& gm) {
    recordsLive_ = true;
    gm.continueOffline(true);
    gm.FinishGame();
}

engine::Routine UpdateScene::Enter() {
    NetGameManager* net = NetGameManager::live();
    if (!net) co_return;
    auto drops = std::make_shared<uint32_t>(0);
    net->client().disconnectEvent.subscribe(
        [drops](NetTCPClient*, const std::string&) { ++*drops; });
    startWaitClock();
    // A device with an account but no local record waits for the server's copy: a fresh record
    // played offline would overwrite it.
    const engine::WaitUntil entered{[this, drops] {
        NetGameManager* n = NetGameManager::live();
        if (!n || n->inGame()) return true;
        const bool canPlayOffline = !engine::Prefs::getString("PlayerData").empty() ||
                                    engine::Prefs::getString("account").empty();
        return canPlayOffline && (*drops > 0 || waitTooLong());
    }};
    {
        const Raised waiting{waitingForServer_};
        co_await entered;
    }
    recordsLive_ = true;
    net = NetGameManager::live();
    if (net && !net->inGame()) {
        goOffline(*drops > 0 ? "the game server cannot be reached"
                             : "the game server does not answer");
        // As a drop with a local record does: in game, disconnected; what is sent later waits
        // in the queue and enters again.
        net->setwaiting(false);
        net->enterGameSuccess();
    }
}
