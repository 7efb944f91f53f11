/*
 * Changes the player's records for a reward, puts them in the store and then writes the store to
 * disk, in that order, so one write carries the whole change. Purchases work on a copy of the main
 * record, adverts on a ticket shared by the two callbacks of a show, and owed offline gold on a
 * key of its own.
 */
#include "src/rewards/RewardGrant.h"

#include <memory>
#include <set>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "src/base/BigGold.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/player/JsonHelper.h"

namespace Rewards {
namespace {

std::set<uint64_t>& tickets() {
    static std::set<uint64_t> open;
    return open;
}
uint64_t nextTicket = 0;

}  // namespace

void Commit() {
    if (!engine::Prefs::save()) engine::Log::error("a reward could not be written to disk");
}

void StoreAndRefresh() {
    JsonHelper::Save(CacheKey::PlayerData, GameManager::PlayerData());
    Commit();
    GameHooks::instance().countersChanged.invoke();
}

void OweOfflineGold(const std::string& amount) {
    engine::Prefs::setString(kOfflineOwedKey, amount);
    Commit();
}

void ClearOfflineGold() {
    engine::Prefs::deleteKey(kOfflineOwedKey);
}

void SettleOfflineGold() {
    if (!engine::Prefs::hasKey(kOfflineOwedKey)) return;
    const std::string owed = engine::Prefs::getString(kOfflineOwedKey);
    auto& pd = GameManager::PlayerData();
    // An amount that is not a decimal or is negative pays nothing, but its key is still removed
    // below.
    if (BigGold::isDecimal(owed) && owed[0] != '-')
        pd.setCurGold(pd.CurGold() + BigGold::parse(owed));
    // The gold and the key's removal both precede the single Commit.
    JsonHelper::Save(CacheKey::PlayerData, pd);
    ClearOfflineGold();
    Commit();
}

bool Purchase(int32_t price, const std::function<bool(Player::PlayerData&)>& grant) {
    auto& pd = GameManager::PlayerData();
    if (price < 0 || pd.CurDiamond < price) return false;
    // The reward is applied to a copy first, so a refusal leaves every record as it was.
    Player::PlayerData changed = pd;
    changed.CurDiamond -= price;
    // The grant sees the price already taken and should change only this copy: a refusal undoes
    // nothing else.
    if (!grant(changed)) return false;
    pd = std::move(changed);
    StoreAndRefresh();
    return true;
}

void Advert(AdType type, std::function<void()> grant, std::function<void()> failed) {
    const uint64_t ticket = ++nextTicket;
    tickets().insert(ticket);
    auto onSuccess = [ticket, grant = std::move(grant)] {
        // The ticket goes before the grant runs, so a repeated callback from inside the grant
        // finds none.
        if (tickets().erase(ticket) == 0) return;
        if (grant) grant();
        Commit();
    };
    auto onFailure = [ticket, failed = std::move(failed)] {
        // A failure after a success (or a second failure) answers nothing new.
        if (tickets().erase(ticket) == 0) return;
        CSJAdSDK::adFail();
        if (failed) failed();
    };
    CSJAdSDK::Show(type, std::move(onSuccess), std::move(onFailure));
}

size_t PendingTickets() {
    return tickets().size();
}

}  // namespace Rewards
