/*
 * Shows the shared mail list from GameManager, one mail in a detail view, and pays out rewards.
 * Taps go out as game messages through sendWithId or sendGame and change no mail locally; the
 * results come back through the ServerUiHooks callbacks set in awake, which redraw the list or one
 * row, or call Rewards. UpdateScrollData sorts the shared vector in place, so a mail is followed
 * by its id (m_SelectedMailId) and not by pointer or index. Gold may wait for its animation:
 * goldPending_ and m_GoldStr hold it, and creditPendingGold pays it exactly once.
 */
#include "src/social/UI_MailPanel.h"

#include <algorithm>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/time/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ListView.h"
#include "src/base/BigGold.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/features/FeatureCommon.h"
#include "src/servers/ServerUiHooks.h"
#include "src/social/SocialCommon.h"
#include "src/tables/GameConfigData.h"
#include "src/ui/PanelView.h"
#include "src/ui/TopTips.h"
#include "src/ui/UICurrencyCollect.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::setText;
using cats::panelview::show;

namespace {

// These values also drive the sort in UpdateScrollData, where the lower state comes first.
constexpr int32_t kUnRead = 0, kUnReceive = 1;

// Hands out the live vector, not a copy. Sorting it moves mails between slots, so references and
// indices into it are good only until the next UpdateScrollData.
std::vector<Player::mailInfo>& Mails() {
    return GameManager::MailList().m_MailList;
}

// Linear search by id, null when the mail is gone. Use the pointer at once: after a sort the same
// slot may hold another mail.
const Player::mailInfo* FindMail(int64_t id) {
    for (const auto& m : Mails())
        if (m.m_MailId == id) return &m;
    return nullptr;
}

// "Sent 2027/1/3": the server's creation time is Unix seconds, written as the player's date.
std::string SentText(int64_t createTime) {
    if (createTime <= 0) return "";
    const engine::LocalDateTime d = engine::clock().toLocal(createTime);
    return uiText(cats::social::kMailSent) + " " + cats::social::dateText(d.year, d.month, d.day);
}

}  // namespace

// ---- one row ------------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_MailItem, m_name, m_Time, m_Unread, m_Read, m_SelectedBtn);

void UI_MailItem::awake() {
    if (m_SelectedBtn) m_SelectedBtn->onClick().addListener([this] { SelectedItem(); });
}

// Keeps its own copy of the mail for the later tap, since the shared list may be sorted or changed
// between drawing and tapping. The copy can therefore be out of date, which is why ClickItem looks
// the mail up again.
void UI_MailItem::ShowItem(const Player::mailInfo& mail) {
    m_itemInfo = mail;
    setText(m_name, mail.m_MailTitle);
    setText(m_Time, SentText(mail.m_CreateTime));
    show(m_Unread, mail.m_State == kUnRead);
    show(m_Read, mail.m_State != kUnRead);
    if (m_SelectedBtn)
        cats::panelview::setSprite(m_SelectedBtn->gameObject().getComponent<engine::ui::Image>(),
                                   mail.m_State == static_cast<int32_t>(Player::MailState::Receive)
                                       ? "ui/social/row_done.svg"
                                       : "ui/features/row_bg.svg");
}

void UI_MailItem::SelectedItem() {
    // The callback is empty until the list's renderer has filled this row, and calling an empty
    // std::function throws.
    if (OnSelectedItem) OnSelectedItem(m_itemInfo);
}

// ---- the panel ----------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_MailPanel, m_Title, m_MailItemTitle, m_MailContent, m_GoldNum, m_DiamondNum,
               m_RewardsGold, m_RewardsDiamonds, m_DelBtnText, m_RecBtnText, m_OnekeyDelBtnText,
               m_OnekeyRecBtnText, m_OneDelBtnText, m_EmptyText, m_Delbtn, m_RecBtn, m_OnekeyDelBtn,
               m_OnekeyRecBtn, m_CloseBtn, m_MailConCloseBtn, m_OneDelBtn, m_List, m_MailContentObj,
               m_UnReceiveBtnObj, m_EmptyObj, m_GoldEffectsObj, m_DiamondEffectsObj);

