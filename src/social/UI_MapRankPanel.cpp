/*
 * Draws two rank tabs from one shared RankinfoList. A tab tap records the wanted type in
 * setRankType and sends MAPRNAKLIST; the redrawRankPanel hook later picks SetWinUI or SetWinUI1,
 * which swap the visible parts and refill that tab's list through Fill. The rows read m_RankType
 * to choose their number format, so the type has to be set before anything is drawn.
 */
#include "src/social/UI_MapRankPanel.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Toggle.h"
#include "src/core/GameManager.h"
#include "src/features/FeatureCommon.h"
#include "src/servers/ServerUiHooks.h"
#include "src/tables/GameConfigData.h"
#include "src/ui/PanelView.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::setText;
using cats::panelview::show;

namespace {

constexpr int32_t kTitle = 40085, kMapsTab = 40086, kChallengeTab = 40087, kRankTitle = 40088,
                  kEmpty = 40113, kNotRanked = 40114;

// Both tabs read this one list and one own entry; there is no separate store per tab.
Player::RankinfoList& Ranks() {
    return GameManager::RankinfoList();
}

void showRow(UI_MapRankItem* row, bool on) {
    if (row) show(&row->gameObject(), on);
}

}  // namespace

// ---- one row ------------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_MapRankItem, m_Rank, m_name, m_Num);

// The format follows the panel's m_RankType, or the map format when no panel is live. With m_Num 4
// and m_cgCp 2, the map list shows "4" and the challenge list "4-2". With mySelf set, an m_Num of
// 0 or less replaces the whole text.
void UI_MapRankItem::ShowMapItem(const Player::Rankinfo& info, bool mySelf) {
    const int32_t type = UI_MapRankPanel::mInstance ? UI_MapRankPanel::mInstance->m_RankType : 1;
    setText(m_Rank, std::to_string(info.m_Rank));
    setText(m_name, info.m_Name);
    std::string num = std::to_string(info.m_Num);
    if (type != UI_MapRankPanel::kMapList) num += "-" + std::to_string(info.m_cgCp);
    if (mySelf && info.m_Num <= 0) num = uiText(kNotRanked);
    setText(m_Num, num);
}

// ---- the panel ----------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_MapRankPanel, m_Title, m_TogText1, m_TogText2, m_RankTitle, m_RankTitle1,
               m_EmptyText, m_CloseBtn, m_Item1, m_Item2, m_EmptyObj, m_List, m_List1, m_Tog1,
               m_Tog2, m_MySelfRankItem, m_MySelfRankItem1);

void UI_MapRankPanel::awake() {
    BasePanel::awake();
    // These callbacks capture this directly, so onDestroy has to clear them or they would point at
    // a destroyed panel. Only the live instance sets and clears them.
    if (isLive()) {
        auto& hooks = ServerUiHooks::instance();
        hooks.rankPanelActive = [this] { return gameObject().activeInHierarchy(); };
        hooks.redrawRankPanel = [this](int32_t type) {
            // Type 3 draws the challenge tab; every other value falls to the map tab.
            if (type == kChallengeList)
                SetWinUI1();
            else
                SetWinUI();
        };
    }
    setText(m_Title, uiText(kTitle));
    setText(m_TogText1, uiText(kMapsTab));
    setText(m_TogText2, uiText(kChallengeTab));
    setText(m_RankTitle, uiText(kRankTitle));
    setText(m_RankTitle1, uiText(kRankTitle));
    setText(m_EmptyText, uiText(kEmpty));
    if (m_CloseBtn) m_CloseBtn->onClick().addListener([this] { ClickCloseBtn(); });
    if (m_Tog1)
        m_Tog1->onValueChanged().addListener(
            [this](bool on) { ClickTogEvent(&m_Tog1->gameObject(), on); });
    if (m_Tog2)
        m_Tog2->onValueChanged().addListener(
            [this](bool on) { ClickTogEvent(&m_Tog2->gameObject(), on); });
}

void UI_MapRankPanel::onDestroy() {
    if (isLive()) {
        auto& hooks = ServerUiHooks::instance();
        hooks.rankPanelActive = nullptr;
        hooks.redrawRankPanel = nullptr;
    }
    BasePanel::onDestroy();
}

