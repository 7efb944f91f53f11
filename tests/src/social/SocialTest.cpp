// Tests src/social (SocialCommon.h, UI_SettingPanel.h, UI_NoticePanel.h, UI_MapRankPanel.h) through
// the real boot, headless on the manual clock: the rename rule on the shipped filter words, the
// sound switch, the number notation that every gold text follows, the notices with their red point,
// and the rank lists as any reply fills them. The mail and the rename typed through the field run
// against a real server in tests/e2e/SocialE2eTest.cpp.
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Backend.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ListView.h"
#include "engine/ui/TextServices.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"
#include "src/base/GameText.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/net/JsonExt.h"
#include "src/player/JsonHelper.h"
#include "src/servers/GameHandlers.h"
#include "src/shop/UI_ShopPanel.h"
#include "src/social/SocialCommon.h"
#include "src/social/UI_ChangeNamePanel.h"
#include "src/social/UI_MailPanel.h"
#include "src/social/UI_MapRankPanel.h"
#include "src/social/UI_NoticePanel.h"
#include "src/social/UI_SettingPanel.h"
#include "src/sound/SoundManager.h"
#include "src/ui/UIManager.h"
#include "tests/support/BootedGameTest.h"

namespace {

class SocialTest : public BootedGameTest {
protected:
    void afterFrame() override { engine::ui::UiSystem::of(engine::Engine::instance()).layout(); }

    UI_Main& boot(const char* gold = "0") {
        Player::PlayerData pd;
        pd.guide = 1;
        pd.CurGoldString = gold;
        JsonHelper::Save(CacheKey::PlayerData, pd);
        startGame();
        EXPECT_NE(UI_Main::mInstance, nullptr);
        return *UI_Main::mInstance;
    }
    template <class Panel>
    Panel* top() {
        frames(2);
        BasePanel* p = UIManager::Instance().current();
        return p ? p->gameObject().getComponent<Panel>() : nullptr;
    }
    UI_SettingPanel* openSettings(UI_Main& main) {
        main.m_SettingBtn->click();
        return top<UI_SettingPanel>();
    }
};

TEST_F(SocialTest, NamesAreRefusedWithTheTipThatSaysWhy) {
    boot();
    struct Case {
        const char* name;
        int32_t tip;
    } cases[] = {
        {"", cats::social::kNameEmpty},
        {"   ", cats::social::kNameEmpty},
        {"\xE3\x80\x80\t", cats::social::kNameEmpty},  // an ideographic space and a tab
        {"admin", cats::social::kNameFiltered},
        {"MyAdminCat", cats::social::kNameFiltered},  // any case, inside a longer name
        {"我是官方猫", cats::social::kNameFiltered},
        {"ab\xC3(", cats::social::kNameUnreadable},        // a cut multi-byte character pasted in
        {"\xED\xA0\x80x", cats::social::kNameUnreadable},  // a surrogate
        {"abcdefghijklm", cats::social::kNameTooLong},     // 13 characters
        {"一二三四五六七八九十一二三", cats::social::kNameTooLong},  // 13 characters, 39 bytes
        {"一二三四五六七八九十一二", 0},                             // 12 characters fit
        {" Tom Cat ", 0},
        {"名字喵", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(cats::social::nameRefusal(c.name), c.tip) << c.name;
}

TEST_F(SocialTest, TheProgramsTypingReachesTheRenameFieldAndTheNameIsKept) {
    UI_Main& main = boot();
    UI_SettingPanel* settings = openSettings(main);
    ASSERT_TRUE(settings);
    settings->m_ModifyBtn->click();
    UI_ChangeNamePanel* rename = top<UI_ChangeNamePanel>();
    ASSERT_TRUE(rename);
    // What the window (or a bot script) delivers, through the program's own input path.
    auto deliver = [&](engine::render::InputEvent::Type type, const char* text, int key = 0) {
        engine::render::InputEvent e;
        e.type = type;
        e.text = text;
        e.key = key;
        e.down = true;
        game_->input(e);
    };
    using T = engine::render::InputEvent::Type;
    deliver(T::TextInput, "   ");
    rename->m_OkBtn->click();
    EXPECT_EQ(UIManager::Instance().current(), rename);  // refused: blank
    deliver(T::Key, "", SDLK_HOME);
    deliver(T::Key, "", SDLK_DELETE);
    deliver(T::Key, "", SDLK_DELETE);
    deliver(T::Key, "", SDLK_DELETE);
    deliver(T::TextEditing, "mao");
    deliver(T::TextInput, "猫");
    deliver(T::TextInput, "咪");
    EXPECT_EQ(rename->m_InputField->text(), "猫咪");
    rename->m_OkBtn->click();
    EXPECT_EQ(GameManager::PlayerData().Name, "猫咪");
    EXPECT_EQ(settings->m_name->text(), "猫咪");
    EXPECT_FALSE(engine::ui::TextServices::textInputActive());  // the keyboard went away
    const auto stored = JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Name, "猫咪");
}

TEST_F(SocialTest, TheSoundSwitchStopsMusicAndEffectsAtOnceAndStaysOffAfterARestart) {
    UI_Main& main = boot();
    SoundManager* sound = SoundManager::Active;
    ASSERT_TRUE(sound);
    ASSERT_TRUE(GameManager::enableMusic() && GameManager::enableSF());
    sound->PlayBGM("music_main", true, 0, 0);
    const int channel = sound->PlaySoundEffect("merge");
    ASSERT_GE(channel, 0);
    ASSERT_TRUE(sound->bgmSource().isPlaying());
    ASSERT_TRUE(sound->sfxChannel(channel).isPlaying());

    UI_SettingPanel* settings = openSettings(main);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->m_ONObj->activeSelf());
    settings->m_SoundBtn->click();
    EXPECT_FALSE(GameManager::enableMusic());
    EXPECT_FALSE(GameManager::enableSF());
    EXPECT_FALSE(sound->bgmSource().isPlaying());
    EXPECT_FALSE(sound->sfxChannel(channel).isPlaying());
    EXPECT_EQ(sound->PlaySoundEffect("merge"), -1);
    EXPECT_TRUE(settings->m_OFFObj->activeSelf());
    EXPECT_FALSE(settings->m_ONObj->activeSelf());

    // A new start reads the switch from the store.
    engine::Prefs::close();
    engine::Prefs::open(dir_ / "prefs.db");
    GameManager::loadSoundFlags();
    EXPECT_FALSE(GameManager::enableMusic());
    EXPECT_FALSE(GameManager::enableSF());
    // The panel shows the face of the music flag each time it opens, and turns both back on.
    settings->OnEnter();
    EXPECT_TRUE(settings->m_OFFObj->activeSelf());
    settings->m_SoundBtn->click();
    EXPECT_TRUE(GameManager::enableMusic() && GameManager::enableSF());
    EXPECT_TRUE(sound->bgmSource().isPlaying());
}

TEST_F(SocialTest, TheNotationChoiceRewritesEveryGoldTextAndIsKept) {
    UI_Main& main = boot("123456789012");
    frames(2);
    EXPECT_EQ(main.m_GoldNum->text(), "123G");
    UI_SettingPanel* settings = openSettings(main);
    ASSERT_TRUE(settings);
    settings->m_ScientificBtn->click();
    EXPECT_EQ(main.m_GoldNum->text(), "1.23e11");
    EXPECT_EQ(engine::Prefs::getInt("numberNotation", 0), 1);
    settings->m_CloseBtn->click();
    frames(30);

    UIManager::Instance().PushPanel(UIPanelType::SHOPPANEL);
    UI_ShopPanel* shop = top<UI_ShopPanel>();
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->m_GoldNum->text(), "1.23e11");