void UI_MailPanel::awake() {
    BasePanel::awake();
    auto on = [this](engine::ui::Button* b, void (UI_MailPanel::*fn)()) {
        if (b) b->onClick().addListener([this, fn] { (this->*fn)(); });
    };
    // Both delete buttons run the same handler: one is for mails with a reward still to take, the
    // other for the rest, as ShowMailContent decides.
    on(m_Delbtn, &UI_MailPanel::ClickDelBtn);
    on(m_OneDelBtn, &UI_MailPanel::ClickDelBtn);
    on(m_RecBtn, &UI_MailPanel::ClickRecBtn);
    on(m_OnekeyDelBtn, &UI_MailPanel::ClickOnekeyDelBtn);
    on(m_OnekeyRecBtn, &UI_MailPanel::ClickOnekeyRecBtn);
    on(m_CloseBtn, &UI_MailPanel::ClickCloseBtn);
    on(m_MailConCloseBtn, &UI_MailPanel::ClickCloseConBtn);
    // The first entry must spell out std::pair, because the element type of the braced list is
    // deduced from it and the inner braces alone give none.
    for (auto [t, id] : {std::pair{m_Title, 40081},
                         {m_DelBtnText, 40082},
                         {m_OneDelBtnText, 40082},
                         {m_RecBtnText, 40033},
                         {m_OnekeyDelBtnText, 40083},
                         {m_OnekeyRecBtnText, 40084},
                         {m_EmptyText, 40112}})
        setText(t, uiText(id));
    counters_.attach(m_GoldNum, m_DiamondNum);
    // The hooks are shared by the whole program, so only the live instance sets them, and only
    // that one clears them in onDestroy. The callbacks go through mInstance and do nothing when it
    // is null.
    if (isLive()) {
        auto& hooks = ServerUiHooks::instance();
        hooks.redrawMailPanel = [] {
            if (mInstance) mInstance->ShowUI();
        };
        hooks.redrawMailRow = [](size_t row) {
            // The row number comes from outside and is checked against the current list. With 3
            // mails, row 3 is dropped rather than read past the end.
            if (!mInstance || row >= Mails().size()) return;
            mInstance->RefreshOneMail(static_cast<int>(row), Mails()[row].m_MailId);
        };
        hooks.mailReward = [](int32_t kind, const std::string& gold, int32_t diamond) {
            if (mInstance) mInstance->Rewards(kind, gold, diamond);
        };
    }
}

void UI_MailPanel::onDestroy() {
    // Does nothing if OnExit has already paid, since the flag is down by then; it covers a panel
    // destroyed with gold still waiting.
    creditPendingGold();
    counters_.detach();
    if (isLive()) {
        auto& hooks = ServerUiHooks::instance();
        hooks.redrawMailPanel = nullptr;
        hooks.redrawMailRow = nullptr;
        hooks.mailReward = nullptr;
    }
    BasePanel::onDestroy();
}

void UI_MailPanel::OnEnter() {
    BasePanel::OnEnter();
    show(m_MailContentObj, false);
    UpdateScrollData();
    RefreshCurrency();
    // Opening the mailbox turns the red dot off. The hook may be unset, hence the test before the
    // call.
    if (auto& dot = ServerUiHooks::instance().mailRedDot) dot(false);
}

void UI_MailPanel::OnExit() {
    // A gold grant still waiting for its burst is credited now, not lost with the panel.
    creditPendingGold();
    BasePanel::OnExit();
}

int UI_MailPanel::ItemCount() const {
    return static_cast<int>(Mails().size());
}

bool UI_MailPanel::detailShown() const {
    return m_MailContentObj && m_MailContentObj->activeSelf();
}

void UI_MailPanel::ShowUI() {
    UpdateScrollData();
}

