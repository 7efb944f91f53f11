/*
 * Checks the names players type, builds date texts, registers the social panels and rows as
 * components, and holds the callbacks through which panels reach the main screen. A name check
 * returns a text id that doubles as the tip to show, with 0 for an accepted name. The check
 * changes nothing itself; saving is up to the caller.
 */
#include "src/social/SocialCommon.h"

#include <algorithm>
#include <cctype>

#include "engine/json/Utf8.h"
#include "engine/ui/Template.h"
#include "src/social/UI_ChangeNamePanel.h"
#include "src/social/UI_MailPanel.h"
#include "src/social/UI_MapRankPanel.h"
#include "src/social/UI_NoticePanel.h"
#include "src/social/UI_SettingPanel.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/filterWordData.h"
#include "src/ui/UiText.h"

void registerSocialComponents() {
    using engine::ui::ComponentRegistry;
    ComponentRegistry::registerType<UI_MailPanel>("UI_MailPanel");
    ComponentRegistry::registerType<UI_MailItem>("UI_MailItem");
    ComponentRegistry::registerType<UI_NoticePanel>("UI_NoticePanel");
    ComponentRegistry::registerType<UI_NoticeItem>("UI_NoticeItem");
    ComponentRegistry::registerType<UI_SettingPanel>("UI_SettingPanel");
    ComponentRegistry::registerType<UI_ChangeNamePanel>("UI_ChangeNamePanel");
    ComponentRegistry::registerType<UI_MapRankPanel>("UI_MapRankPanel");
    ComponentRegistry::registerType<UI_MapRankItem>("UI_MapRankItem");
}

// One shared object, built on first use. Its functions are empty until someone sets them, and
// calling an empty std::function throws, so test before calling.
SocialHooks& SocialHooks::instance() {
    static SocialHooks hooks;
    return hooks;
}

namespace cats::social {

namespace {

// Letter case folded for the Latin letters; other scripts have no case to fold here.
std::string folded(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
    // multi-byte characters can be where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An empty string counts as blank, since the loop never runs.
bool blank(std::string_view s) {
    // ASCII white space and the ideographic space a Chinese keyboard types.
    size_t i = 0;
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        } else if (s.substr(i, 3) == "\xE3\x80\x80") {
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

// The order decides which tip wins. UTF-8 is checked before the length because characters are
// counted, not bytes: 12 Chinese characters of 3 bytes each pass with 36 bytes, a 13th is refused.
int32_t nameRefusal(std::string_view name) {
    if (blank(name)) return kNameEmpty;
    if (!engine::json::isValidUtf8(name)) return kNameUnreadable;
    if (engine::json::utf8Length(name) > kNameChars) return kNameTooLong;
    const std::string lower = folded(name);
    if (const auto* words = TableWrapper<filterWordData>::Instance) {
        for (const auto& [id, row] : words->GetDictionary()) {
            // An empty word is found at position 0 of every string, so one blank table row would
            // refuse all names.
            if (row.Text.empty()) continue;
            if (lower.find(folded(row.Text)) != std::string::npos) return kNameFiltered;
        }
    }
    return 0;
}

std::string dateText(int32_t year, int32_t month, int32_t day) {
    return std::to_string(year) + uiText(40075) + std::to_string(month) + uiText(40076) +
           std::to_string(day) + uiText(40077);
}

}  // namespace cats::social
