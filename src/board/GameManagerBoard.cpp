// The board's cell-creating operations of GameManager: cats and boxes into empty cells, one
// record into one cell, effects, and the merge presentation with its get-cat and level-up
// hand-offs. They live with the board (game_board) so that the game core needs no interface.
// Sections: helpers, hand-offs, merge presentation and placing, board operations.
#include <algorithm>
#include <deque>
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Effects.h"
#include "engine/ui/SoundPlayer.h"
#include "engine/ui/Template.h"
#include "src/base/GameHooks.h"
#include "src/board/BoardArt.h"
#include "src/board/UI_CatItem.h"
#include "src/board/UI_GridPanel.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/core/Utility.h"
#include "src/player/JsonHelper.h"
#include "src/sound/SoundManager.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/UIFormData.h"
#include "src/tables/catData.h"
#include "src/tables/playerData.h"
#include "src/ui/UIManager.h"
#include "src/ui/UIPrefab.h"

namespace {

// ---- helpers ------------------------------------------------------------------------------------

constexpr float kMergeSeconds = 0.4f;    // the merge animation before the result shows
constexpr float kHandOffSeconds = 0.5f;  // result shown .. get-cat / level-up
constexpr float kHeChengSeconds = 2.0f;  // result shown .. its sparkle goes
constexpr engine::Vec3 kCatScale{1.2f, 1.2f, 1.0f};
constexpr const char* kLevelUpSound = "levelup";  // the level-up panel's, while it is missing

UI_GridPanel* boardOf(engine::GameObject* obj) {
    if (obj) {
        if (auto* g = obj->getComponent<UI_GridPanel>()) return g;
        if (auto* g = obj->getComponentInParent<UI_GridPanel>()) return g;
    }
    return UI_GridPanel::mInstance;
}

// The board whose cell this is (cells are direct children of the board).
UI_GridPanel* boardOfCell(engine::GameObject* cell) {
    engine::Transform* parent = cell ? cell->transform().parent() : nullptr;
    UI_GridPanel* g = parent ? parent->gameObject().getComponent<UI_GridPanel>() : nullptr;
    return g ? g : UI_GridPanel::mInstance;
}

// Whether a panel of this kind opened (the panels of later features may not exist yet).
bool panelShows(UIPanelType kind) {
    UIManager* ui = UIManager::_Instance;
    BasePanel* p = ui ? ui->pooled(kind) : nullptr;
    return p && p->gameObject().activeInHierarchy();
}

// A panel of a later feature is not asked for before its template exists.
bool panelExists(UIPanelType kind) {
    const auto* forms = TableWrapper<UIFormData>::Instance;
    const UIFormData* row = forms ? forms->GetData(static_cast<int32_t>(kind)) : nullptr;
    return row && cats::board::art::hasTemplate(row->Path);
}

void pushPanel(UIPanelType kind) {
    auto& push = GameHooks::instance().pushPanel;
    if (push && panelExists(kind)) push(static_cast<int32_t>(kind));
}

engine::GameObject* makeCatView(UI_GridPanel* board, engine::GameObject* cell, int32_t index,
                                const Player::CatAllData& record, int32_t boxType) {
    // No row, nothing to show (and no view without a record behind it).
    if (!cats::board::CatRow(record.CatId)) return nullptr;
    engine::GameObject* go =
        engine::ui::TemplateLibrary::instance().instantiate(UIPrefab::Cat, &cell->transform());
    if (!go) return nullptr;
    go->transform().setLocalPosition({0, 0, 0});
    go->transform().setLocalScale(kCatScale);
    auto* item = go->getComponent<UI_CatItem>();
    if (!item) {
        engine::Log::errorf("board: \"{}\" has no UI_CatItem", UIPrefab::Cat);
        cats::board::Discard(go);
        return nullptr;
    }
    item->setBoard(board);
    item->ShowCatUI(index, record, boxType);
    return go;
}

engine::Behaviour& presentationRunner(UI_GridPanel& board) {
    if (GameManager* gm = GameManager::Manager()) return *gm;
    if (Utility::hasRunner()) return Utility::runner();
    return board;
}

// ---- hand-offs ---------------------------------------------------------------------------------

// The get-cat and level-up panels come one at a time, in the order they fell due: two open at
// once let the first one's close take the other off the stack unseen (and show the first again,
// its reward already taken). Each kind waits at most once in the queue.
enum class HandOff { NewCat, LevelUp };

struct HandOffQueue {
    std::deque<HandOff> due;
    bool showing = false;  // the routine that shows them runs
};

HandOffQueue& handOffs() {
    static HandOffQueue q;
    return q;
}

bool handOffOpen() {
    return panelShows(UIPanelType::GETCATPANEL) || panelShows(UIPanelType::PLAYERLVLPANEL);
}

engine::Routine ShowHandOffs() {
    // Ends with its runner too (a return to the update scene): what waits then is dropped.
    struct Done {
        ~Done() {
            handOffs().showing = false;
            handOffs().due.clear();
        }
    } done;
    auto& q = handOffs();
    while (!q.due.empty()) {
        if (handOffOpen()) {
            co_await engine::NextFrame{};
            continue;
        }
        const HandOff next = q.due.front();
        q.due.pop_front();
        if (next == HandOff::NewCat)
            GameManager::ShowGetCatPanel();
        else
            GameManager::ShowLevelUp();
    }
}

void queueHandOff(HandOff kind, UI_GridPanel* board) {
    auto& q = handOffs();
    if (std::find(q.due.begin(), q.due.end(), kind) == q.due.end()) q.due.push_back(kind);
    if (q.showing) return;
    engine::Behaviour* runner = nullptr;
    if (board)
        runner = &presentationRunner(*board);
    else if (GameManager* gm = GameManager::Manager())
        runner = gm;
    else if (Utility::hasRunner())
        runner = &Utility::runner();
    if (!runner) return;
    q.showing = true;
    runner->startRoutine(ShowHandOffs());
}

// ---- merge presentation and placing ------------------------------------------------------------

engine::Routine MergePresentation(engine::Handle<UI_GridPanel> board,
                                  engine::Handle<engine::GameObject> cell,
                                  engine::Handle<engine::GameObject> animation, int32_t index,
                                  int64_t guid, int32_t boxType) {
    co_await engine::WaitForSeconds{kMergeSeconds};
    if (UI_GridPanel* b = board.get()) b->removePending(guid);
    engine::GameObject* c = cell.get();
    if (animation) cats::board::Discard(animation.get());
    const Player::CatAllData* rec = UI_GridPanel::findRecord(guid);
    // A rebuild meanwhile took the cell and has shown the result already.
    if (c && board && rec && rec->Index == index) {
        if (engine::Transform* pos = c->transform().find("Pos"))
            GameManager::CreateEffect(&pos->gameObject(), UIPrefab::Hecheng);
        const Player::CatAllData shown = *rec;
        if (engine::GameObject* view = makeCatView(board.get(), c, index, shown, boxType)) {
            cats::board::PlaySound(view->getComponent<engine::ui::SoundPlayer>());
            if (auto* item = view->getComponent<UI_CatItem>()) item->playCelebration();
        }
    }
    // The hand-offs run even when the cell went: the buttons they free must come back.
    const bool screen = board && board->screen().exists();
    if (screen) {
        board->GenerateNewCat();
        if (auto& refresh = board->screen().refreshPlayerInfo) refresh(false);
    }
    co_await engine::WaitForSeconds{kHandOffSeconds};
    // Asked now, not when the result showed: two quick merges hand off once.
    if (GameConfigData::mIsGetNewCat) queueHandOff(HandOff::NewCat, board.get());
    if (cats::board::LevelUpDue()) queueHandOff(HandOff::LevelUp, board.get());
    co_await engine::WaitForSeconds{kHeChengSeconds - kHandOffSeconds};
    if (engine::GameObject* still = cell.get()) {
        if (engine::Transform* pos = still->transform().find("Pos"))
            if (engine::Transform* sparkle = pos->find("HeCheng"))
                cats::board::Discard(&sparkle->gameObject());
    }
}

bool placeRecord(engine::GameObject* obj, Player::CatAllData rec, int32_t boxType) {
    UI_GridPanel* board = boardOf(obj);
    if (!board) return false;
    engine::GameObject* cell = board->GetEmptyGrid();
    if (!cell) return false;
    const catData* row = cats::board::CatRow(rec.CatId);
    if (!row) return false;
    rec.Guid = cats::board::NewGuid();
    rec.Index = board->cellIndex(cell);
    rec.CatId = row->ID;
    rec.setProduceGoldPreSecond(row->ProduceGoldPreSecond);
    cell->transform().setLocalScale({1, 1, 1});
    auto& pd = GameManager::PlayerData();
    pd.CatAllDataList.push_back(rec);
    GameManager::CreateNewCatCell(cell, rec, boxType);
    if (UI_CatItem* view = board->viewAt(rec.Index)) view->playArrival();
    JsonHelper::Save(CacheKey::PlayerData, pd);
    return true;
}

// An effect's template made under `parent`, at its origin and its own size; null without one.
engine::GameObject* placeEffect(engine::GameObject* parent, const std::string& path) {
    if (!parent || parent->isDestroyed()) return nullptr;
    engine::GameObject* go =
        engine::ui::TemplateLibrary::instance().instantiate(path, &parent->transform());
    if (!go) return nullptr;
    go->transform().setLocalPosition({0, 0, 0});
    go->transform().setLocalScale({1, 1, 1});
    return go;
}

}  // namespace