    cats::gold::setNotation(cats::gold::Notation::Units);
    Global::getNotationSetting();  // as a start reads it
    EXPECT_EQ(cats::gold::currentNotation(), cats::gold::Notation::Scientific);
    struct Case {
        const char* gold;
        const char* text;
    } cases[] = {
        {"9999", "9999"}, {"10000", "1.00e4"}, {"12345", "1.23e4"}, {"-123456", "-123456"}};
    for (const Case& c : cases) EXPECT_EQ(Global::SetCurrencyShow(c.gold), c.text) << c.gold;
    cats::gold::setNotation(cats::gold::Notation::Units);
}

TEST_F(SocialTest, NoticesListNewestFirstAndTheRedPointClearsOnceSeen) {
    UI_Main& main = boot();
    ASSERT_TRUE(main.m_NoticeRedPoint);
    EXPECT_TRUE(main.m_NoticeRedPoint->activeSelf());  // notices this player never counted
    main.m_NoticeBtn->click();
    UI_NoticePanel* notices = top<UI_NoticePanel>();
    ASSERT_TRUE(notices);
    EXPECT_FALSE(main.m_NoticeRedPoint->activeSelf());
    ASSERT_GE(notices->ItemCount(), 2);
    const auto& rows = notices->m_announcementConfigData;
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto date = [](const announcementConfigData& r) {
            return r.Year * 10000 + r.Month * 100 + r.Day;
        };
        EXPECT_GE(date(rows[i - 1]), date(rows[i])) << i;
    }
    engine::GameObject* first = notices->m_List->itemAt(0);
    ASSERT_TRUE(first);
    auto* item = first->getComponent<UI_NoticeItem>();
    EXPECT_EQ(item->m_Title->text(), Global::GetNoticString(rows[0].Title));
    EXPECT_EQ(item->m_Time->text(), std::to_string(rows[0].Year) + "/" +
                                        std::to_string(rows[0].Month) + "/" +
                                        std::to_string(rows[0].Day));
    notices->ClickCloseBtn();
    main.CheckNoticeRedPoint();  // the count was kept: nothing new
    EXPECT_FALSE(main.m_NoticeRedPoint->activeSelf());
    GameManager::PlayerData().NoticeCount -= 1;  // as if a notice had been added since
    main.CheckNoticeRedPoint();
    EXPECT_TRUE(main.m_NoticeRedPoint->activeSelf());
}

