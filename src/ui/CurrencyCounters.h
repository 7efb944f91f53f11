// A panel's gold and diamond counters. They are drawn from the record when attached and again at
// every change of either (GameHooks::countersChanged) until detached, so a panel left open while
// the board earns, or while a reward lands, shows what the player has now.
#pragma once

#include "engine/ui/Forward.h"
#include "engine/ui/Signal.h"

class CurrencyCounters {
public:
    CurrencyCounters() = default;
    CurrencyCounters(const CurrencyCounters&) = delete;
    CurrencyCounters& operator=(const CurrencyCounters&) = delete;
    ~CurrencyCounters() { detach(); }

    // Either text may be null (a template without it). A second attach replaces the first.
    void attach(engine::ui::Text* gold, engine::ui::Text* diamonds);
    // Call before the texts go (the owner's onDestroy).
    void detach();
    void redraw() const;

private:
    engine::ui::Text* gold_ = nullptr;
    engine::ui::Text* diamonds_ = nullptr;
    engine::ui::Signal<>::Id listener_ = 0;
};