// ---- board operations ---------------------------------------------------------------------------

bool GameManager::CreateCatCell(engine::GameObject* obj, int32_t itemId) {
    Player::CatAllData rec;
    rec.CatId = itemId;
    rec.IsBox = false;
    return placeRecord(obj, rec, 1);
}

bool GameManager::StoreItem(engine::GameObject* obj, const Player::AirdropCat& data) {
    Player::CatAllData rec;
    rec.CatId = data.CatId;
    rec.IsBox = true;
    rec.IsChangeBox = false;
    rec.BoxType = data.BoxType;
    return placeRecord(obj, rec, data.BoxType);
}

void GameManager::CreateNewCatCell(engine::GameObject* parent, const Player::CatAllData& catalldata,
                                   int32_t boxType) {
    if (!parent || parent->isDestroyed()) return;
    UI_GridPanel* board = boardOfCell(parent);
    const int32_t index = board ? board->cellIndex(parent) : -1;
    if (index >= 0 && index == GameConfigData::mNewCatIndex && board) {
        engine::GameObject* animation = CreateAnimatorEffect(parent, UIPrefab::CompoundAnimator);
        board->addPending(index, catalldata.Guid, parent);
        presentationRunner(*board).startRoutine(MergePresentation(
            engine::Handle<UI_GridPanel>(board), engine::Handle<engine::GameObject>(parent),
            engine::Handle<engine::GameObject>(animation), index, catalldata.Guid, boxType));
        GameConfigData::mNewCatIndex = -1;
        GameConfigData::mCompoundCatId = 0;
        return;
    }
    makeCatView(board, parent, index, catalldata, boxType);
}

