// Sections: panel, rows.

#include "src/features/UI_TaskPanel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/features/FeatureCommon.h"
#include "src/player/JsonHelper.h"
#include "src/servers/ServerUiHooks.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/missionAndAchievementData.h"
#include "src/ui/PanelView.h"
#include "src/ui/UICurrencyCollect.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::setText;
using cats::panelview::show;

namespace {

// Seconds between paying a reward and the save in saveLater().
constexpr float kSaveDelay = 1.5f;  // after the burst
constexpr int32_t kCanReceive =
    static_cast<int32_t>(Player::MissionAndAchievementState::CanReceive);
constexpr int32_t kTaken = static_cast<int32_t>(Player::MissionAndAchievementState::AlreadyReceive);

// Gives null while the mission table has no instance. Callers also take a null result to mean that
// the id has no table row, and stop there.
const missionAndAchievementData* Row(int32_t id) {
    const auto* t = TableWrapper<missionAndAchievementData>::Instance;
    return t ? t->GetData(id) : nullptr;
}

// Looks at the live records, not at the panel's copies, so the answer is right before split() has
// run and straight after takeReward() has changed a state.
bool AnyWaiting(int32_t type) {
    for (const auto& m : GameManager::MissionAndAchievement().missionAndAchievementList)
        if (m.Type == type && m.State == kCanReceive) return true;
    return false;
}

}  // namespace

// ---- panel ----------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_TaskPanel, m_GoldNum, m_DiamondNum, m_CloseBtn, m_Tog1, m_Tog2, m_TogRedpoint1,
               m_TogRedpoint2, m_Item1, m_Item2, m_List1, m_List2, m_GoldEffectsObj,
               m_DiamondEffectsObj);

void UI_TaskPanel::awake() {
    BasePanel::awake();
    if (m_CloseBtn) m_CloseBtn->onClick().addListener([this] { ClickCloseBtn(); });
    // Each listener passes its own toggle's object, because ClickTogEvent() tells the tabs apart
    // by object name.
    if (m_Tog1)
        m_Tog1->onValueChanged().addListener(
            [this](bool on) { ClickTogEvent(&m_Tog1->gameObject(), on); });
    if (m_Tog2)
        m_Tog2->onValueChanged().addListener(
            [this](bool on) { ClickTogEvent(&m_Tog2->gameObject(), on); });
    counters_.attach(m_GoldNum, m_DiamondNum);
}

void UI_TaskPanel::onDestroy() {
    counters_.detach();
    BasePanel::onDestroy();
}

// Refills both lists with copies of the live records. A state changed in GameManager shows on a
// row only after another split(), and records of a third type go into neither list.
void UI_TaskPanel::split() {
    m_DailyTask.clear();
    m_AchievementTask.clear();
    for (const auto& m : GameManager::MissionAndAchievement().missionAndAchievementList) {
        if (m.Type == static_cast<int32_t>(enumTaskType::Mission))
            m_DailyTask.push_back(m);
        else if (m.Type == static_cast<int32_t>(enumTaskType::Achievement))
            m_AchievementTask.push_back(m);
    }
}

void UI_TaskPanel::OnEnter() {
    BasePanel::OnEnter();
    split();
    // The toggle may still be on from the last visit. It is switched off silently first, so that
    // setIsOn(true) is a real change; the direct ClickTogEvent() call then fills the first page
    // even if no notification came, and a second run gives the same result.
    if (m_Tog1 && m_Tog1->isOn()) m_Tog1->setIsOnWithoutNotify(false);
    if (m_Tog1) m_Tog1->setIsOn(true);
    ClickTogEvent(m_Tog1 ? &m_Tog1->gameObject() : nullptr, true);
    show(m_TogRedpoint1, CheckMissionRedPoint());
    // Opening fills only the first page, so the second tab's dot has to be set here or it would
    // stay out of date until that tab is visited.
    show(m_TogRedpoint2, CheckAchievementRedPoint());
}

void UI_TaskPanel::ClickTogEvent(engine::GameObject* _go, bool _val) {
    // A toggle going off notifies too; only the one going on chooses the page. A null object, as
    // OnEnter() passes without a first tab, also changes nothing.
    if (!_val || !_go) return;
    if (_go->name() == "Tog1") {
        show(m_Item1, true);
        show(m_Item2, false);
        UpdateScrollData();
    } else if (_go->name() == "Tog2") {
        show(m_Item1, false);
        show(m_Item2, true);
        UpdateScrollData1();
    }
}

