#include "src/scenes/Boot.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Template.h"
#include "engine/ui/UiSystem.h"
#include "src/core/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/scenes/MainFrame.h"
#include "src/sound/SoundManager.h"
#include "src/tables/TableManager.h"
#include "src/ui/BasePanel.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/SysDialog.h"
#include "src/ui/TopTips.h"
#include "src/ui/UIManager.h"
#include "src/ui/UIPrefab.h"
#include "src/ui/UiComponents.h"

namespace cats {

namespace {
constexpr int32_t kWelcomeText = 40061;  // "your cats kept earning while you were away"
constexpr int32_t kWelcomeTip = 40104;   // "cats earn gold every second"
}  // namespace

GameBoot::GameBoot(BootOptions options)
    : options_(options), engine_(std::make_unique<engine::Engine>()) {}

GameBoot::~GameBoot() {
    GameHooks::current().tickPanelTimers = nullptr;
    GameHooks::current().pushPanel = nullptr;
}

void GameBoot::setScreen(int width, int height) {
    if (width > 0 && height > 0 &&
        (width != engine::ui::Screen::width() || height != engine::ui::Screen::height()))
        engine::ui::Screen::setResolution(width, height);
}

bool GameBoot::start() {
    if (started_) return true;
    started_ = true;
    registerGameUiComponents();
    engine::ui::ComponentRegistry::registerType<MainFrame>("MainFrame");

    // The game manager ticks the panel timers and opens panels through these.
    GameHooks::current().tickPanelTimers = [this] { timers_.tick(); };
    GameHooks::current().pushPanel = [](int32_t kind) {
        UIManager::Instance().PushPanel(static_cast<UIPanelType>(kind));
    };

    TableManager::FirstLoadTablesNow();
    TableManager::LoadTablesNow();
    SoundManager::flags().enableMusic = [] { return GameManager::enableMusic(); };
    SoundManager::flags().enableSF = [] { return GameManager::enableSF(); };

    auto& templates = engine::ui::TemplateLibrary::shared();
    if (!SoundManager::Active) templates.instantiate(UIPrefab::SoundManager, nullptr);
    if (auto* global = templates.instantiate("Prefabs/UI/GlobalUI", nullptr)) {
        if (auto* g = global->getComponent<GlobalUI>()) g->startRoutine(g->Preload());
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

    UIManager::Instance().PushPanel(UIPanelType::MAINPANEL);
    const bool opened = UIManager::Instance().current() != nullptr;
    if (!opened) engine::Log::error("boot: the main screen did not open");
    // The backdrop stays above the main screen and below the pop-ups that follow.
    black->transform().setAsLastSibling();

    if (SoundManager::Active) SoundManager::Active->PlayBGM("music_main", true, 0.0f, 1.0f);
    if (options_.welcomeDialog) SysDialog::ShowMsgBox1(kWelcomeText);
    if (options_.welcomeTip) TopTips::ShowTopTips(kWelcomeTip);
    return opened;
}

void GameBoot::input(const engine::render::InputEvent& e) {
    using Type = engine::render::InputEvent::Type;
    auto& events = engine::ui::UiSystem::of(*engine_).events();
    const engine::ui::Point p{e.pos.x, e.pos.y};
    switch (e.type) {
        case Type::PointerDown:
            events.pointerDown(p, e.pointerId);
            break;
        case Type::PointerMove:
            events.pointerMove(p, e.pointerId);
            break;
        case Type::PointerUp:
            events.pointerUp(p, e.pointerId);
            break;
        default:
            break;
    }
}

void GameBoot::update(float dt) {
    engine_->step(dt);
    // Until a game manager runs its frame tick, the timers are ticked here.
    if (!GameManager::Manager()) timers_.tick();
}

void GameBoot::draw(engine::render::DrawList& list) {
    engine::ui::UiSystem::of(*engine_).buildDrawList(list);
}

}  // namespace cats
