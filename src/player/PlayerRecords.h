// The live set of player records. GameManager owns one and installs it as the current set when it
// wakes; its static accessors, the computed properties and the economy rules all reach the
// records through instance(). Each accessor makes a missing record on first use. Without a
// GameManager (tools, benchmarks) instance() is a process-wide set of its own.
#pragma once

#include <memory>

#include "src/player/PlayerData.h"

namespace Player {

class PlayerRecords {
public:
    static PlayerRecords& instance();
    // nullptr goes back to the process-wide set.
    static void setCurrent(PlayerRecords* records);

    Player::PlayerData& PlayerData();
    Player::PlayerInfoData& PlayerInfoData();
    Player::Shop& Shop();
    Player::MissionAndAchievement& MissionAndAchievement();
    Player::SignInData& LoginSignInData();
    Player::PlayMapInfo& PlayMapInfoData();
    Player::OfflineProfitInfo& OfflineProfitData();
    Player::OfflineProfitData& OfflineProfit();
    Player::mailList& MailList();
    Player::RankinfoList& RankinfoList();

    void setPlayerData(Player::PlayerData v) { set(m_playerdata, std::move(v)); }
    void setPlayerInfoData(Player::PlayerInfoData v) { set(playerinfodata_, std::move(v)); }
    void setShop(Player::Shop v) { set(shop_, std::move(v)); }
    void setMissionAndAchievement(Player::MissionAndAchievement v) { set(task_, std::move(v)); }
    void setLoginSignInData(Player::SignInData v) { set(signin_, std::move(v)); }
    void setPlayMapInfoData(Player::PlayMapInfo v) { set(playmapinfo_, std::move(v)); }
    void setOfflineProfitData(Player::OfflineProfitInfo v) { set(offlineinfo_, std::move(v)); }
    void setOfflineProfit(Player::OfflineProfitData v) { set(offlineprofit_, std::move(v)); }
    void setMailList(Player::mailList v) { set(maillist_, std::move(v)); }
    void setRankinfoList(Player::RankinfoList v) { set(m_rankinfoList, std::move(v)); }

    // Drops the derived record so that it starts empty again (each run and each game start).
    void clearPlayerInfoData() { playerinfodata_.reset(); }

private:
    template <class T>
    static T& get(std::unique_ptr<T>& slot) {
        if (!slot) slot = std::make_unique<T>();
        return *slot;
    }
    template <class T>
    static void set(std::unique_ptr<T>& slot, T v) {
        slot = std::make_unique<T>(std::move(v));
    }

    std::unique_ptr<Player::PlayerData> m_playerdata;
    std::unique_ptr<Player::PlayerInfoData> playerinfodata_;
    std::unique_ptr<Player::Shop> shop_;
    std::unique_ptr<Player::MissionAndAchievement> task_;
    std::unique_ptr<Player::SignInData> signin_;
    std::unique_ptr<Player::PlayMapInfo> playmapinfo_;
    std::unique_ptr<Player::OfflineProfitInfo> offlineinfo_;
    std::unique_ptr<Player::OfflineProfitData> offlineprofit_;
    std::unique_ptr<Player::mailList> maillist_;
    std::unique_ptr<Player::RankinfoList> m_rankinfoList;
};

}  // namespace Player