void UI_TaskPanel::redisplay(std::vector<Player::missionAndAchievement>& list,
                             engine::ui::ListView* view, bool& inited, int32_t type) {
    // Lower state values come first, then lower IDs. Records (state 1, ID 7), (state 0, ID 9),
    // (state 0, ID 3) end up as IDs 3, 9, 7. The numbers of the state enum therefore decide which
    // rows stand on top.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.State != b.State ? a.State < b.State : a.ID < b.ID;
    });
    if (!view) return;
    if (!inited) {
        inited = true;
        // Installed once for each view. It picks the member list by type at the time of drawing
        // and ignores the list argument, so it sees what later split() calls put there; the type
        // passed must therefore belong to the list passed.
        view->setItemRenderer([this, type](engine::GameObject& item, int index) {
            const auto& rows = type == 1 ? m_DailyTask : m_AchievementTask;
            // An index beyond the present rows leaves the item as it is instead of reading past
            // the list.
            if (index < 0 || index >= static_cast<int>(rows.size())) return;
            item.setName(std::to_string(rows[static_cast<size_t>(index)].ID));
            if (auto* row = item.getComponent<UI_TaskItem>())
                row->ShowItem(rows[static_cast<size_t>(index)]);
        });
    }
    view->setItemCount(static_cast<int>(list.size()));
    // A taken reward changes states and order but not the number of rows, so the view is refreshed
    // even when the count stays the same.
    view->refresh();
}

void UI_TaskPanel::UpdateScrollData() {
    redisplay(m_DailyTask, m_List1, inited1_, 1);
    show(m_TogRedpoint1, CheckMissionRedPoint());
}

void UI_TaskPanel::UpdateScrollData1() {
    redisplay(m_AchievementTask, m_List2, m_Inited2, 2);
    show(m_TogRedpoint2, CheckAchievementRedPoint());
}

bool UI_TaskPanel::CheckMissionRedPoint() const {
    return AnyWaiting(static_cast<int32_t>(enumTaskType::Mission));
}

bool UI_TaskPanel::CheckAchievementRedPoint() const {
    return AnyWaiting(static_cast<int32_t>(enumTaskType::Achievement));
}

// Called after each payment. The callback captures nothing, so it does not depend on the panel's
// fields when it runs.
void UI_TaskPanel::saveLater() {
    invoke([] { Global::SaveDataAndRefreshUI(true); }, kSaveDelay);
}

bool UI_TaskPanel::takeReward(int32_t id, int32_t type) {
    // Only a finished record pays, once: a second press, or a row whose record went away,
    // finds nothing waiting.
    auto& list = GameManager::MissionAndAchievement().missionAndAchievementList;
    // The iterator points into the live records, so the state change below reaches the saved data.
    // The 1 or 2 a row passes must equal the enumTaskType value that split() sorted its record by,
    // or nothing is found.
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& m) {
        return m.ID == id && m.Type == type && m.State == kCanReceive;
    });
    const missionAndAchievementData* row = Row(id);
    // A record without a table row has no known price; it stays waiting and nothing is paid.
    if (it == list.end() || !row) {
        engine::Log::warningf("tasks: no reward of task {} is waiting; nothing paid", id);
        return false;
    }
    // Marked before the payment, so a call arriving while the currency is being added finds
    // nothing waiting.
    it->State = kTaken;
    // Achievements pay diamonds whatever their SubType; a daily mission pays them only for
    // ADTarget. A daily DailyMergeTarget row with Gold 500 thus reaches AddGold() as the text
    // "500".
    const bool diamonds =
        type == 2 || row->SubType == static_cast<int32_t>(enumTaskSubType::ADTarget);
    if (diamonds) {
        Global::AddDiamond(row->Diamond);
        if (m_DiamondEffectsObj) m_DiamondEffectsObj->BoombToCollectCurrency();
    } else {
        Global::AddGold(std::to_string(row->Gold));
        if (m_GoldEffectsObj) m_GoldEffectsObj->BoombToCollectCurrency();
    }
    // The taken state is stored at once and does not wait for the delayed save.
    JsonHelper::Save(CacheKey::MissionAndAchievement, GameManager::MissionAndAchievement());
    // Both lists are copied anew but only the tab that paid is sorted and redrawn. The other list
    // stays in record order until its own update sorts it.
    split();
    if (type == 1)
        UpdateScrollData();
    else
        UpdateScrollData1();
    if (auto& dots = ServerUiHooks::instance().refreshRedDots) dots();
    saveLater();
    return true;
}

// Bursts still running are stopped before the panel goes back, while their objects are still the
// ones on show.
void UI_TaskPanel::ClickCloseBtn() {
    if (m_GoldEffectsObj) m_GoldEffectsObj->StopAni();
    if (m_DiamondEffectsObj) m_DiamondEffectsObj->StopAni();
    UIManager::Instance().BackToLasePanel();
    if (auto& closer = FeatureHooks::instance().showMenuCloser) closer();
}

// ---- rows -----------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_TaskItem, m_Icon, m_nName, m_Des, m_Slider, m_Text, m_BtnText, m_GetBtn, m_GetObj,
               m_AlreadyReceiveIcon, m_GoldIcon, m_DiamondIcon, m_CostNum);

