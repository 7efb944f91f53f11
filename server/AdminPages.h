// The console's pages as text: every value from the database or the request goes through
// Esc() on its way into the page, so a player's name is always shown, never run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "server/Metrics.h"
#include "server/Store.h"

namespace catsrv {

inline constexpr std::string_view kCookieName = "catsadmin";
extern const std::string_view kConsoleCss;
extern const std::string_view kConsoleJs;

// HTML text and attribute escaping (&, <, >, ", ').
std::string Esc(std::string_view text);
// The 6 lowercase hex digits the logs show of an account name.
bool ValidShortId(std::string_view id);

struct AccountView {
    AccountRow row;
    std::string record;  // the stored player record (JSON text), "" when none
    std::vector<MailRow> mail;
};

struct MailForm {
    std::string to;  // "all" or a short id
    std::string account, title, text, gold, diamonds;
};
// The mail the form makes (title, text, gold, diamonds), or what is wrong with it.
engine::Result<MailRow> CheckMailForm(const MailForm& f);

std::string LoginPage(std::string_view message);
std::string ErrorPage(std::string_view message);
std::string OverviewPage(const Metrics::Snapshot& now);
std::string AccountPage(std::string_view id, const std::vector<AccountView>& found,
                        std::string_view message);
std::string MailPage(std::string_view to, std::string_view message);
std::string MailSentPage(std::string_view to, size_t accounts);
std::string StatsPage(int hours, int64_t since, int64_t now, int64_t bucket,
                      const std::vector<StatCount>& counts);
std::string LogPage(const std::vector<std::string>& lines);

}  // namespace catsrv