// Sorts, sets the item count and redraws, in that order, so that the rows show the new order. It
// also runs for the redrawMailPanel hook while the detail view is open, and closes that view if
// its mail is gone.
void UI_MailPanel::UpdateScrollData() {
    auto& mails = Mails();
    // Lower state first, then lower id. Mails (state 1, id 5), (0, 9), (0, 7) end up as 7, 9, 5.
    std::stable_sort(mails.begin(), mails.end(), [](const auto& a, const auto& b) {
        return a.m_State != b.m_State ? a.m_State < b.m_State : a.m_MailId < b.m_MailId;
    });
    if (m_List) {
        // The renderer is set once. It fetches Mails() anew for each row instead of capturing the
        // list, so later calls need only a new count and a refresh.
        if (!mListViewInited) {
            mListViewInited = true;
            m_List->setItemRenderer([this](engine::GameObject& item, int index) {
                const auto& list = Mails();
                if (index < 0 || index >= static_cast<int>(list.size())) return;
                const Player::mailInfo& mail = list[static_cast<size_t>(index)];
                item.setName(std::to_string(mail.m_MailId));
                if (auto* row = item.getComponent<UI_MailItem>()) {
                    row->OnSelectedItem = [this](const Player::mailInfo& m) { ClickItem(m); };
                    row->ShowItem(mail);
                }
            });
        }
        m_List->setItemCount(ItemCount());
        m_List->refresh();
    }
    show(m_EmptyObj, mails.empty());
    // The mail of the detail view went away (deleted, or a new list without it).
    if (detailShown() && !FindMail(m_SelectedMailId)) show(m_MailContentObj, false);
}

// Takes just the id from the row's copy and works on the live mail; a mail deleted meanwhile is
// ignored. m_SelectedMailId must be set before sendWithId, which puts it in the message. MAILREAD
// is sent only for an unread mail, and the state here stays as it is until the server answers.
void UI_MailPanel::ClickItem(const Player::mailInfo& mail) {
    const Player::mailInfo* live = FindMail(mail.m_MailId);
    if (!live) return;
    m_SelectedMailId = live->m_MailId;
    show(m_MailContentObj, true);
    ShowMailContent(*live);
    if (live->m_State == kUnRead) sendWithId(static_cast<int32_t>(GAME_MSG_ID::MAILREAD));
}

void UI_MailPanel::ShowMailContent(const Player::mailInfo& mail) {
    setText(m_MailItemTitle, mail.m_MailTitle);
    setText(m_MailContent, mail.m_MailContent);
    // Finds the parent of a number text, so that hiding it takes the whole reward block away and
    // not just the figure. A missing text or parent gives null.
    auto block = [](engine::ui::Text* t) -> engine::GameObject* {
        engine::Transform* parent = t ? t->gameObject().transform().parent() : nullptr;
        return parent ? &parent->gameObject() : nullptr;
    };
    // An empty or non-decimal gold text counts as no gold, so SetCurrencyShow gets only decimal
    // text.
    const bool gold = !mail.m_Gold.empty() && BigGold::isDecimal(mail.m_Gold);
    show(block(m_RewardsGold), gold);
    setText(m_RewardsGold, gold ? Global::SetCurrencyShow(mail.m_Gold) : "");
    show(block(m_RewardsDiamonds), mail.m_Diamond > 0);
    setText(m_RewardsDiamonds, mail.m_Diamond > 0 ? std::to_string(mail.m_Diamond) : "");
    // States 0 and 1 show the object with the receive button; any other state shows the single
    // delete button instead.
    const bool waiting = mail.m_State == kUnRead || mail.m_State == kUnReceive;
    show(m_UnReceiveBtnObj, waiting);
    show(m_OneDelBtn ? &m_OneDelBtn->gameObject() : nullptr, !waiting);
}

// Redraws without sorting, so a mail whose state has changed keeps its place until
// UpdateScrollData next runs. The detail view is filled again only if it shows this very mail.
void UI_MailPanel::RefreshOneMail(int index, int64_t mailid) {
    if (m_List && m_List->itemAt(index)) m_List->refresh();
    if (detailShown() && m_SelectedMailId == mailid)
        if (const Player::mailInfo* mail = FindMail(mailid)) ShowMailContent(*mail);
}

void UI_MailPanel::sendWithId(int32_t id) {
    JsonPtr body = JsonData::Create();
    body->Set("mailId", m_SelectedMailId);
    cats::features::sendGame(static_cast<GAME_MSG_ID>(id), std::move(body));
}

void UI_MailPanel::ClickRecBtn() {
    sendWithId(static_cast<int32_t>(GAME_MSG_ID::MAILRECEIVE));
    show(m_MailContentObj, false);
}

