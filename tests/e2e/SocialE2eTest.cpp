// End to end for the side menu's mail and settings, with the program's own start-up
// (cats::GameBoot with the servers on) in the test process and a real catserver process: an
// operator's mail from `catserver mail send` to the player's purse, and a rename typed through
// the text field that reaches the server's rank name and survives a new start.
#include <SDL_keycode.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Backend.h"
#include "engine/time/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TextServices.h"
#include "engine/ui/UiSystem.h"
#include "src/base/GameText.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/scenes/Boot.h"
#include "src/servers/NetGameManager.h"
#include "src/social/UI_ChangeNamePanel.h"
#include "src/social/UI_MailPanel.h"
#include "src/social/UI_SettingPanel.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/TopTips.h"
#include "src/ui/UIManager.h"
#include "tests/e2e/LiveGame.h"

namespace {

namespace fs = std::filesystem;
using engine::render::InputEvent;

// One column of the accounts table (the first account), "" when there is none.
std::string ServerColumn(const e2e::CatServerProcess& server, const char* column) {
    return server.queryOne(std::string("SELECT ") + column + " FROM accounts ORDER BY id");
}

class SocialE2eTest : public e2e::LiveGameTest {
protected:
    SocialE2eTest() : LiveGameTest("cats-social-e2e") {}
    template <class Panel>
    Panel* open() {
        Panel* p = nullptr;
        until([&] {
            BasePanel* top = UIManager::Instance().current();
            p = top ? top->gameObject().getComponent<Panel>() : nullptr;
            return p != nullptr;
        });
        return p;
    }
    // A new start on the same device, as a language change makes one.
    void restartIn(Language lang) {
        GameManager::Manager()->ChangeLanguage(lang);
        ASSERT_TRUE(until([&] { return !game->playing(); }));
        ASSERT_TRUE(until([&] { return game->playing(); }));
        ASSERT_TRUE(until([] {
            NetGameManager* net = NetGameManager::live();
            return net && net->inGame();
        }));
        for (int i = 0; i < 10; ++i) frame();
    }
    static void input(InputEvent::Type type, const std::string& text = "", int key = 0,
                      int mods = 0) {
        InputEvent e;
        e.type = type;
        e.text = text;
        e.key = key;
        e.mods = mods;
        e.down = true;
        engine::ui::UiSystem::instance().handleInput(e);
    }
    // Whether the tip shows within a few frames (tips start on the next frame).
    bool tipShown(int32_t id) {
        return until(
            [id] {
                if (!GlobalUI::Active) return false;
                for (auto* tip : GlobalUI::Active->gameObject().getComponentsInChildren<TopTips>())
                    if (tip->playing() && tip->text() == cats::text::GetString(id)) return true;
                return false;
            },
            30);
    }
};

// Gifts far above what the board earns meanwhile: the purse grew by the gift and at most a few
// seconds of income, so a gift credited twice (or not at all) shows.
constexpr const char* kGift = "1000000000000000";

bool creditedOnce(const BigGold& before, const char* gift) {
    const BigGold grew = GameManager::PlayerData().CurGold() - before - BigGold::parse(gift);
    return grew.sign() >= 0 && grew < BigGold::parse("1000000");
}

TEST_F(SocialE2eTest, AnOperatorsMailIsReceivedOnceDeletedAndReceiveAllCreditsEachOnce) {
    const std::string acc = engine::Prefs::getString("account");
    ASSERT_FALSE(acc.empty());
    ASSERT_EQ(server->mailSend({"--to", acc, "--title", "Gift", "--text", "For you", "--gold",
                                kGift, "--diamonds", "5"}),
              0);
    // Mail sent while the player was away lights the mail point at the next start.
    restartIn(Language::ChineseTraditional);
    UI_Main* main = UI_Main::mInstance;
    ASSERT_TRUE(main && main->m_MailRedPoint);
    EXPECT_TRUE(main->m_MailRedPoint->activeSelf());

    main->m_MailBtn->click();
    UI_MailPanel* mail = open<UI_MailPanel>();
    ASSERT_TRUE(mail);
    EXPECT_FALSE(main->m_MailRedPoint->activeSelf());
    ASSERT_EQ(mail->ItemCount(), 1);
    frame();
    engine::GameObject* row = mail->m_List->itemAt(0);
    ASSERT_TRUE(row);
    row->getComponent<UI_MailItem>()->m_SelectedBtn->click();
    ASSERT_TRUE(mail->detailShown());
    EXPECT_EQ(mail->m_MailItemTitle->text(), "Gift");
    EXPECT_EQ(mail->m_RewardsGold->text(), "1000T");
    EXPECT_EQ(mail->m_RewardsDiamonds->text(), "5");
    // Opening sent MAILREAD; the server's MAILONE marks it read.
    // A new list replaces the record: read it afresh each time.
    auto mails = [] { return GameManager::MailList().m_MailList; };
    ASSERT_TRUE(until([&] { return mails().size() == 1 && mails()[0].m_State == 1; }));

    auto& pd = GameManager::PlayerData();
    const BigGold gold0 = pd.CurGold();
    const int64_t diamonds0 = pd.CurDiamond;
    mail->m_RecBtn->click();
    EXPECT_FALSE(mail->detailShown());  // closes before the reply
    ASSERT_TRUE(until([&] { return pd.CurDiamond == diamonds0 + 5; }));
    for (int i = 0; i < 90; ++i) frame();  // the gold follows the diamonds after a second
    EXPECT_TRUE(creditedOnce(gold0, kGift));
    ASSERT_TRUE(until([&] { return mails()[0].m_State == 2; }));

    // A second receive of the same mail (a stale press) is refused and credits nothing.
    mail->m_SelectedMailId = mails()[0].m_MailId;
    mail->ClickRecBtn();
    ASSERT_TRUE(tipShown(50005));
    for (int i = 0; i < 90; ++i) frame();
    EXPECT_EQ(pd.CurDiamond, diamonds0 + 5);
    EXPECT_TRUE(creditedOnce(gold0, kGift));

    // A received mail offers only the lone delete button; deleting empties the box.
    row = mail->m_List->itemAt(0);
    ASSERT_TRUE(row);
    row->getComponent<UI_MailItem>()->m_SelectedBtn->click();
    EXPECT_FALSE(mail->m_UnReceiveBtnObj->activeSelf());
    EXPECT_TRUE(mail->m_OneDelBtn->gameObject().activeSelf());
    mail->m_OneDelBtn->click();
    ASSERT_TRUE(until([&] { return mails().empty(); }));
    EXPECT_TRUE(mail->m_EmptyObj->activeSelf());

    // Three mails, received all at once: each credited once.
    for (const char* g : {"1000000000000000", "2000000000000000", "3000000000000000"})
        ASSERT_EQ(server->mailSend({"--to", acc, "--title", "More", "--text", "x", "--gold", g,
                                    "--diamonds", "1"}),
                  0);
    mail->m_CloseBtn->click();
    for (int i = 0; i < 30; ++i) frame();
    main->m_MailBtn->click();
    mail = open<UI_MailPanel>();
    ASSERT_TRUE(until([&] { return mails().size() == 3; }));
    const BigGold gold1 = pd.CurGold();
    const int64_t diamonds1 = pd.CurDiamond;
    mail->m_OnekeyRecBtn->click();
    ASSERT_TRUE(until([&] { return pd.CurDiamond == diamonds1 + 3; }));
    for (int i = 0; i < 90; ++i) frame();
    EXPECT_TRUE(creditedOnce(gold1, "6000000000000000"));
    mail->m_OnekeyRecBtn->click();  // nothing left to receive
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_EQ(pd.CurDiamond, diamonds1 + 3);
    EXPECT_TRUE(creditedOnce(gold1, "6000000000000000"));
    mail->m_OnekeyDelBtn->click();
    ASSERT_TRUE(until([&] { return mails().empty(); }));
}

TEST_F(SocialE2eTest, ARenameTypedThroughTheInputMethodReachesTheServerAndSurvivesARestart) {
    UI_Main* main = UI_Main::mInstance;
    ASSERT_TRUE(main);
    main->m_SettingBtn->click();
    UI_SettingPanel* settings = open<UI_SettingPanel>();
    ASSERT_TRUE(settings);
    // The id is the server's number for this player, and the copy button puts it on the
    // clipboard.
    const std::string id = ServerColumn(*server, "id");
    EXPECT_EQ(settings->m_ID->text(), id);
    settings->m_CopyBtn->click();
    EXPECT_EQ(engine::ui::TextServices::clipboardText(), id);

    settings->m_ModifyBtn->click();
    UI_ChangeNamePanel* rename = open<UI_ChangeNamePanel>();
    ASSERT_TRUE(rename);
    ASSERT_TRUE(rename->m_InputField->isFocused());
    input(InputEvent::Type::TextInput, "SuperAdminCat");  // a filter word inside, other case
    rename->m_OkBtn->click();
    EXPECT_TRUE(tipShown(40070));
    EXPECT_EQ(GameManager::PlayerData().Name, "");
    EXPECT_EQ(UIManager::Instance().current(), rename);

    input(InputEvent::Type::Key, "", SDLK_a, KMOD_CTRL);
    input(InputEvent::Type::Key, "", SDLK_BACKSPACE);
    input(InputEvent::Type::TextEditing, "ming");  // the input method composes...
    input(InputEvent::Type::TextEditing, "名字");
    input(InputEvent::Type::TextInput, "名字");  // ...and the player picks the characters
    input(InputEvent::Type::TextEditing, "miao");
    input(InputEvent::Type::TextInput, "喵");
    EXPECT_EQ(rename->m_InputField->text(), "名字喵");
    rename->m_OkBtn->click();
    EXPECT_TRUE(tipShown(40069));
    EXPECT_EQ(GameManager::PlayerData().Name, "名字喵");
    EXPECT_EQ(settings->m_name->text(), "名字喵");  // at once
    EXPECT_EQ(main->m_PlayerName->text(), "名字喵");
    EXPECT_EQ(UIManager::Instance().current(), settings);

    // The next save (every 300 s of play) takes it to the server, which keeps it as the name.
    for (int i = 0; i < 320 && ServerColumn(*server, "name") != "名字喵"; ++i) frame(1010);
    EXPECT_EQ(ServerColumn(*server, "name"), "名字喵");
    EXPECT_NE(ServerColumn(*server, "allinfo").find("名字喵"), std::string::npos);

    // A language change starts again: the name stays, and the interface speaks the language.
    settings->m_LanguageBtns.at(1)->click();  // 简体中文
    ASSERT_TRUE(until([&] { return !game->playing(); }));
    ASSERT_TRUE(until([&] { return game->playing(); }));
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(Global::CurrLanguage, Language::ChineseSimplified);
    EXPECT_EQ(GameManager::PlayerData().Name, "名字喵");
    main = UI_Main::mInstance;
    ASSERT_TRUE(main);
    EXPECT_EQ(main->m_SettingText->text(), "设置");
    EXPECT_EQ(main->m_PlayerName->text(), "名字喵");
    main->m_SettingBtn->click();
    settings = open<UI_SettingPanel>();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->m_Title->text(), "设置");
    EXPECT_EQ(settings->m_name->text(), "名字喵");
}

}  // namespace
