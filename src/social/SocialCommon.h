// What the mail, notice, settings and rename panels share: their registration for the
// templates, the rename rule, the dates they write and the texts they show besides their
// template captions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Registers UI_MailPanel, UI_MailItem, UI_NoticePanel, UI_NoticeItem, UI_SettingPanel and
// UI_ChangeNamePanel, UI_MapRankPanel and UI_MapRankItem. Safe to call more than once.
void registerSocialComponents();

// What the panels ask of the main screen; set by it, empty while it is missing.
struct SocialHooks {
    std::function<void()> noticesSeen;  // hides the notice red point
    std::function<void()> redrawTexts;  // name, gold texts (a rename, a new notation)
    static SocialHooks& instance();
};

namespace cats::social {

inline constexpr int32_t kNameChanged = 40069;
inline constexpr int32_t kNameFiltered = 40070;
inline constexpr int32_t kNameTooLong = 40071;
inline constexpr int32_t kNameEmpty = 40072;
inline constexpr int32_t kNameUnreadable = 40307;
inline constexpr int32_t kIdCopied = 40301;
inline constexpr int32_t kVersion = 40306;
inline constexpr int32_t kMailSent = 40078;
inline constexpr int32_t kRewardRefused = 40310;
// The rename field's limit, in characters (the server keeps up to 64 bytes: 12 characters of up
// to four bytes each fit).
inline constexpr size_t kNameChars = 12;

// The tip that refuses a new name, or 0 when it may be taken: empty or only white space, not
// UTF-8, longer than kNameChars, or holding a filter word in any letter case (also inside a
// longer word).
int32_t nameRefusal(std::string_view name);

// "2027/1/3" or "2027年1月3日": the date in the player's language (texts 40075-40077).
std::string dateText(int32_t year, int32_t month, int32_t day);

}  // namespace cats::social