TEST_F(SocialTest, TheMailPanelSortsTheBoxAndGrantsOnlyWhatTheRecordCanHold) {
    boot("100");
    auto mail = [](int64_t id, int32_t state, const char* gold = "", int32_t diamond = 0) {
        Player::mailInfo m;
        m.m_MailId = id;
        m.m_State = state;
        m.m_Gold = gold;
        m.m_Diamond = diamond;
        m.m_MailTitle = "m" + std::to_string(id);
        return m;
    };
    GameManager::MailList().m_MailList = {mail(5, 2), mail(3, 1), mail(4, 0, "10", 2), mail(1, 2),
                                          mail(2, 0)};
    UIManager::Instance().PushPanel(UIPanelType::MAILPANEL);
    UI_MailPanel* panel = top<UI_MailPanel>();
    ASSERT_TRUE(panel);
    std::vector<int64_t> order;
    for (const auto& m : GameManager::MailList().m_MailList) order.push_back(m.m_MailId);
    EXPECT_EQ(order, (std::vector<int64_t>{2, 4, 3, 1, 5}));  // unread, read, received; by id
    EXPECT_FALSE(panel->m_EmptyObj->activeSelf());

    // Opening a received mail shows only the lone delete button; an unread one the others.
    panel->ClickItem(GameManager::MailList().m_MailList[4]);
    EXPECT_FALSE(panel->m_UnReceiveBtnObj->activeSelf());
    EXPECT_TRUE(panel->m_OneDelBtn->gameObject().activeSelf());
    panel->ClickItem(GameManager::MailList().m_MailList[1]);
    EXPECT_TRUE(panel->m_UnReceiveBtnObj->activeSelf());
    EXPECT_EQ(panel->m_RewardsGold->text(), "10");

    auto reply = [](const char* json) {
        JsonPtr r = JsonExt::Parse(json);
        MailReceive::Execute(r.get());
    };
    auto& pd = GameManager::PlayerData();
    // Both: the diamonds at once, the gold a second later.
    reply(R"({"code":0,"diamond":2,"gold":"10"})");
    EXPECT_EQ(pd.CurDiamond, 2);
    EXPECT_EQ(pd.CurGoldString, "100");
    seconds(1.1);
    EXPECT_EQ(pd.CurGoldString, "110");
    // Gold that is no amount is refused with the tip; the diamonds of the same reply still come.
    reply(R"({"code":0,"diamond":1,"gold":"12x"})");
    seconds(1.1);
    EXPECT_EQ(pd.CurDiamond, 3);
    EXPECT_EQ(pd.CurGoldString, "110");
    // The panel closed before the gold's second: it is credited on the way out, once.
    reply(R"({"code":0,"diamond":1,"gold":"5"})");
    panel->ClickCloseBtn();
    EXPECT_EQ(pd.CurGoldString, "115");
    seconds(2);
    EXPECT_EQ(pd.CurGoldString, "115");
    EXPECT_EQ(pd.CurDiamond, 4);
}

}  // namespace

namespace {

void RankReply(const std::string& json) {
    JsonPtr r = JsonExt::Parse(json);
    MapRankList::Execute(r.get());
}

// Rank, name and result as a row shows them.
std::vector<std::string> RowTexts(const UI_MapRankItem* row) {
    return {row->m_Rank->text(), row->m_name->text(), row->m_Num->text()};
}

std::vector<std::vector<std::string>> ListTexts(engine::ui::ListView* list, int n) {
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < n; ++i) {
        engine::GameObject* item = list->itemAt(i);
        if (!item) break;
        out.push_back(RowTexts(item->getComponent<UI_MapRankItem>()));
    }
    return out;
}

}  // namespace

