// How the boost and reward panels pay out, so that every reward is granted exactly once.
//
// A diamond purchase takes the price and applies the reward to the records in one change that is
// stored once: a process killed in between keeps either both or neither. A purchase that cannot
// be paid, or whose reward would be refused, changes nothing.
//
// An advert grant holds a ticket: the first success of its show consumes the ticket and grants
// from what the request captured (the drawn row, the amount, the ids), whether the panel is still
// open or not; a second success of the same show finds no ticket and does nothing. The grant
// stores its records before the panel closes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "src/platform/CSJAdSDK.h"

namespace Player {
class PlayerData;
}

namespace Rewards {

// Language text of the refusal for too few diamonds.
inline constexpr int32_t kNotEnoughDiamonds = 40059;

// Takes `price` diamonds and applies `grant` to the records, stored once. `grant` returns false
// to refuse (nothing taken, nothing changed). False when unpaid or refused; the caller shows why.
bool Purchase(int32_t price, const std::function<bool(Player::PlayerData&)>& grant);

// Shows an advert of `type`; `grant` runs at most once, on the first verified view. `failed`
// runs when the view fails (after the failure message).
void Advert(AdType type, std::function<void()> grant, std::function<void()> failed = nullptr);

// Stores the main record, writes the store to disk and refreshes the main screen's counters.
void StoreAndRefresh();
// Writes every stored record to disk in one transaction: a grant and the records it changed
// survive a killed process together, or not at all.
void Commit();

// Offline gold shown but not yet paid, kept on disk so a process killed with the panel open pays
// it (once, plain) at the next start. Paying clears it in the same transaction as the gold.
void OweOfflineGold(const std::string& amount);
void ClearOfflineGold();
// At start: pays gold still owed from a run that ended with the panel open.
void SettleOfflineGold();
inline constexpr const char* kOfflineOwedKey = "OfflineRevenueOwed";

// Adverts whose grant has not come yet (for tests).
size_t PendingTickets();

}  // namespace Rewards