void UI_TaskItem::awake() {
    // ClickGetBtn() is virtual, so this one listener also serves achievement rows, whose override
    // asks for type 2.
    if (m_GetBtn) m_GetBtn->onClick().addListener([this] { ClickGetBtn(); });
    setText(m_BtnText, uiText(cats::features::kClaim));
}

void UI_TaskItem::Progress(int32_t done, int32_t goal) {
    if (m_Slider) {
        m_Slider->setRange(0, 1);
        // A goal of 0 gives an empty bar instead of a division by zero. Only the bar is clamped:
        // 12 of 10 shows a full bar with the text "12/10".
        m_Slider->setValue(goal > 0 ? std::clamp(static_cast<float>(done) / goal, 0.0f, 1.0f) : 0);
    }
    setText(m_Text, std::to_string(done) + "/" + std::to_string(goal));
}

// Starts from the claimable look and then departs from it, because the view may hand a row that
// showed another record before. A taken record swaps the button for the icon; an unfinished one
// keeps the button but passes false to setGrayButton().
void UI_TaskItem::showState(int32_t state) {
    show(m_GetObj, true);
    show(m_AlreadyReceiveIcon, false);
    cats::panelview::setGrayButton(m_GetBtn, true);
    if (state == kTaken) {
        show(m_GetObj, false);
        show(m_AlreadyReceiveIcon, true);
    } else if (state != kCanReceive) {
        cats::panelview::setGrayButton(m_GetBtn, false);
    }
}

void UI_TaskItem::ShowItem(const Player::missionAndAchievement& _data) {
    // Set before the table lookup, so a press refers to the present record even when the row is
    // missing and the old texts stay; takeReward() then finds no table row either and pays
    // nothing.
    m_Id = _data.ID;
    const missionAndAchievementData* row = Row(_data.ID);
    if (!row) return;
    cats::panelview::setSprite(m_Icon, row->Icon);
    setText(m_nName, uiText(row->Name));
    setText(m_Des, uiText(row->Description));
    // Both icons are switched on first, since a reused row may have one hidden; each known kind
    // then hides the icon of the currency it does not pay.
    show(m_GoldIcon, true);
    show(m_DiamondIcon, true);
    // SubType tells which field of Condition holds the goal, and this test must agree with the
    // currency choice in takeReward(), or the row would promise something other than what is paid.
    if (row->SubType == static_cast<int32_t>(enumTaskSubType::ADTarget)) {
        Progress(_data.AccomplishNumber, row->Condition.ADTarget);
        m_Currencytype = 1;
        m_CurrencyNum = row->Diamond;
        setText(m_CostNum, std::to_string(row->Diamond));
        show(m_GoldIcon, false);
    } else if (row->SubType == static_cast<int32_t>(enumTaskSubType::DailyMergeTarget)) {
        Progress(_data.AccomplishNumber, row->Condition.DailyMergeTarget);
        m_Currencytype = 0;
        m_CurrencyNum = row->Gold;
        setText(m_CostNum, Global::SetCurrencyShow(std::to_string(row->Gold)));
        show(m_DiamondIcon, false);
    } else {
        // A goal this row kind does not know: no progress to show.
        if (m_Slider) m_Slider->setValue(0);
        setText(m_Text, "");
        setText(m_CostNum, "");
    }
    showState(_data.State);
}

void UI_TaskItem::ClickGetBtn() {
    // The type 1 restricts the search to daily records. Without a live panel the press does
    // nothing.
    if (UI_TaskPanel::mInstance) UI_TaskPanel::mInstance->takeReward(m_Id, 1);
}

void UI_AchievementItem::ShowItem(const Player::missionAndAchievement& _data) {
    m_Id = _data.ID;
    const missionAndAchievementData* row = Row(_data.ID);
    if (!row) return;
    cats::panelview::setSprite(m_Icon, row->Icon);
    setText(m_nName, uiText(row->Name));
    // The description's placeholders take the count first and the level second. With Count 20, Lv
    // 5 and 7 done, the arguments are "20" and "5" and the progress reads "7/20".
    setText(m_Des, cats::panelview::format(uiText(row->Description),
                                           {std::to_string(row->Condition.TotalMerge.Count),
                                            std::to_string(row->Condition.TotalMerge.Lv)}));
    Progress(_data.AccomplishNumber, row->Condition.TotalMerge.Count);
    m_Currencytype = 1;
    m_CurrencyNum = row->Diamond;
    setText(m_CostNum, std::to_string(row->Diamond));
    showState(_data.State);
}

void UI_AchievementItem::ClickGetBtn() {
    if (UI_TaskPanel::mInstance) UI_TaskPanel::mInstance->takeReward(m_Id, 2);
}