TEST_F(SocialTest, TheRankPanelShowsEachTabWithTheOwnEntryPinnedAbove) {
    boot();
    RankReply(R"({"code":0,"type":1,"selfinfo":{"rank":0,"name":"Me","num":0,"cgCp":0},)"
              R"("ranklist":[{"rank":1,"name":"Ann","num":9,"cgCp":0},)"
              R"({"rank":1,"name":"Bob","num":9,"cgCp":0},{"rank":3,"name":"小花","num":4}]})");
    UI_MapRankPanel* panel = top<UI_MapRankPanel>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->m_RankType, 1);
    EXPECT_TRUE(panel->m_Item1->activeSelf());
    EXPECT_FALSE(panel->m_Item2->activeSelf());
    EXPECT_FALSE(panel->m_EmptyObj->activeSelf());
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(ListTexts(panel->m_List, 3),
              (Rows{{"1", "Ann", "9"}, {"1", "Bob", "9"}, {"3", "小花", "4"}}));
    EXPECT_EQ(panel->m_List->itemAt(2)->name(), "3");
    // Unranked on the map tab the own result reads 0.
    EXPECT_EQ(RowTexts(panel->m_MySelfRankItem), (std::vector<std::string>{"0", "Me", "0"}));

    // The challenge tab: its blocks come with the reply; results read level-stage.
    panel->m_Tog2->setIsOn(true);
    EXPECT_EQ(panel->m_RankType, 3);
    EXPECT_TRUE(panel->m_Item1->activeSelf());
    RankReply(R"({"code":0,"type":3,"selfinfo":{"rank":0,"name":"Me","num":0,"cgCp":0},)"
              R"("ranklist":[{"rank":1,"name":"Ann","num":4,"cgCp":2}]})");
    frames(1);
    EXPECT_FALSE(panel->m_Item1->activeSelf());
    EXPECT_TRUE(panel->m_Item2->activeSelf());
    EXPECT_TRUE(panel->m_MySelfRankItem1->gameObject().activeSelf());
    EXPECT_EQ(ListTexts(panel->m_List1, 2), (Rows{{"1", "Ann", "4-2"}}));
    EXPECT_EQ(RowTexts(panel->m_MySelfRankItem1),
              (std::vector<std::string>{"0", "Me", cats::text::GetString(40114)}));

    // Closed on the challenge tab, the next opening starts again on the map tab.
    panel->m_CloseBtn->click();
    frames(2);
    RankReply(R"({"selfinfo":{"rank":7,"name":"Me","num":3,"cgCp":0},"ranklist":[]})");
    panel = top<UI_MapRankPanel>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->m_RankType, 1);
    EXPECT_TRUE(panel->m_Tog1->isOn());
    EXPECT_TRUE(panel->m_Item1->activeSelf());
    EXPECT_EQ(RowTexts(panel->m_MySelfRankItem), (std::vector<std::string>{"7", "Me", "3"}));
    EXPECT_TRUE(panel->m_EmptyObj->activeSelf());
}

// Whatever a reply holds, the panel shows what reads as rank records and its note when none do.
TEST_F(SocialTest, ARankReplyThatDoesNotReadShowsTheEmptyNote) {
    boot();
    const char* good = R"({"selfinfo":{"rank":2,"name":"Me","num":5},)"
                       R"("ranklist":[{"rank":1,"name":"Ann","num":9}]})";
    RankReply(good);
    UI_MapRankPanel* panel = top<UI_MapRankPanel>();
    ASSERT_TRUE(panel);
    struct Case {
        const char* reply;
        int entries;
    };
    for (const Case& c : {
             Case{R"({})", 0},
             Case{R"({"code":50001})", 0},
             Case{R"({"ranklist":[],"season":[1,2],"selfinfo":{"rank":1}})", 0},
             Case{R"({"ranklist":"none","selfinfo":5})", 0},
             Case{R"({"ranklist":{"0":{"rank":1,"name":"Ann","num":9}}})", 0},
             Case{R"({"ranklist":[3,"x",null,{"rank":"first","name":"Bad","num":1}]})", 0},
             Case{R"({"ranklist":[{"rank":2,"name":"Cy","num":5,"badge":"gold"},7]})", 1},
         }) {
        RankReply(good);
        ASSERT_FALSE(panel->m_EmptyObj->activeSelf());
        RankReply(c.reply);
        frames(1);
        EXPECT_EQ(panel->ItemCount(), c.entries) << c.reply;
        EXPECT_EQ(panel->m_EmptyObj->activeSelf(), c.entries == 0) << c.reply;
        EXPECT_EQ(UIManager::Instance().current(), panel) << c.reply;
    }
    EXPECT_EQ(RowTexts(panel->m_MySelfRankItem), (std::vector<std::string>{"0", "", "0"}));
}
