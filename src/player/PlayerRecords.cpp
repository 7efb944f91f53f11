#include "src/player/PlayerRecords.h"

namespace Player {
namespace {

PlayerRecords*& currentSlot() {
    static PlayerRecords* current = nullptr;
    return current;
}

}  // namespace

PlayerRecords& PlayerRecords::instance() {
    static PlayerRecords processWide;
    PlayerRecords* c = currentSlot();
    return c ? *c : processWide;
}

void PlayerRecords::setCurrent(PlayerRecords* records) {
    currentSlot() = records;
}

// Vectors are never null here, so "a missing list" cannot happen; only whole records can be
// missing, and they are made on first use.
Player::PlayerData& PlayerRecords::PlayerData() {
    return get(m_playerdata);
}
Player::PlayerInfoData& PlayerRecords::PlayerInfoData() {
    return get(playerinfodata_);
}
Player::Shop& PlayerRecords::Shop() {
    return get(shop_);
}
Player::MissionAndAchievement& PlayerRecords::MissionAndAchievement() {
    return get(task_);
}
Player::SignInData& PlayerRecords::LoginSignInData() {
    return get(signin_);
}
Player::PlayMapInfo& PlayerRecords::PlayMapInfoData() {
    return get(playmapinfo_);
}
Player::OfflineProfitInfo& PlayerRecords::OfflineProfitData() {
    return get(offlineinfo_);
}
Player::OfflineProfitData& PlayerRecords::OfflineProfit() {
    return get(offlineprofit_);
}
Player::mailList& PlayerRecords::MailList() {
    return get(maillist_);
}
Player::RankinfoList& PlayerRecords::RankinfoList() {
    return get(m_rankinfoList);
}

}  // namespace Player
