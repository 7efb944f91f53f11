/*
 * Draws the sign-in days from the table and the server's state, and carries a take from the button
 * to the credit. A tap, or the video's callback for the doubled take, ends in Send, which records
 * the take in m_Type, greys both buttons and sends the request. The answer comes back through the
 * hooks set in awake, and a credit is made only while m_Type is set. ShowUI fills rows and
 * m_curIndex, which Credit uses to find the amount, so it has to run before a reply is handled.
 */
#include "src/features/UI_SignPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/features/FeatureCommon.h"
#include "src/platform/CSJAdSDK.h"
#include "src/player/JsonHelper.h"
#include "src/servers/ServerUiHooks.h"
#include "src/tables/TableWrapper.h"
#include "src/ui/PanelView.h"
#include "src/ui/UICurrencyCollect.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::setText;
using cats::panelview::show;

namespace {
constexpr int32_t kCanTake = static_cast<int32_t>(Player::LoginSignInState::CanReceive);
constexpr int32_t kTaken = static_cast<int32_t>(Player::LoginSignInState::AlreadyReceive);
}  // namespace

// ---- day slot -------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_SignItem, m_Day, m_RewardDiamond, m_GetObj);

// The state is compared with kTaken only; any other value leaves the taken mark hidden. Day 3 with
// 20 diamonds reads as the day text with 3 filled in, and "x20".
void UI_SignItem::SetItem(int32_t m_itemTabId, int64_t m_showNum, int32_t m_getStat) {
    setText(m_Day, cats::panelview::format(uiText(cats::features::kSignDay),
                                           {std::to_string(m_itemTabId)}));
    setText(m_RewardDiamond, "x" + std::to_string(m_showNum));
    show(m_GetObj, m_getStat == kTaken);
}

// ---- panel ----------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_SignPanel, m_GoldNum, m_DiamondNum, m_CloseBtn, m_SignBtn, m_DoubleRewardBtn,
               m_SignGrid, m_Select, m_SignObj, m_Tips, m_Effects);

void UI_SignPanel::awake() {
    BasePanel::awake();
    // The hooks are shared by the whole game, so only the live instance sets them. They look up
    // mInstance at each call instead of capturing this, and so do nothing once no panel is live.
    if (isLive()) {
        ServerUiHooks::instance().signInReward = [](int32_t type) {
            if (mInstance) mInstance->onSignInReply(type);
        };
        ServerUiHooks::instance().signInRefused = [] {
            if (mInstance) mInstance->onSignInRefused();
        };
    }
    if (m_CloseBtn) m_CloseBtn->onClick().addListener([this] { ClickCloseBtn(); });
    if (m_SignBtn) m_SignBtn->onClick().addListener([this] { clickSignBtn(); });
    if (m_DoubleRewardBtn)
        m_DoubleRewardBtn->onClick().addListener([this] { clickDoubleRewardBtn(); });
    counters_.attach(m_GoldNum, m_DiamondNum);
    ShowUI();
}

void UI_SignPanel::onDestroy() {
    counters_.detach();
    // A duplicate panel that is destroyed must leave the hooks alone, or the live one would no
    // longer hear its replies.
    if (isLive()) {
        ServerUiHooks::instance().signInReward = nullptr;
        ServerUiHooks::instance().signInRefused = nullptr;
    }
    BasePanel::onDestroy();
}

void UI_SignPanel::OnEnter() {
    BasePanel::OnEnter();
    // The server's state may have moved on (a new day) since the last drawing; a take whose
    // reply never came (the connection dropped it) is over.
    m_Type = 0;
    ShowUI();
    cats::panelview::setGrayButton(m_SignBtn, true);
    cats::panelview::setGrayButton(m_DoubleRewardBtn, true);
}

// Ends the take without a credit. The stored day state is untouched, so today can be tried again.
void UI_SignPanel::onSignInRefused() {
    m_Type = 0;
    cats::panelview::setGrayButton(m_SignBtn, true);
    cats::panelview::setGrayButton(m_DoubleRewardBtn, true);
}

