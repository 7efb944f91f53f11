/*
 * Runs a carousel of worship rows in which a position is an index into worshipDataList. Opening
 * the panel rebuilds the cards around the worshipped cat. A snap then makes the middle card's cat
 * the target in m_TargetCatid and sets text and button, and a press stores that target in the
 * player data and rebuilds the cards. Cards and button both read worshipCatid from the player
 * data, so it must change before a rebuild.
 */
#include "src/board/UI_WorshipPanel.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "src/base/GameText.h"
#include "src/board/BoardArt.h"
#include "src/board/CatCarousel.h"
#include "src/board/UI_GridPanel.h"
#include "src/board/UI_Main.h"
#include "src/board/UI_WorshipItem.h"
#include "src/core/GameManager.h"
#include "src/player/JsonHelper.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/worshipData.h"

ENGINE_UI_REFS_DERIVED(UI_WorshipPanel, CatCarouselPanel, m_Tips, m_Tips1, m_EffectDes, m_BtnText,
                       m_WorshipBtn, m_WorshipCatObj, m_WorshipCatModel);

void UI_WorshipPanel::awake() {
    BasePanel::awake();
    Wire(kTitle);
    cats::board::carousel::SetText(m_Tips, cats::text::GetString(kTips));
    cats::board::carousel::SetText(m_Tips1, cats::text::GetString(kTips1));
    cats::board::carousel::SetText(m_BtnText, cats::text::GetString(kWorship));
    if (m_WorshipBtn) m_WorshipBtn->onClick().addListener([this] { ClickWorshipBtn(); });
    if (m_WorshipCatObj) m_WorshipCatObj->setActive(false);
    // The list holds pointers into the table's own rows, so those rows must stay in place while
    // the panel uses them. Without the table the list stays empty.
    if (const auto* rows = TableWrapper<worshipData>::Instance)
        for (const auto& [id, row] : rows->GetDictionary()) worshipDataList.push_back(&row);
}

void UI_WorshipPanel::OnEnter() {
    BasePanel::OnEnter();
    showList();
    if (UI_Main::mInstance && UI_Main::mInstance->m_WorshipRedPoint)
        UI_Main::mInstance->m_WorshipRedPoint->setActive(false);
}

void UI_WorshipPanel::showList() {
    const int32_t worshipped = GameManager::PlayerData().worshipCatid;
    // -1 means that no row has the worshipped cat. The loop does not stop at a match, so if two
    // rows share a cat the last one counts, as in ClickWorshipBtn.
    int32_t at = -1;
    for (size_t i = 0; i < worshipDataList.size(); ++i)
        if (worshipDataList[i]->CatID == worshipped) at = static_cast<int32_t>(i);
    // Reset before showCards, so that text and button state set by a card during the rebuild are
    // not wiped.
    setButton(false, kWorshipped);
    cats::board::carousel::SetText(m_EffectDes, "");
    // No cat worshipped yet: the first card is the one on offer.
    showCards(static_cast<int32_t>(worshipDataList.size()), at, worshipped);
}

void UI_WorshipPanel::renderItem(engine::GameObject& go, int32_t position) {
    auto* item = go.getComponent<UI_WorshipItem>();
    if (!item) return;
    go.setName(std::to_string(position));
    // Positions outside the list are allowed: with 5 rows, -1 and 5 both give a card with its
    // content hidden.
    const bool isRow = position >= 0 && position < static_cast<int32_t>(worshipDataList.size());
    const bool shown = isRow && item->Fill(worshipDataList[static_cast<size_t>(position)]->ID);
    item->showContent(shown);
    if (!shown) return;
    // Before a snap the enlarged card is the worshipped cat's; after one it is the card at the
    // snapped position, whichever cat is worshipped.
    const bool target = snapped_ ? position == snapPosition_
                                 : item->m_CatId == GameManager::PlayerData().worshipCatid;
    cats::board::carousel::SetScale(item->m_Obj, target ? cats::board::carousel::kTargetScale
                                                        : cats::board::carousel::kOtherScale);
    if (!snapped_ && target) {
        // The worshipped cat leads until the player moves the carousel.
        cats::board::carousel::SetText(m_EffectDes, item->m_EffectDes);
        setButton(false, kWorshipped);
    }
}

void UI_WorshipPanel::setButton(bool enabled, int32_t caption) {
    cats::board::carousel::setButton(m_WorshipBtn, enabled);
    cats::board::carousel::SetText(m_BtnText, cats::text::GetString(caption));
}

void UI_WorshipPanel::onSnap(int32_t position) {
    if (position < 0 || position >= static_cast<int32_t>(worshipDataList.size())) return;
    markSnap(position);
    // Disabled first, so a row without a cat row leaves the button off and m_TargetCatid at its
    // former value.
    setButton(false, kWorshipped);
    const worshipData& row = *worshipDataList[static_cast<size_t>(position)];
    const catData* cat = cats::board::CatRow(row.CatID);
    if (!cat) return;
    m_TargetCatid = row.CatID;
    if (!cats::board::carousel::Reached(*cat)) {
        cats::board::carousel::SetText(m_EffectDes, cats::board::carousel::kLockedName);
        setButton(false, kWorship);
    } else if (row.CatID == GameManager::PlayerData().worshipCatid) {
        cats::board::carousel::SetText(m_EffectDes, cats::text::GetString(row.Description));
        setButton(false, kWorshipped);
    } else {
        cats::board::carousel::SetText(m_EffectDes, cats::text::GetString(row.Description));
        setButton(true, kWorship);
    }
}

void UI_WorshipPanel::ClickWorshipBtn() {
    // Only a reached cat that is not worshipped yet; a stray press changes nothing.
    const worshipData* row = nullptr;
    for (const worshipData* r : worshipDataList)
        if (r->CatID == m_TargetCatid) row = r;
    const catData* cat = row ? cats::board::CatRow(row->CatID) : nullptr;
    auto& pd = GameManager::PlayerData();
    if (!cat || !cats::board::carousel::Reached(*cat) || pd.worshipCatid == m_TargetCatid) return;
    pd.worshipCatid = m_TargetCatid;
    // Stored now rather than with the next store, so a game closed meanwhile keeps the choice.
    JsonHelper::Save(CacheKey::PlayerData, pd);
    showList();
    if (!m_WorshipCatObj) return;
    m_WorshipCatObj->setActive(true);
    if (m_WorshipCatModel) {
        for (engine::Transform* t : m_WorshipCatModel->transform().children()) {
            // Switched off as well as destroyed, so the old model cannot show beside the new one
            // should its destruction come later.
            t->gameObject().setActive(false);
            engine::destroy(&t->gameObject());
        }
        cats::board::art::LoadModel(m_TargetCatid, &m_WorshipCatModel->transform());
    }
    // The callback hides the cat only if its own number is still the latest. With bow 1 at 0 s and
    // bow 2 at 1.0 s, the callback at 1.6 s finds 1 against 2 and does nothing; the second one
    // hides the cat at 2.6 s.
    const int bow = ++bowId_;
    invoke(
        [this, bow] {
            if (bow == bowId_ && m_WorshipCatObj) m_WorshipCatObj->setActive(false);
        },
        kBowSeconds);
}
