/*
 * Finds two cats of equal level in the player's records, slides one view onto the other and has
 * the board merge them. A run is a routine: it may wait, checks that its screen is still live,
 * picks a pair, claims main_.isAuto and starts the slide. The merge itself happens in the tween's
 * completion callback, which also releases the flag.
 */
#include "src/board/AutoMerge.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "src/board/UI_CatItem.h"
#include "src/board/UI_GridPanel.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/core/Utility.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"

namespace {

// A run that waited may outlive the screen it was started for: it only goes on for the live
// main screen, found without touching its own (maybe gone) component.
bool ForLiveScreen(const AutoMerge* run) {
    return UI_Main::live() && UI_Main::live()->autoMerger() == run;
}

}  // namespace

std::map<int32_t, std::vector<Player::CatAllData>> AutoMerge::levelList() const {
    std::map<int32_t, std::vector<Player::CatAllData>> levels;
    const auto& pd = GameManager::PlayerData();
    const auto* cats = TableWrapper<catData>::Instance;
    for (const auto& record : pd.CatAllDataList) {
        const catData* row = cats ? cats->GetData(record.CatId) : nullptr;
        if (!row || record.IsBox) continue;
        // OnDragName is text, so the cell index is converted for the comparison; the cat being
        // dragged must not be merged from under the player.
        if (std::to_string(record.Index) == pd.OnDragName) continue;
        levels[row->Lv].push_back(record);
    }
    return levels;
}

std::optional<std::pair<int32_t, int32_t>> AutoMerge::nextPair() const {
    // The map iterates in ascending level order. With levels 1, 2, 2, 2 the single level 1 cat is
    // passed over and the first two level 2 records, in record order, form the pair.
    for (const auto& [level, list] : levelList()) {
        if (list.size() < 2) continue;
        // Only the lowest level with a pair is tried; a top-level pair never merges.
        if (list[0].CatId == GameConfigData::maxCatLv || list[1].CatId == GameConfigData::maxCatLv)
            return std::nullopt;
        return std::make_pair(list[0].Index, list[1].Index);
    }
    return std::nullopt;
}

void AutoMerge::startRun() {
    Utility::startRoutine(run(kWait));
}

engine::Routine AutoMerge::run(float wait) {
    if (GameManager::PlayerData().AutoAllTime <= 0) co_return;
    if (main_.isAuto) co_await engine::WaitForSeconds{wait};
    if (!ForLiveScreen(this)) co_return;
    bool slid = false;
    if (!GameConfigData::stopAuto && !main_.isAuto) {
        if (auto pair = nextPair()) {
            auto* grid = main_.gridPanel();
            // Both views must exist and the board must accept the pair before the flag is claimed;
            // otherwise the run ends without its second wait.
            if (grid && grid->viewAt(pair->first) && grid->viewAt(pair->second) &&
                grid->canMergePair(pair->first, pair->second)) {
                main_.isAuto = true;
                slide(pair->first, pair->second);
                slid = true;
            }
        }
    }
    if (slid) co_await engine::WaitForSeconds{wait};
    // The screen may have gone during the second wait, and main_ must not be touched then.
    if (ForLiveScreen(this)) main_.isAuto = false;
}

void AutoMerge::slide(int32_t fromIndex, int32_t toIndex) {
    auto* grid = main_.gridPanel();
    UI_CatItem* moving = grid->viewAt(fromIndex);
    engine::GameObject* target = grid->Cell(toIndex);
    engine::GameObject* from = grid->Cell(fromIndex);
    if (!moving || !target || !from) {
        main_.isAuto = false;
        return;
    }
    if (auto* canvas = moving->ownCanvas()) canvas->setSortingOrder(3);
    // Above every cell while it slides.
    if (engine::Transform* up =
            from->transform().parent() ? from->transform().parent()->parent() : nullptr)
        moving->transform().setParent(up, true);
    // The handle lets the callback notice that the view was destroyed, which a raw pointer could
    // not show.
    const engine::Handle<UI_CatItem> view(moving);
    slide_ = engine::tween::move(moving->transform(), target->transform().position(), kSlide);
    slide_.setEase(engine::Ease::Linear)
        .setLink(&moving->gameObject())
        .onComplete([this, view, fromIndex, toIndex] {
            if (!view.alive()) {
                main_.isAuto = false;
                return;
            }
            // The board checks the pair again and puts the views back when it refuses.
            if (!main_.Compound(fromIndex, toIndex)) {
                if (auto* g = main_.gridPanel()) {
                    g->restoreCell(fromIndex);
                    g->restoreCell(toIndex);
                }
            }
            main_.isAuto = false;
        });
}
