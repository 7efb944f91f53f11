// Sections: life and settings, start, checks on the way, scenes and panels, end and frame.

#include "src/scenes/Boot.h"
#include "src/run/RunComponents.h"
#include "src/tables/GameConfigData.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Clock.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Template.h"
#include "engine/ui/UiSystem.h"
#include "src/base/GameHooks.h"
#include "src/board/BoardComponents.h"
#include "src/board/CollectionPanels.h"
#include "src/board/UI_GridPanel.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/core/ServerLinks.h"
#include "src/net/NetSpecial.h"
#include "src/platform/CSJAdSDK.h"
#include "src/platform/HouseAdPanel.h"
#include "src/scenes/LoadScene.h"
#include "src/scenes/MainScene.h"
#include "src/scenes/UI_CgPanel.h"
#include "src/scenes/UpdateScene.h"
#include "src/servers/LaunchManager.h"
#include "src/servers/NetGameManager.h"
#include "src/servers/ServerInstall.h"
#include "src/shop/UI_ShopPanel.h"
#include "src/sound/SoundManager.h"
#include "src/tables/TableManager.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/UIFormData.h"
#include "src/tables/catData.h"
#include "src/tables/configData.h"
#include "src/tables/languageData.h"
#include "src/tables/playerData.h"
#include "src/tables/tipsData.h"
#include "src/tutorial/Tutorial.h"
#include "src/ui/BasePanel.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/NetWait.h"
#include "src/ui/SysDialog.h"
#include "src/ui/UIManager.h"
#include "src/ui/UIPrefab.h"
#include "src/ui/UiComponents.h"

