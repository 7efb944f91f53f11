/*
 * Keeps two texts in step with the player's gold and diamonds: attach subscribes redraw to the
 * change signal and draws once straight away, and detach ends the subscription.
 */
#include "src/ui/CurrencyCounters.h"

#include <string>

#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/ui/PanelView.h"

void CurrencyCounters::attach(engine::ui::Text* gold, engine::ui::Text* diamonds) {
    // Must come before listener_ is overwritten, or the earlier subscription's id would be lost.
    detach();
    gold_ = gold;
    diamonds_ = diamonds;
    listener_ = GameHooks::instance().countersChanged.addListener([this] { redraw(); });
    redraw();
}

void CurrencyCounters::detach() {
    if (listener_ != 0) GameHooks::instance().countersChanged.removeListener(listener_);
    listener_ = 0;
    gold_ = nullptr;
    diamonds_ = nullptr;
}

void CurrencyCounters::redraw() const {
    const auto& pd = GameManager::PlayerData();
    cats::panelview::setText(gold_, Global::SetCurrencyShow(pd.CurGold()));
    cats::panelview::setText(diamonds_, std::to_string(pd.CurDiamond));
}