void UI_SignPanel::ShowUI() {
    rows.clear();
    if (const auto* table = TableWrapper<dailyCheckInData>::Instance)
        for (const auto& [id, row] : table->GetDictionary()) rows.push_back(row);
    // This is a reference to the game's shared record: filling it from the stored copy below also
    // changes what onSignInReply later marks and saves.
    auto& sign = GameManager::LoginSignInData();
    // Before the server's state of this start arrives, the last one it gave (the stored
    // record); the server still judges the take.
    if (sign.curIndex == 0)
        if (auto stored = JsonHelper::Read<Player::SignInData>(CacheKey::SignInListData))
            sign = *stored;
    m_curIndex = sign.curIndex;
    // Begin with the look of a day that cannot be taken; the loop reverses it only when it meets
    // today's row with the state kCanTake.
    show(m_Select, false);
    show(m_SignObj, false);
    show(m_Tips, true);
    if (rows.size() != m_SignGrid.size())
        engine::Log::warningf("sign-in: {} day slots for {} days", m_SignGrid.size(), rows.size());
    // Slots and rows are paired by position, and the shorter list ends the loop.
    for (size_t p = 0; p < rows.size() && p < m_SignGrid.size(); ++p) {
        const dailyCheckInData& row = rows[p];
        // With m_curIndex 3, days 1 and 2 count as taken, day 3 has the server's own status, and
        // day 4 onwards gets 0.
        int32_t status = row.ID < m_curIndex ? kTaken : row.ID > m_curIndex ? 0 : sign.curStatus;
        UI_SignItem* slot = m_SignGrid[p];
        if (!slot) continue;
        if (row.ID == m_curIndex && status == kCanTake) {
            show(m_SignObj, true);
            show(m_Tips, false);
            if (m_Select) {
                // One marker serves all the slots and is moved under today's, so its position and
                // scale are reset after each move.
                m_Select->transform().setParent(&slot->transform(), false);
                m_Select->transform().setLocalPosition({0, 0, 0});
                m_Select->transform().setLocalScale({1, 1, 1});
                // Under the slot's texts, over its card.
                m_Select->transform().setSiblingIndex(0);
                show(m_Select, true);
            }
        }
        slot->SetItem(row.ID, row.RewardDiamond, status);
    }
}

// m_Type is set before the message goes out, because a reply that finds it 0 is dropped as
// unexpected. If sending fails no reply will come, so the lock and the type are undone here.
void UI_SignPanel::Send(int32_t type) {
    m_Type = type;
    ServerUiHooks::instance().signInType = type;
    cats::panelview::setGrayButton(m_SignBtn, false);
    cats::panelview::setGrayButton(m_DoubleRewardBtn, false);
    if (!cats::features::sendGame(GAME_MSG_ID::SIGNIN)) {
        m_Type = 0;
        cats::panelview::setGrayButton(m_SignBtn, true);
        cats::panelview::setGrayButton(m_DoubleRewardBtn, true);
    }
}

void UI_SignPanel::clickSignBtn() {
    if (m_Type != 0) return;  // a take is already on its way
    Send(1);
}

void UI_SignPanel::clickDoubleRewardBtn() {
    if (m_Type != 0) return;
    // The panel may be gone when the video's callback runs, hence the handle. m_Type is tested
    // again there because the video itself locks nothing: a plain take may have been sent in the
    // meantime.
    engine::Handle<UI_SignPanel> self(this);
    CSJAdSDK::Show(
        AdType::Signin,
        [self] {
            if (self.alive() && self->m_Type == 0) self->Send(2);
        },
        CSJAdSDK::adFail);
}

// The type passed in is ignored; m_Type, noted when the take was sent, decides between one and two
// times the diamonds. It is cleared before crediting, so a second reply ends in the warning.
void UI_SignPanel::onSignInReply(int32_t) {
    if (m_Type == 0) {
        engine::Log::warning("sign-in: a reply no take waits for; nothing credited");
        return;
    }
    const int32_t type = m_Type;
    m_Type = 0;
    if (type == 2)
        GetDoubleDiamond();
    else
        GetDiamond();
    // The server took today: say so, so the take buttons go until its next day.
    auto& sign = GameManager::LoginSignInData();
    // Must come before ShowUI, which reads this record again: with kTaken it hides the take
    // buttons and shows the tips.
    sign.curStatus = kTaken;
    JsonHelper::Save(CacheKey::SignInListData, sign);
    if (auto& dots = ServerUiHooks::instance().refreshRedDots) dots();
    cats::panelview::setGrayButton(m_SignBtn, true);
    cats::panelview::setGrayButton(m_DoubleRewardBtn, true);
    ShowUI();
}

// Finds today's row by its ID, not by its position, and stops at the first match so that it pays
// once. A RewardDiamond of 20 with times 2 credits 40.
void UI_SignPanel::Credit(int32_t times) {
    for (const auto& row : rows) {
        if (row.ID != m_curIndex) continue;
        Global::AddDiamond(row.RewardDiamond * times);
        if (m_Effects) m_Effects->BoombToCollectCurrency();
        return;
    }
    engine::Log::warningf("sign-in: day {} is not in the table; nothing credited", m_curIndex);
}

void UI_SignPanel::GetDiamond() {
    Credit(1);
}

void UI_SignPanel::GetDoubleDiamond() {
    Credit(2);
}

void UI_SignPanel::ClickCloseBtn() {
    if (m_Effects) m_Effects->StopAni();
    UIManager::Instance().BackToLasePanel();
    if (auto& closer = FeatureHooks::instance().showMenuCloser) closer();
}
