/*
 * Decides what the shop sells, how each item is paid for and what a purchase changes. A cat
 * purchase first checks for board space, then lets the player's top level choose between gold,
 * diamonds, a video or a lock, and finally queues a box instead of placing the cat itself. Cards
 * are bought in level order and change income or prices. ShopData should run at start-up, since it
 * sizes the purchase counts and restores the rest period of the video cat. Results live in the
 * shared GameManager records, which are saved after a purchase.
 */
#include "src/shop/ShopRules.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/platform/CSJAdSDK.h"
#include "src/player/JsonHelper.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/freeCatLvUpData.h"
#include "src/tables/functionCardData.h"
#include "src/tables/playerData.h"

// True from just before a video is requested until one of its two callbacks runs; it lives in
// memory only.
bool ShopRules::adPending_ = false;
std::function<bool(int32_t, int32_t)> ShopRules::showFreeUpgrade;

namespace {

// Rounds to the nearest hundredth, so 1/3 becomes 0.33.
double round2(double v) {
    return std::round(v * 100.0) / 100.0;
}

// A generator seeded with the hash of a fresh id per draw, as the purchase asks for.
double freshDraw() {
    std::mt19937_64 gen(std::hash<int64_t>{}(Global::GenerateId()));
    return std::uniform_real_distribution<double>(0.0, 1.0)(gen);
}

// Gives 0 while the table is not loaded, in which case ShopData leaves the purchase counts alone.
size_t catRowCount() {
    const auto* cats = TableWrapper<catData>::Instance;
    return cats ? cats->GetDictionary().size() : 0;
}

bool owns(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// Replaceable, so a fixed number can stand in for chance; if it is emptied, freeUpgradeDraw falls
// back to freshDraw.
std::function<double()> ShopRules::drawSource = freshDraw;

int32_t ShopRules::topLevel() {
    // A new player's record says 0 until the first merge, while the first cat is already level 1.
    return std::max({1, GameConfigData::currentMaxLv, GameManager::PlayerData().CurrentMaxLv});
}

// Null when the table or the row is absent; PayType then treats every cat as locked.
const catData* ShopRules::topRow() {
    const auto* cats = TableWrapper<catData>::Instance;
    return cats ? cats->GetData(topLevel()) : nullptr;
}

void ShopRules::ShopData() {
    auto& pd = GameManager::PlayerData();
    // The list only ever grows here, so counts already stored survive when the table gains rows.
    if (pd.ShopBuyNumList.size() < catRowCount()) pd.ShopBuyNumList.resize(catRowCount(), 0);

    auto& shop = GameManager::Shop();
    // Cleared and rebuilt from the table, so a second call does not add the cards twice.
    shop.m_FunctionCard.clear();
    if (const auto* cards = TableWrapper<functionCardData>::Instance) {
        for (const auto& [id, row] : cards->GetDictionary()) {
            Player::FunctionCard card;
            card.CardTabId = row.ID;
            card.State = cardState(row);
            card.FunctionCarddata = row;
            shop.m_FunctionCard.push_back(card);
        }
    }
    JsonHelper::Save(CacheKey::Shop, shop);

    // The derived record starts empty at every start: the rest comes back from the time the
    // advert cat was taken (else a restart would make it free at once), and a rest that ran out
    // while nobody counted ends now.
    auto& info = GameManager::PlayerInfoData();
    if (!info.IsShowFreeCat && engine::Prefs::hasKey(kAdCatTakenKey)) info.IsShowFreeCat = true;
    if (info.IsShowFreeCat && adCatRestLeft() <= 0) adCatRested();
}

int32_t ShopRules::cardState(const functionCardData& row) {
    const auto& pd = GameManager::PlayerData();
    // Type 1 cards follow the income level, the others the price reduction level. If the next
    // level is 3, a card of level 3 can be bought, levels 1 and 2 count as owned and level 4 is
    // locked.
    const int32_t next = row.Type == 1 ? pd.CurrentincomeLv() : pd.CurrentPriceReductionLv();
    if (row.Lv == next) return static_cast<int32_t>(Player::ShopState::ReadyToBuy);
    if (row.Lv < next) return static_cast<int32_t>(Player::ShopState::AlreadyHave);
    return static_cast<int32_t>(Player::ShopState::Lock);
}

ShopPayType ShopRules::PayType(const catData& row) {
    const catData* top = topRow();
    if (!top) return ShopPayType::UnLock;
    // The limits come from the top level's row, not from the cat being priced. With a gold limit
    // of 5 and a diamond limit of 7, level 8 is locked, level 6 costs diamonds and level 5 costs
    // gold. Locked needs both limits passed, so a diamond limit below the gold limit does not
    // block gold purchases.
    if (row.Lv > top->UnlockGoldPurchaseLv && row.Lv > top->UnlockDiamondPurchaseLv)
        return ShopPayType::UnLock;
    if (row.Lv > top->UnlockGoldPurchaseLv) return ShopPayType::Diamond;
    // Despite its name, IsShowFreeCat is true while the video cat rests, so the free offer needs
    // it false. During the rest the same cat sells for gold.
    if (row.Lv == top->AdCatLv && !GameManager::PlayerInfoData().IsShowFreeCat)
        return ShopPayType::Free;
    return ShopPayType::Gold;
}

std::optional<BigGold> ShopRules::currentPrice(const catData& row) {
    try {
        // A price that cannot be worked out becomes an empty result, which BuyCat refuses, instead
        // of an exception passing through the purchase.
        return Global::getCatPrice(row);
    } catch (const std::exception& e) {
        engine::Log::warningf("shop: cat {} has no price ({})", row.ID, e.what());
        return std::nullopt;
    }
}

bool ShopRules::boardFull() {
    const auto& pd = GameManager::PlayerData();
    const auto* levels = TableWrapper<playerData>::Instance;
    const playerData* level = levels ? levels->GetData(pd.Level()) : nullptr;
    // Without a row for the player's level, the global space count is used. Boxes still queued are
    // not counted, just cats on the board.
    const int32_t room = level ? level->SpaceNum : GameConfigData::currentSpaceNum;
    return static_cast<int32_t>(pd.CatAllDataList.size()) >= room;
}

std::optional<int32_t> ShopRules::freeUpgradeDraw(const catData& row) {
    const int32_t d = topLevel() - row.Lv;
    const auto* table = TableWrapper<freeCatLvUpData>::Instance;
    if (!table) return std::nullopt;
    // The first row whose LevelDifference matches settles the draw; later rows are not tried.
    for (const auto& [id, up] : table->GetDictionary()) {
        if (up.LevelDifference != d) continue;
        if (up.Probability <= 0) return std::nullopt;  // a row that can never win
        const double r = round2(drawSource ? drawSource() : freshDraw());
        // Both sides are rounded to hundredths before comparing. With Probability 3 the limit is
        // 0.33: a draw of 0.334 rounds to 0.33 and wins, while 0.336 becomes 0.34 and loses. A win
        // on a level 4 cat with UpgradeLv 2 returns level 6.
        if (r <= round2(1.0 / up.Probability)) return row.Lv + up.UpgradeLv;
        return std::nullopt;
    }
    return std::nullopt;
}

void ShopRules::queueBox(int32_t catId) {
    // Only appends to the record in memory; saving is left to the caller.
    Player::AirdropCat box;
    box.CatId = catId;
    box.BoxType = 0;  // Shop
    GameManager::PlayerData().AirdropCatIdList.push_back(box);
}

ShopBuyResult ShopRules::BuyCat(const catData& row, std::function<void()> onAdDone) {
    // Tested before the payment type, so a full board blocks every kind of purchase, videos
    // included, before anything is charged.
    if (boardFull()) return ShopBuyResult::BoardFull;
    auto& pd = GameManager::PlayerData();
    ShopBuyResult result = ShopBuyResult::Refused;
    switch (PayType(row)) {
        case ShopPayType::Diamond:
            // A negative price would be a gift of diamonds: refuse it with the rest of bad rows.
            if (row.PriceDiamond < 0) {
                engine::Log::warningf("shop: cat {} has a negative diamond price", row.ID);
                result = ShopBuyResult::Refused;
            } else if (pd.CurDiamond < row.PriceDiamond) {
                result = ShopBuyResult::NoDiamonds;
            } else {
                // Diamond purchases neither raise the purchase count nor draw for a free upgrade;
                // both belong to the gold branch.
                Global::ReduceDiamond(row.PriceDiamond);
                queueBox(row.ID);
                result = ShopBuyResult::Bought;
            }
            break;
        case ShopPayType::Gold: {
            const std::optional<BigGold> price = currentPrice(row);
            if (!price || *price < BigGold(0)) {
                result = ShopBuyResult::Refused;
            } else if (pd.CurGold() < *price) {
                result = ShopBuyResult::NoGold;
            } else {
                Global::ReduceGold(price->toString());
                auto& counts = GameManager::PlayerData().ShopBuyNumList;
                // IDs start at 1 and the list at 0: buying ID 5 needs at least five entries and
                // raises index 4.
                if (counts.size() < static_cast<size_t>(row.ID))
                    counts.resize(static_cast<size_t>(row.ID), 0);
                counts[static_cast<size_t>(row.ID - 1)] += 1;
                const std::optional<int32_t> up = freeUpgradeDraw(row);
                // When the hook returns true it has taken over the delivery, so no box is queued
                // here. With no win, no hook or a false return, the bought cat is queued as usual.
                if (up && showFreeUpgrade && showFreeUpgrade(row.Lv, *up)) {
                    result = ShopBuyResult::UpgradeOffer;
                } else {
                    queueBox(row.ID);
                    result = ShopBuyResult::Bought;
                }
            }
            break;
        }
        case ShopPayType::Free: {
            // One video at a time: a second tap while one plays would be a second reward.
            if (adPending_) return ShopBuyResult::Refused;
            // Set before Show, so that a callback running inside that call can already clear it.
            adPending_ = true;
            // The callbacks may run after BuyCat has returned, so they hold a copy of the row
            // instead of the caller's reference. The completion function is shared because either
            // callback may need it.
            const catData copy = row;
            auto done = std::make_shared<std::function<void()>>(std::move(onAdDone));
            CSJAdSDK::Show(
                AdType::ShopBuyCat,
                [copy, done] {
                    adPending_ = false;
                    if (adCatGranted(copy)) Global::SaveDataAndRefreshUI(true);
                    if (*done) (*done)();
                },
                [done] {
                    adPending_ = false;
                    CSJAdSDK::adFail();
                    if (*done) (*done)();
                });
            result = ShopBuyResult::AdStarted;
            break;
        }
        case ShopPayType::UnLock:
            return ShopBuyResult::Refused;
    }
    // Refusals and shortages set inside the switch also save and redraw. A full board, a locked
    // cat and a video already running return earlier and skip this.
    storeAndRebuild();
    return result;
}

bool ShopRules::adCatGranted(const catData& row) {
    auto& info = GameManager::PlayerInfoData();
    // Guards against a second grant during the rest: no box is queued, and the false result tells
    // the caller not to save.
    if (info.IsShowFreeCat) return false;
    queueBox(row.ID);
    info.IsShowFreeCat = true;
    engine::Prefs::setString(kAdCatTakenKey, std::to_string(Global::Now()));
    JsonHelper::Save(CacheKey::PlayerInfoData, info);
    return true;
}

void ShopRules::adCatRested() {
    auto& info = GameManager::PlayerInfoData();
    info.IsShowFreeCat = false;
    // The key has to go together with the flag, or the next ShopData would find it and start the
    // rest again.
    engine::Prefs::deleteKey(kAdCatTakenKey);
    JsonHelper::Save(CacheKey::PlayerInfoData, info);
}

double ShopRules::adCatRestLeft() {
    if (!GameManager::PlayerInfoData().IsShowFreeCat) return 0;
    const std::string taken = engine::Prefs::getString(kAdCatTakenKey);
    int64_t at = 0;
    try {
        at = taken.empty() ? 0 : std::stoll(taken);
    } catch (const std::exception&) {
        at = 0;  // an unreadable time: the rest is over
    }
    if (at <= 0) return 0;
    const double left = GameConfigData::adCarInterval - static_cast<double>(Global::Now() - at);
    // The upper bound matters when the clock was set back. With an interval of 300, a cat taken
    // 100 ago leaves 200, while a taken time 50 ahead of now would give 350 and is held at 300.
    return std::clamp(left, 0.0, static_cast<double>(GameConfigData::adCarInterval));
}

ShopBuyResult ShopRules::buyCard(int32_t cardId) {
    const auto* cards = TableWrapper<functionCardData>::Instance;
    const functionCardData* row = cards ? cards->GetData(cardId) : nullptr;
    if (!row || row->PriceGold < 0) return ShopBuyResult::Refused;
    // Owned, or not its turn yet: a repeated or early purchase takes nothing.
    if (cardState(*row) != static_cast<int32_t>(Player::ShopState::ReadyToBuy))
        return ShopBuyResult::Refused;
    auto& pd = GameManager::PlayerData();
    if (pd.CurGold() < BigGold(row->PriceGold)) return ShopBuyResult::NoGold;
    Global::ReduceGold(std::to_string(row->PriceGold));

    auto& info = GameManager::PlayerInfoData();
    if (row->Type == 1) {
        if (!owns(pd.ProfitPersentIdList, row->ID)) pd.ProfitPersentIdList.push_back(row->ID);
        // The list derived from the owned ids no longer matches them, so it is dropped.
        info.profitPersentList_.reset();
    } else {
        if (!owns(pd.PriceReductionIdList, row->ID)) pd.PriceReductionIdList.push_back(row->ID);
        info.priceReductionList_.reset();
        // Reductions do not add up: the highest Value among the owned cards counts, so 5 and 10
        // give 10.
        double best = 0;
        for (int32_t id : pd.PriceReductionIdList)
            if (const functionCardData* c = cards->GetData(id))
                best = std::max(best, static_cast<double>(c->Value));
        info.setCurrentPriceReduction(best);
    }
    // Every listed card is judged again, not just the bought one, because a purchase can also
    // change whether another card is ready.
    for (auto& card : GameManager::Shop().m_FunctionCard)
        if (const functionCardData* c = cards->GetData(card.CardTabId)) card.State = cardState(*c);
    storeAndRebuild();
    return ShopBuyResult::Bought;
}

void ShopRules::storeAndRebuild() {
    // Saves the cards' states apart from the general save that follows. The video callback goes
    // without this step, as it changes no card.
    JsonHelper::Save(CacheKey::Shop, GameManager::Shop());
    Global::SaveDataAndRefreshUI(true);
}
