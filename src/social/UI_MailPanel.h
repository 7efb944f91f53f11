// The mailbox: a list of the server's mails (unread first), the detail view of one with its
// reward, and receive / delete of one mail or of all. Every change is asked of the game server;
// the list changes only when its reply or push arrives (src/servers/MailRankHandlers.cpp), and
// the panel grants the rewards the server confirms.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/LiveObject.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/player/PlayerData.h"
#include "src/ui/BasePanel.h"
#include "src/ui/CurrencyCounters.h"

class UICurrencyCollect;

class UI_MailItem : public engine::Behaviour, public engine::ui::IBindable {
public:
    engine::ui::Text *m_name = nullptr, *m_Time = nullptr;
    engine::GameObject *m_Unread = nullptr, *m_Read = nullptr;
    engine::ui::Button* m_SelectedBtn = nullptr;
    std::function<void(const Player::mailInfo&)> OnSelectedItem;
    Player::mailInfo m_itemInfo;

    void describeRefs(engine::ui::RefBinder& b) override;
    void ShowItem(const Player::mailInfo& mail);
    void SelectedItem();

protected:
    void awake() override;
};

class UI_MailPanel : public BasePanel,
                     public engine::ui::IBindable,
                     public engine::LiveBehaviour<UI_MailPanel, engine::LiveWins::First> {
public:
    static inline UI_MailPanel* const& mInstance = live_;

    engine::ui::Text *m_Title = nullptr, *m_MailItemTitle = nullptr, *m_MailContent = nullptr,
                     *m_GoldNum = nullptr, *m_DiamondNum = nullptr, *m_RewardsGold = nullptr,
                     *m_RewardsDiamonds = nullptr, *m_DelBtnText = nullptr, *m_RecBtnText = nullptr,
                     *m_OnekeyDelBtnText = nullptr, *m_OnekeyRecBtnText = nullptr,
                     *m_OneDelBtnText = nullptr, *m_EmptyText = nullptr;
    engine::ui::Button *m_Delbtn = nullptr, *m_RecBtn = nullptr, *m_OnekeyDelBtn = nullptr,
                       *m_OnekeyRecBtn = nullptr, *m_CloseBtn = nullptr,
                       *m_MailConCloseBtn = nullptr, *m_OneDelBtn = nullptr;
    engine::ui::ListView* m_List = nullptr;
    engine::GameObject *m_MailContentObj = nullptr, *m_UnReceiveBtnObj = nullptr,
                       *m_EmptyObj = nullptr;
    UICurrencyCollect *m_GoldEffectsObj = nullptr, *m_DiamondEffectsObj = nullptr;
    int64_t m_SelectedMailId = 0;
    std::string m_GoldStr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;
    void OnExit() override;

    int ItemCount() const;
    void ShowUI();
    void UpdateScrollData();
    void ClickItem(const Player::mailInfo& mail);
    void ShowMailContent(const Player::mailInfo& mail);
    void RefreshOneMail(int index, int64_t mailid);
    void ClickRecBtn();
    void ClickDelBtn();
    void ClickOnekeyRecBtn();
    void ClickOnekeyDelBtn();
    void ClickCloseConBtn();
    void ClickCloseBtn();
    // Kind 0 gold, 1 diamonds, 2 both (diamonds now, gold 1 s later), 3 nothing.
    void Rewards(int32_t m_Currencytype, const std::string& m_Gold, int32_t m_Diamond);
    void ShowGoldRewards();
    void RefreshCurrency();
    bool detailShown() const;

    static constexpr float kGoldDelay = 1.0f;
    static constexpr float kCounterDelay = 1.5f;

protected:
    void awake() override;
    void onDestroy() override;

private:
    void sendWithId(int32_t id);
    void creditPendingGold();

    bool mListViewInited = false;
    bool goldPending_ = false;  // m_GoldStr waits for its delayed grant
    CurrencyCounters counters_;
};
