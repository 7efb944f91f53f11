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
    static void SetCurrent(PlayerRecords* records);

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

    void SetPlayerData(Player::PlayerData v) { set(m_playerdata, std::move(v)); }
    void SetPlayerInfoData(Player::PlayerInfoData v) { set(m_playerinfodata, std::move(v)); }
    void SetShop(Player::Shop v) { set(m_shop, std::move(v)); }
    void SetMissionAndAchievement(Player::MissionAndAchievement v) { set(m_task, std::move(v)); }
    void SetLoginSignInData(Player::SignInData v) { set(m_signin, std::move(v)); }
    void SetPlayMapInfoData(Player::PlayMapInfo v) { set(m_playmapinfo, std::move(v)); }
    void SetOfflineProfitData(Player::OfflineProfitInfo v) { set(m_offlineinfo, std::move(v)); }
    void SetOfflineProfit(Player::OfflineProfitData v) { set(m_offlineprofit, std::move(v)); }
    void SetMailList(Player::mailList v) { set(m_maillist, std::move(v)); }
    void SetRankinfoList(Player::RankinfoList v) { set(m_rankinfoList, std::move(v)); }

    // Drops the derived record so that it starts empty again (each run and each game start).
    void ClearPlayerInfoData() { m_playerinfodata.reset(); }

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
    std::unique_ptr<Player::PlayerInfoData> m_playerinfodata;
    std::unique_ptr<Player::Shop> m_shop;
    std::unique_ptr<Player::MissionAndAchievement> m_task;
    std::unique_ptr<Player::SignInData> m_signin;
    std::unique_ptr<Player::PlayMapInfo> m_playmapinfo;
    std::unique_ptr<Player::OfflineProfitInfo> m_offlineinfo;
    std::unique_ptr<Player::OfflineProfitData> m_offlineprofit;
    std::unique_ptr<Player::mailList> m_maillist;
    std::unique_ptr<Player::RankinfoList> m_rankinfoList;
};

}  // namespace Player
