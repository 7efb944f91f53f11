/*
 * Shows the table's time offers in a fixed set of views and sells them for diamonds. On opening,
 * the panel pairs rows with views by position, and each view works out its gold from the current
 * income and keeps it as text. A purchase pays that stored text, so the player gets the amount on
 * display even if the income has changed since.
 */
#include "src/features/UI_TimepropsPanel.h"

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "src/base/BigGold.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/features/FeatureCommon.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/ui/PanelView.h"
#include "src/ui/TopTips.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::setText;

ENGINE_UI_REFS(UI_TimepropsItem, m_name, m_Des, m_Gold, m_Diamond, m_BuyBtn);

void UI_TimepropsItem::awake() {
    if (m_BuyBtn) m_BuyBtn->onClick().addListener([this] { ClickBuyBtn(); });
}

void UI_TimepropsItem::SetItem(const timerData& row) {
    row_ = row;
    setText(m_name, uiText(row.Name));
    setText(m_Des, uiText(row.Description));
    // Time is in minutes and the income is per second. With timerGain 1, Time 30 and an income of
    // 100, the factor is 1800 and the offer is worth 180000 gold.
    const double factor = GameConfigData::timerGain * (row.Time * 60.0);
    Gold = Global::Calculationresults(BigGold::parse(GameManager::PlayerData().FinalProfitOneSec()),
                                      factor)
               .toString();
    setText(m_Gold, Global::SetCurrencyShow(Gold));
    setText(m_Diamond, std::to_string(row.PriceDiamond));
}

bool UI_TimepropsItem::ClickBuyBtn() {
    // Having exactly the price is enough. The check comes before either balance is touched, so a
    // refusal needs nothing undone.
    if (GameManager::PlayerData().CurDiamond < row_.PriceDiamond) {
        TopTips::ShowTopTips(cats::features::kNotEnoughDiamonds);
        return false;
    }
    Global::ReduceDiamond(row_.PriceDiamond);
    TopTips::ShowTopTips(cats::features::kTimeSkipped);
    Global::AddGold(Gold);
    return true;
}

ENGINE_UI_REFS(UI_TimepropsPanel, m_Timepropsitems, m_CloseBtn);

void UI_TimepropsPanel::awake() {
    BasePanel::awake();
    if (m_CloseBtn) m_CloseBtn->onClick().addListener([this] { ClickCloseBtn(); });
}

void UI_TimepropsPanel::OnEnter() {
    BasePanel::OnEnter();
    std::vector<timerData> rows;
    if (const auto* t = TableWrapper<timerData>::Instance)
        for (const auto& [id, row] : t->GetDictionary()) rows.push_back(row);
    // A mismatch is only logged. With 4 views and 3 rows the last view is hidden; with 3 views and
    // 4 rows the last offer is not shown.
    if (rows.size() != m_Timepropsitems.size())
        engine::Log::warningf("time props: {} offer views for {} offers", m_Timepropsitems.size(),
                              rows.size());
    for (size_t i = 0; i < m_Timepropsitems.size(); ++i) {
        UI_TimepropsItem* item = m_Timepropsitems[i];
        if (!item) continue;
        cats::panelview::show(&item->gameObject(), i < rows.size());
        if (i < rows.size()) item->SetItem(rows[i]);
    }
}

void UI_TimepropsPanel::ClickCloseBtn() {
    UIManager::Instance().BackToLasePanel();
    GameConfigData::stopAuto = false;
}
