// The shop's rules, apart from its views so the tests reach them without a screen: which way a
// cat row is paid, buying a cat by gold, diamonds or a video, the free-upgrade draw after a gold
// purchase, and buying privilege cards in level order.
//
// The records are the truth: a card's state is derived from the owned ids every time, and each
// purchase checks the records before it takes anything, so a repeated tap or a late second reply
// of the same purchase finds nothing left to sell and changes nothing twice.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "src/base/BigGold.h"

struct catData;
struct functionCardData;

enum class ShopPayType : int32_t { Free = 0, Gold = 1, Diamond = 3, UnLock = 4 };

enum class ShopBuyResult : int32_t {
    Bought,        // paid; the box waits in the queue
    UpgradeOffer,  // paid; the free-upgrade offer holds the cat
    AdStarted,     // the video is playing; the cat comes with its reward
    BoardFull,     // 40055, nothing taken
    NoGold,        // 40062
    NoDiamonds,    // 40059
    Refused,       // locked, already owned, not buyable yet, a bad row: nothing taken
};

class ShopRules {
public:
    static constexpr int32_t kTitle = 40015;
    static constexpr int32_t kCatsTab = 40025;
    static constexpr int32_t kPrivilegesTab = 40026;
    static constexpr int32_t kFree = 40038;
    static constexpr int32_t kOff = 40039;
    static constexpr int32_t kLocked = 40040;
    static constexpr int32_t kOwned = 40041;
    static constexpr int32_t kBoardFull = 40055;
    static constexpr int32_t kNoDiamonds = 40059;
    static constexpr int32_t kNoGold = 40062;
    // Where the time the advert cat was taken is kept, so its rest survives a restart.
    static constexpr const char* kAdCatTakenKey = "ShopAdCatTakenAt";

    // Pads the purchase counters, rebuilds the card list from the owned ids and stores "Shop";
    // ends a rest of the advert cat that ran out while the game was closed.
    static void ShopData();
    // The top cat level reached, and its row (null without tables).
    static int32_t topLevel();
    static const catData* topRow();
    static ShopPayType PayType(const catData& row);
    // Gold price with the purchases so far and the owned reduction (a row whose price cannot
    // be computed has none).
    static std::optional<BigGold> currentPrice(const catData& row);
    static bool boardFull();

    // The draw after a gold purchase: the level the cat becomes, or nothing.
    static std::optional<int32_t> freeUpgradeDraw(const catData& row);
    // The draw's random number in [0, 1); tests put a fixed sequence here.
    static std::function<double()> drawSource;
    // Shows the free-upgrade offer for (bought level, offered level); false when it cannot, and
    // the bought box is queued instead. Filled by whoever owns that panel.
    static std::function<bool(int32_t, int32_t)> showFreeUpgrade;

    // Buys the cat of the row the way its pay type says. A video purchase returns AdStarted and
    // grants through AdCatGranted; `onAdDone` runs after the grant (or the failure) for a redraw.
    static ShopBuyResult BuyCat(const catData& row, std::function<void()> onAdDone = {});
    // The advert cat's reward: the box, the rest of adCarInterval seconds. False when the advert
    // cat was already taken (a second reward of one view, or of two overlapping views).
    static bool adCatGranted(const catData& row);
    // The rest ended: the advert cat is free again.
    static void adCatRested();
    // Seconds the advert cat still rests (0 when it is free).
    static double adCatRestLeft();
    static bool adPending() { return adPending_; }

    static ShopBuyResult buyCard(int32_t cardId);
    // State of a card from the owned ids (ShopState values).
    static int32_t cardState(const functionCardData& row);

    // Stores "PlayerData", "PlayerInfoData" and "Shop" and rebuilds the board.
    static void storeAndRebuild();

private:
    static void queueBox(int32_t catId);
    static bool adPending_;
};
