#include "src/scenes/UpdateScene.h"

#include <chrono>

#include "engine/assets/AssetLoader.h"
#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/render/AssetSource.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Template.h"
#include "src/content/ABManager.h"
#include "src/content/ContentKeys.h"
#include "src/content/LoadManager.h"
#include "src/core/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/ServerLinks.h"
#include "src/scenes/LoadScene.h"
#include "src/scenes/UI_CgPanel.h"
#include "src/servers/ServerInstall.h"
#include "src/sound/SoundManager.h"
#include "src/tables/TableManager.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/SysDialog.h"
#include "src/ui/UIPrefab.h"

UpdateScene* UpdateScene::Active = nullptr;

namespace {

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

engine::GameObject* addUnder(const char* path, engine::GameObject* parent) {
    return engine::ui::TemplateLibrary::instance().instantiate(
        path, parent ? &parent->transform() : nullptr);
}

}  // namespace

void UpdateScene::awake() {
    Active = this;
    m_stepStart = nowMs();
}

void UpdateScene::onDestroy() {
    if (Active == this) Active = nullptr;
}

void UpdateScene::Mark(const char* name) {
    const double now = nowMs();
    m_steps.push_back({name, now - m_stepStart});
    m_stepStart = now;
}

engine::Routine UpdateScene::LoadContent() {
    m_stepStart = nowMs();
    // The package manager is made once per process; a second run of the first scene keeps it.
    bool packages = !m_packages.empty() || ABManager::Active;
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
        if (!ABManager::Active) ABManager::SetFolders(m_packages, engine::Device::dataFolder());
        co_await ABManager::Init(nullptr, 30, 10);
        Mark("package manager");
        m_fromPackages = ABManager::Active && ABManager::Active->Manifest();
        if (!m_fromPackages)
            engine::Log::warningf(
                "update: no readable manifest in {}; reading the content folder {}",
                m_packages.string(), engine::Device::contentFolder().string());
    }
    if (m_fromPackages) {
        TableManager::SetLoader(&LoadManager::TableLoader());
        GameHooks::current().releaseContentCache = [] {
            if (ABManager::Active) ABManager::Active->ReleaseCache();
        };
        engine::assets::AssetLoader::instance().cache().setLimit(500ull << 20);
        co_await TableManager::FirstLoadTables();
        co_await TableManager::LoadTables();
        Mark("tables");
        // Nothing may read a picture or template before this: the caches remember misses.
        co_await ABManager::Active->Preload();
        engine::render::setDefaultAssetSource(&LoadManager::AssetSource());
        engine::ui::TemplateLibrary::instance().clear();
        Mark("preload");
    } else {
        TableManager::FirstLoadTablesNow();
        TableManager::LoadTablesNow();
        Mark("tables");
    }
    m_contentLoaded = true;
}

engine::Routine UpdateScene::Run() {
    GameManager* gm = GameManager::Manager();
    if (!gm) co_return;
    m_stepStart = nowMs();
    if (!SoundManager::Active) addUnder(UIPrefab::SoundManager, nullptr);

    // The comic once, then the login picture.
    if (m_intro && !UI_CgPanel::Seen()) {
        if (m_splash) m_splash->setActive(false);
        engine::GameObject* cg = addUnder(UIPrefab::Cg, m_canvas);
        co_await engine::WaitForSeconds{kCgWait};
        if (cg) engine::destroy(cg);
        Mark("intro comic");
    }
    addUnder(UIPrefab::Login, m_canvas);
    if (m_splash) m_splash->setActive(false);
    if (!GlobalUI::Active) addUnder("Prefabs/UI/GlobalUI", nullptr);
    if (GlobalUI::Active) startRoutine(GlobalUI::Active->Preload());
    if (!LoadScene::Active) addUnder("Prefabs/UI/Loading", m_canvas);
    Mark("login");

    // The launch step decides between playing, updating the application and the stored reply.
    if (LoadScene::Active) {
        LoadScene::Active->SetTips(kConnectTip, false);
        LoadScene::Active->ShowTips(true);
    }
    if (cats::servers::StartLaunch())
        co_await engine::WaitUntil{[] { return cats::servers::LaunchFinished(); }};
    Mark("launch");
    auto& data = gm->GameData();
    if (data.m_bupdate) {
        m_stopped = true;
        if (GlobalUI::Active)
            co_await engine::WaitUntil{
                [] { return !GlobalUI::Active || GlobalUI::Active->preloaded(); }};
        const std::string url = data.m_updateurl;
        SysDialog::ShowMsgBox1(kUpdateDialog, [url] {
            if (!url.empty()) engine::Device::openUrl(url);
        });
        co_return;
    }
    // Content downloads come with the download helper; until then nothing is fetched and only
    // tables that are not complete are read again.
    if (!TableManager::s_bFinish) co_await TableManager::LoadTables();
    Mark("content update");

    cats::servers::ReportLogin();
    gm->StartGame();
    m_started = true;
    Mark("game start");
    // Without a game server there is no entry to wait for: the game goes on offline with the
    // local record at once. A connection changes to "Main" on its first entry.
    if (!ServerLinks::current().makeGameConnection) {
        gm->ContinueOffline(true);
        gm->FinishGame();
    }
}