void UI_MailPanel::ClickDelBtn() {
    sendWithId(static_cast<int32_t>(GAME_MSG_ID::MAILDEL));
    show(m_MailContentObj, false);
}

void UI_MailPanel::ClickOnekeyRecBtn() {
    cats::features::sendGame(GAME_MSG_ID::MAILALLREC);
}

void UI_MailPanel::ClickOnekeyDelBtn() {
    cats::features::sendGame(GAME_MSG_ID::MAILALLDEL);
}

void UI_MailPanel::ClickCloseConBtn() {
    show(m_MailContentObj, false);
}

void UI_MailPanel::ClickCloseBtn() {
    // Only the effects are stopped here; gold still pending is left to OnExit or onDestroy.
    if (m_GoldEffectsObj) m_GoldEffectsObj->StopAni();
    if (m_DiamondEffectsObj) m_DiamondEffectsObj->StopAni();
    UIManager::Instance().BackToLasePanel();
    GameConfigData::stopAuto = false;
}

// Pays a confirmed reward: diamonds are credited at once, gold through the pending flag. For kind
// 2 gold follows after 1 s and the counters are redrawn 1.5 s after that, 2.5 s in all.
void UI_MailPanel::Rewards(int32_t type, const std::string& gold, int32_t diamond) {
    creditPendingGold();  // an earlier grant is finished before this one starts
    // The server has marked the mail received; a reward the record cannot take is refused here
    // with a tip rather than thrown away in the middle of a grant.
    const bool goldOk = gold.empty() || (BigGold::isDecimal(gold) && gold[0] != '-');
    const int64_t have = GameManager::PlayerData().CurDiamond;
    // Subtracting from the maximum avoids the overflow that have + diamond could cause. With have
    // 5 below the maximum and 10 diamonds, the limit is 10 below it, so the grant is refused.
    const bool diamondsOk = diamond <= 0 || have <= std::numeric_limits<int64_t>::max() - diamond;
    if (!goldOk || !diamondsOk) {
        engine::Log::errorf("mail reward refused: gold \"{}\", {} diamonds", gold, diamond);
        TopTips::ShowTopTips(cats::social::kRewardRefused);
        // Strips the refused part from the kind and keeps the other. Bad gold turns 2 into 1 and 0
        // into 3; bad diamonds turn 2 into 0 and 1 into 3. If both are bad, 2 goes to 1 and then
        // to 3, so nothing is paid.
        if (!goldOk) type = type == 2 ? 1 : type == 0 ? 3 : type;
        if (!diamondsOk) type = type == 2 ? 0 : type == 1 ? 3 : type;
    }
    // Must come after creditPendingGold above, which still reads the earlier amount from this
    // field.
    m_GoldStr = gold;
    switch (type) {
        case 0:
            goldPending_ = true;
            ShowGoldRewards();
            break;
        case 1:
            Global::AddDiamond(diamond);
            if (m_DiamondEffectsObj) m_DiamondEffectsObj->BoombToCollectCurrency();
            invoke([this] { RefreshCurrency(); }, kCounterDelay);
            break;
        case 2:
            Global::AddDiamond(diamond);
            if (m_DiamondEffectsObj) m_DiamondEffectsObj->BoombToCollectCurrency();
            goldPending_ = true;
            invoke([this] { ShowGoldRewards(); }, kGoldDelay);
            break;
        default:
            break;
    }
}

// Runs directly for kind 0 and from the timer for kind 2. If the gold was paid meanwhile, the flag
// is down and the late timer does nothing, so there is no second credit.
void UI_MailPanel::ShowGoldRewards() {
    if (!goldPending_) return;
    creditPendingGold();
    if (m_GoldEffectsObj) m_GoldEffectsObj->BoombToCollectCurrency();
    invoke([this] { RefreshCurrency(); }, kCounterDelay);
}

void UI_MailPanel::creditPendingGold() {
    if (!goldPending_) return;
    // The flag drops before the credit, so a repeated call cannot pay the same gold again.
    goldPending_ = false;
    if (!m_GoldStr.empty()) Global::AddGold(m_GoldStr);
}

void UI_MailPanel::RefreshCurrency() {
    counters_.redraw();
}