engine::GameObject* GameManager::CreateEffect(engine::GameObject* parent, const std::string& path) {
    engine::GameObject* go = placeEffect(parent, path);
    if (!go) return nullptr;
    if (auto* particles = go->getComponentInChildren<engine::ui::ParticleEffect>())
        particles->play();
    if (path == UIPrefab::Hecheng) go->setName("HeCheng");
    return go;
}

engine::GameObject* GameManager::CreateAnimatorEffect(engine::GameObject* parent,
                                                      const std::string& path) {
    engine::GameObject* go = placeEffect(parent, path);
    if (!go) return nullptr;
    if (GameConfigData::mCompoundCatId > 0) {
        for (const char* name : {"1", "2"}) {
            if (engine::Transform* holder = go->transform().find(name))
                cats::board::art::LoadModel(GameConfigData::mCompoundCatId, holder);
        }
    }
    return go;
}

void GameManager::ShowGetCatPanel() {
    GameConfigData::mIsGetNewCat = false;
    UI_GridPanel* board = UI_GridPanel::mInstance;
    if (board) board->refreshLeaveButtons();
    pushPanel(UIPanelType::GETCATPANEL);
    if (panelShows(UIPanelType::GETCATPANEL)) return;
    // No get-cat panel (yet): what its closing would do.
    GameConfigData::stopAuto = false;
    if (board) {
        if (auto& refresh = board->screen().refreshPlayerInfo) refresh(true);
    }
}

void GameManager::ShowLevelUp() {
    UI_GridPanel* board = UI_GridPanel::mInstance;
    // A second presentation of the same level-up finds it done.
    if (!cats::board::LevelUpDue()) {
        if (board) board->refreshLeaveButtons();
        return;
    }
    auto& pd = PlayerData();
    const playerData* row = TableWrapper<playerData>::Instance->GetData(pd.Level());
    pd.Exp -= row->NextLvExp;
    // The level-up pushes its panel itself: only when there is one.
    auto& hooks = GameHooks::instance();
    std::function<void(int32_t)> push = hooks.pushPanel;
    if (!panelExists(UIPanelType::PLAYERLVLPANEL)) hooks.pushPanel = nullptr;
    PlayerControl::LevelUp();
    if (!hooks.pushPanel) hooks.pushPanel = std::move(push);
    if (board) board->refreshLeaveButtons();
    if (panelShows(UIPanelType::PLAYERLVLPANEL)) return;
    // No level-up panel (yet): what its plain "get" would do, so the reward and the wider board
    // are not lost.
    const playerData* reached = TableWrapper<playerData>::Instance->GetData(pd.Level());
    if (reached && reached->RewardGold > 0) Global::AddGold(std::to_string(reached->RewardGold));
    if (reached && reached->RewardDiamond > 0) Global::AddDiamond(reached->RewardDiamond);
    if (SoundManager::Active) SoundManager::Active->PlaySoundEffect(std::string(kLevelUpSound));
    GameConfigData::stopAuto = false;
    Global::SaveDataAndRefreshUI(false);
    if (board) board->RefreshCatData();
}