void UI_MapRankPanel::OnEnter() {
    BasePanel::OnEnter();
    // Set even though the toggle below may do it too: if that toggle fires no change event,
    // SetWinUI would otherwise draw the rows in the format of the tab used last.
    setRankType(kMapList);
    // Coming back to a panel left on the challenge tab switches back, which asks for list 1.
    if (m_Tog1) m_Tog1->setIsOn(true);
    // Draws whatever the shared list holds now; a reply that arrives later redraws it through the
    // hook.
    SetWinUI();
}

int UI_MapRankPanel::ItemCount() const {
    return static_cast<int>(Ranks().m_RankInfoList.size());
}

// Keeps the panel's field and the copy in the shared hooks equal. Change the type only through
// here, or the two will differ.
void UI_MapRankPanel::setRankType(int32_t type) {
    m_RankType = type;
    ServerUiHooks::instance().rankType = type;
}

// The toggle being switched off reports too, with value false, and is dropped here, so one switch
// sends one request. The type is chosen by object name, so renaming "Tog1" or "Tog2" in the
// template would stop its requests. Nothing is redrawn here.
void UI_MapRankPanel::ClickTogEvent(engine::GameObject* go, bool value) {
    if (!value || !go) return;
    int32_t type = 0;
    if (go->name() == "Tog1")
        type = kMapList;
    else if (go->name() == "Tog2")
        type = kChallengeList;
    else
        return;
    setRankType(type);
    JsonPtr body = JsonData::Create();
    body->Set("type", type);
    cats::features::sendGame(GAME_MSG_ID::MAPRNAKLIST, std::move(body));
}

// The own-entry row and the m_Item object of one tab are shown while those of the other are
// hidden; SetWinUI1 is the mirror image. Change them as a pair, or parts of both tabs can show
// together.
void UI_MapRankPanel::SetWinUI() {
    showRow(m_MySelfRankItem, true);
    show(m_Item1, true);
    showRow(m_MySelfRankItem1, false);
    show(m_Item2, false);
    UpdateScrollData();
}

void UI_MapRankPanel::SetWinUI1() {
    showRow(m_MySelfRankItem, false);
    show(m_Item1, false);
    showRow(m_MySelfRankItem1, true);
    show(m_Item2, true);
    UpdateScrollData1();
}

void UI_MapRankPanel::UpdateScrollData() {
    if (m_MySelfRankItem) m_MySelfRankItem->ShowMapItem(Ranks().m_MySelfInfo, false);
    Fill(m_List, mListViewInited);
}

void UI_MapRankPanel::UpdateScrollData1() {
    if (m_MySelfRankItem1) m_MySelfRankItem1->ShowMapItem(Ranks().m_MySelfInfo, true);
    Fill(m_List1, mListViewInited1);
}

// Shared by both tabs. inited refers to the calling tab's own flag, so each list view gets its
// renderer once. The empty notice is set before the view is tested, so it is right even without a
// list view.
void UI_MapRankPanel::Fill(engine::ui::ListView* view, bool& inited) {
    // Both tabs say when their list is empty: a blank box would read as a broken panel.
    show(m_EmptyObj, ItemCount() == 0);
    if (!view) return;
    if (!inited) {
        inited = true;
        // Captures nothing and reads the shared list at draw time, so the same code serves both
        // views and a new reply needs only a new count and a refresh.
        view->setItemRenderer([](engine::GameObject& item, int index) {
            const auto& list = Ranks().m_RankInfoList;
            // Guards against a row drawn after the list has become shorter.
            if (index < 0 || index >= static_cast<int>(list.size())) return;
            const Player::Rankinfo& entry = list[static_cast<size_t>(index)];
            item.setName(std::to_string(entry.m_Rank));
            if (auto* row = item.getComponent<UI_MapRankItem>()) row->ShowMapItem(entry, false);
        });
    }
    view->setItemCount(ItemCount());
    view->refresh();
}

void UI_MapRankPanel::ClickCloseBtn() {
    UIManager::Instance().BackToLasePanel();
    GameConfigData::stopAuto = false;
}