namespace cats {

// ---- life and settings --------------------------------------------------------------------------

GameBoot::GameBoot(BootOptions options)
    : options_(std::move(options)), engine_(std::make_unique<engine::Engine>()) {}

GameBoot::~GameBoot() {
    auto& hooks = GameHooks::instance();
    hooks.tickPanelTimers = nullptr;
    hooks.pushPanel = nullptr;
    hooks.loadThroughLoadingScreen = nullptr;
    LoadScene::loadMain_ = nullptr;
}

void GameBoot::setScreen(int width, int height) {
    if (width > 0 && height > 0 &&
        (width != engine::ui::Screen::width() || height != engine::ui::Screen::height()))
        engine::ui::Screen::setResolution(width, height);
}

bool GameBoot::fail(std::string reason) {
    error_ = std::move(reason);
    engine::Log::errorf("boot: {}", error_);
    ok_ = false;
    return false;
}

namespace {

// The house advert plays on a canvas of its own over every panel, not as a panel of the UIForm
// table; asked for by this name it plays its first clip as a Free button's advert would, with no
// reward behind it.
constexpr const char* kHouseAdvert = "HouseAdPanel";

const UIFormData* formNamed(const std::string& name) {
    const auto* forms = TableWrapper<UIFormData>::Instance;
    if (forms)
        for (const auto& [id, r] : forms->GetDictionary())
            if (r.Name == name) return &r;
    return nullptr;
}

}  // namespace

template <class T>
static bool hasRows() {
    const auto* table = TableWrapper<T>::Instance;
    return table && !table->GetDictionary().empty();
}

engine::Status GameBoot::loadSettings() {
    // The launch server address: the --config file, else the one shipped in the config folder.
    std::optional<std::string> text;
    std::string where = "GameConfig.json of the config folder";
    if (!options_.configFile.empty()) {
        where = options_.configFile;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(options_.configFile, ec))
            return engine::Failure{"settings file \"" + where + "\" " +
                                   (std::filesystem::exists(options_.configFile, ec)
                                        ? "is not a file"
                                        : "does not exist")};
        std::ifstream in(options_.configFile, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        if (!in && !in.eof())
            return engine::Failure{"settings file \"" + where + "\" cannot be read"};
        text = std::move(buffer).str();
    } else {
        text = ::GameData::readBuiltinResource("GameConfig");
        if (!text) return engine::Failure{"settings file " + where + " is missing"};
    }
    gameconfig config;
    try {
        config = engine::json::deserialize<gameconfig>(*text);
    } catch (const std::exception& e) {
        return engine::Failure{"settings file \"" + where + "\" is broken: " + e.what()};
    }
    if (config.ip.empty() || config.port <= 0 || config.port > 65535)
        return engine::Failure{"settings file \"" + where +
                               "\" needs \"ip\" (a host) and \"port\" (1 to 65535)"};
    auto& data = GameManager::Manager()->GameData();
    data.m_gconfig = config;
    data.loadconfig([](std::string_view key) { return engine::Prefs::getString(key); });
    return {};
}

// ---- start --------------------------------------------------------------------------------------

engine::Status GameBoot::start() {
    if (started_) return ok_ ? engine::Status{} : engine::Failure{error_};
    started_ = true;
    ok_ = true;
    engine::Status started = startSteps();
    // A step may also have failed through fail() on the way (the main screen opening at once).
    if (!started && ok_) fail(started.error());
    return started;
}

engine::Status GameBoot::startSteps() {
    // The built-in scramble keys: every connection needs them (the game manager's launch
    // connection reads them when it is made), so a broken file stops here, first.
    try {
        (void)NetKeys::Load(NetKeys::ConfigPath());
    } catch (const std::exception& e) {
        return engine::Failure{e.what()};
    }
    // The channel layer reads the stored language and account, and every game manager made
    // from here on gets its connections: so this comes first.
    static bool serversInstalled = false;
    if (options_.servers && !serversInstalled) {
        cats::servers::installServerLinks();
        serversInstalled = true;
    }
    registerGameUiComponents();
    registerBoardComponents();
    registerCollectionPanels();
    registerShopComponents();
    registerTutorialComponents();
    registerRunComponents();
    engine::ui::ComponentRegistry::registerType<UI_Main>("UI_Main");
    engine::ui::ComponentRegistry::registerType<UIBarGradient>("UIBarGradient");

    // The game manager ticks the panel timers and opens panels through these.
    auto& hooks = GameHooks::instance();
    hooks.tickPanelTimers = [this] { timers_.tick(); };
    // A panel the content does not have yet (level-up, new cat) is skipped quietly: pushing it
    // would only pause auto merge for good.
    hooks.pushPanel = [](int32_t kind) {
        const auto* forms = TableWrapper<UIFormData>::Instance;
        const UIFormData* row = forms ? forms->GetData(kind) : nullptr;
        if (row && engine::ui::TemplateLibrary::instance().load(row->Path))
            UIManager::Instance().PushPanel(static_cast<UIPanelType>(kind));
    };
    // The start-up sequence: the first scene hands over to the main scene.
    hooks.loadThroughLoadingScreen = [](const std::string& scene) {
        LoadScene::ChangeScene(scene, false);
    };
    LoadScene::loadMain_ = [this] { openMainScene(); };
    engine::ui::ComponentRegistry::registerType<LoadScene>("LoadScene");
    engine::ui::ComponentRegistry::registerType<UI_CgPanel>("UI_CgPanel");
    if (options_.servers) {
        UI_Main::sendClear = [] {
            if (NetGameManager* net = NetGameManager::live())
                net->sendmsg(GAME_MSG_ID::CLEAR, JsonData::Create());
        };
    }

    GameManager::Create();
    GameManager* gm = GameManager::Manager();
    if (!gm) return engine::Failure{"the game manager could not be made"};
    gm->setTimerManager(&timers_);
    UI_GridPanel::setTimers(&timers_);
    Global::GetLanguageSetting();
    Global::getNotationSetting();

    // Every start loads the texts of the language chosen now (a language change starts again).
    TableWrapper<languageData>::unload();
    TableWrapper<tipsData>::unload();
    // The configuration first (the launch address, the stored version reply, the keys), then
    // the content.
    ENGINE_TRY(loadSettings());
    ENGINE_TRY(loadContent());
    if (!hasRows<catData>() || !hasRows<playerData>() || !hasRows<configData>())
        return engine::Failure{"the design tables could not be loaded from " +
                               (UpdateScene::Active && UpdateScene::Active->fromPackages()
                                    ? options_.packages.string()
                                    : (engine::Device::contentFolder() / "tables").string())};
    if (!engine::Prefs::store().isPersistent())
        return engine::Failure{"the data folder " + engine::Device::dataFolder().string() +
                               " cannot keep the player records"};

    Global::SetconfigData();
    SoundManager::flags().enableMusic = [] { return GameManager::enableMusic(); };
    SoundManager::flags().enableSF = [] { return GameManager::enableSF(); };

    // What can stop the main screen (it may open frames later) is checked now.
    ENGINE_TRY(checkScreens());
    // The rest of the first scene runs over frames; offline, with the comic seen, it reaches
    // the main screen before the first frame.
    auto* update = UpdateScene::Active;
    update->refusals_ = refusals_;
    addSplash();
    update->startRoutine(update->run());
    engine_->scenes().registerScene("Update", [this](engine::Scene&) { restartFirstScene(); });
    if (update->gameStarted() && !ServerLinks::instance().makeGameConnection && !mainOpened_)
        return engine::Failure{"the main screen did not open (is its template missing from " +
                               engine::Device::contentFolder().string() + "?)"};
    if (!ok_) return engine::Failure{error_};
    return {};
}

// ---- checks on the way --------------------------------------------------------------------------

bool GameBoot::mustUpdate() const {
    return UpdateScene::Active && UpdateScene::Active->stoppedForUpdate();
}

engine::Status GameBoot::checkScreens() {
    const auto* forms = TableWrapper<UIFormData>::Instance;
    const UIFormData* main =
        forms ? forms->GetData(static_cast<int32_t>(UIPanelType::MAINPANEL)) : nullptr;
    if (!main || !engine::ui::TemplateLibrary::instance().load(main->Path))
        return engine::Failure{"the main screen did not open (is its template missing from " +
                               engine::Device::contentFolder().string() + "?)"};
    if (!options_.panel.empty()) return checkPanel(options_.panel);
    return {};
}

engine::Status GameBoot::checkPanel(const std::string& name) {
    const UIFormData* row = formNamed(name);
    const std::string path = name == kHouseAdvert ? HouseAdPanel::kTemplate : row ? row->Path : "";
    if (path.empty()) return engine::Failure{"there is no panel named \"" + name + "\""};
    if (!engine::ui::TemplateLibrary::instance().load(path))
        return engine::Failure{"the panel \"" + name + "\" is not in the content yet (" + path +
                               ")"};
    return {};
}

// ---- scenes and panels --------------------------------------------------------------------------

UpdateScene* GameBoot::makeFirstScene() {
    updateCanvas_ = engine::GameObject::create("UpdateCanvas");
    engine::ui::ensureRect(*updateCanvas_);
    updateCanvas_->addComponent<engine::ui::Canvas>();
    updateCanvas_->addComponent<engine::ui::CanvasScaler>()->setMatchWidthOrHeight(1.0f);
    auto* update = updateCanvas_->addComponent<UpdateScene>();
    update->m_canvas = updateCanvas_;
    update->packages_ = options_.packages;
    update->intro_ = options_.intro;
    return update;
}

void GameBoot::addSplash() {
    auto* splash = engine::GameObject::create("Splash", &updateCanvas_->transform());
    auto& splashRect = engine::ui::ensureRect(*splash);
    splashRect.setAnchors({0, 0}, {1, 1});
    splashRect.setOffsets({0, 0}, {0, 0});
    auto* splashImage = splash->addComponent<engine::ui::Image>();
    splashImage->setSprite("ui/common/white.svg");
    splashImage->setColor({1.0f, 0.86f, 0.66f, 1.0f});
    if (UpdateScene::Active) UpdateScene::Active->m_splash = splash;
}

void GameBoot::restartFirstScene() {
    // The scene change took the main scene's objects; the package manager, the global
    // interface, the sounds and the loading screen stay.
    // Back before the main screen opened: the game server refused the enter.
    if (!mainOpened_) ++refusals_;
    canvas_ = nullptr;
    updateCanvas_ = nullptr;
    mainOpened_ = false;
    GameManager::Create();
    GameManager* gm = GameManager::Manager();
    if (!gm) {
        engine::Log::error("boot: the game manager could not be made again");
        return;
    }
    gm->setTimerManager(&timers_);
    Global::GetLanguageSetting();
    Global::getNotationSetting();
    TableWrapper<languageData>::unload();
    TableWrapper<tipsData>::unload();
    if (engine::Status settings = loadSettings(); !settings) {
        fail(settings.error());
        return;
    }
    engine::Log::info("boot: back to the update scene; starting again");
    UpdateScene* update = makeFirstScene();
    update->refusals_ = refusals_;
    addSplash();
    update->startRoutine(update->runAll());
}

engine::Status GameBoot::loadContent() {
    UpdateScene* update = makeFirstScene();
    update->startRoutine(update->loadContent());
    // Package reads finish on worker threads; the frames wait for them here, bounded.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!update->contentLoaded() && std::chrono::steady_clock::now() < until) {
        engine_->step(0.0f);
        if (!update->contentLoaded()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!update->contentLoaded())
        return engine::Failure{"the content packages in " + options_.packages.string() +
                               " did not load within 20 s"};
    return {};
}

bool GameBoot::openPanel(const std::string& name) {
    if (engine::Status there = checkPanel(name); !there) return fail(there.error());
    if (name != kHouseAdvert) {
        // The run's panels show the next level to play, as the Run button does.
        if ((name == "MapPanel" || name == "BattleResultPanel") && GameConfigData::mCurrentMap == 0)
            GameConfigData::mCurrentMap = Global::GetMapId();
        // A challenge runs the player's challenge level, level 1 for one who never had one.
        if (name == "ChallengePanel" && GameManager::PlayMapInfoData().challengenLv == 0) {
            GameManager::PlayMapInfoData().challengenLv = 1;
            GameManager::PlayMapInfoData().challengenCp = 1;
        }
        UIManager::Instance().PushPanel(static_cast<UIPanelType>(formNamed(name)->ID));
        return true;
    }
    registerAdComponents();
    const CSJAdSDK* ads = CSJAdSDK::Instance;
    if (!HouseAdPanel::Open(0, ads ? ads->reward_count : 1, ads ? ads->reward_name : "gold",
                            nullptr))
        return fail("the house advert could not be made from " +
                    std::string(HouseAdPanel::kTemplate));
    return true;
}

void GameBoot::openMainScene() {
    if (canvas_) return;
    // The first scene goes; the loading screen has moved under the global interface by now.
    if (updateCanvas_) {
        engine::destroy(updateCanvas_);
        updateCanvas_ = nullptr;
    }
    // The scene's interface root, and the dark layer behind pop-ups.
    canvas_ = engine::GameObject::create("Canvas");
    engine::ui::ensureRect(*canvas_);
    canvas_->addComponent<engine::ui::Canvas>();
    // Height decides the layout size: panels are made for 1080 x 1920 and adapt their width
    // side (UI_AutoAspect and friends) to other shapes.
    canvas_->addComponent<engine::ui::CanvasScaler>()->setMatchWidthOrHeight(1.0f);
    auto* black = engine::GameObject::create("BgBlack", &canvas_->transform());
    auto& blackRect = engine::ui::ensureRect(*black);
    blackRect.setAnchors({0, 0}, {1, 1});
    blackRect.setOffsets({0, 0}, {0, 0});
    auto* shade = black->addComponent<engine::ui::Image>();
    shade->setSprite("ui/common/white.svg");
    shade->setColor({0.08f, 0.04f, 0.02f, 0.6f});
    black->setActive(false);
    BasePanel::setPopupBackdrop(black);

    auto* scene = canvas_->addComponent<MainScene>();
    scene->m_BgBlack = black;
    mainOpened_ = scene->openScreen(timers_);
    if (!mainOpened_) engine::Log::error("boot: the main screen did not open");
    // The backdrop stays above the main screen and below the pop-ups that follow.
    black->transform().setAsLastSibling();
    if (SoundManager::Active) SoundManager::Active->PlayBGM("music_main", true, 0.0f, 1.0f);
    if (!mainOpened_) {
        fail("the main screen did not open (is its template missing from " +
             engine::Device::contentFolder().string() + "?)");
        GameManager::quitApplication();
        return;
    }
    if (!options_.panel.empty() && !openPanel(options_.panel)) GameManager::quitApplication();
}

// ---- end and frame ------------------------------------------------------------------------------

void GameBoot::shutdown() {
    if (!ok_) return;
    // Messages still waiting for the game server (a reset's CLEAR, a save sent while it was
    // away) get a short, bounded chance to go before the connection closes.
    for (int i = 0; i < 50; ++i) {
        NetGameManager* net = NetGameManager::live();
        if (!net || !net->inGame() || net->queued() == 0) break;
        engine::Log::guard([] { GameManager::Manager()->GameNet()->tick(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (GameManager* gm = GameManager::Manager()) gm->onApplicationQuit();
    // Records are only in memory once the game started; before that the stored ones stand.
    const bool started = mainOpened_ || (UpdateScene::Active && UpdateScene::Active->recordsLive());
    if (started && GameManager::Manager()) GameManager::storeAllRecords();
}

void GameBoot::input(const engine::render::InputEvent& e) {
    // Pointers, keys and typed text: the interface routes each (text to the field in focus).
    engine::ui::UiSystem::of(*engine_).handleInput(e);
}

void GameBoot::update(float dt) {
    engine_->step(dt);
    // Until a game manager runs its frame tick, the timers are ticked here.
    if (!GameManager::Manager()) timers_.tick();
    if (options_.servers && !mainOpened_ && !mustUpdate()) {
        // Headless frames run as fast as they go; the servers' replies need real time to come
        // back, and the start-up's limits count frames' time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void GameBoot::draw(engine::render::DrawList& list) {
    engine::ui::UiSystem::of(*engine_).buildDrawList(list);
}

void GameBoot::layout() {
    engine::ui::UiSystem::of(*engine_).layout();
}

bool GameBoot::waitingForServer() const {
    return UpdateScene::Active && UpdateScene::Active->waitingForServer();
}

void GameBoot::draw(engine::render::DrawList& list, engine::render::Backend& backend) {
    draw(list);
    const engine::ui::Point size = engine::ui::UiSystem::of(*engine_).layoutSize();
    if (size.x > 0 && size.y > 0 &&
        (size.x != backend.layoutWidth() || size.y != backend.layoutHeight()))
        backend.setLayoutSize(size.x, size.y);
}

}  // namespace cats
