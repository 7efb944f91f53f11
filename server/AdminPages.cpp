// Sections: escaping and forms, frame, overview, accounts, mail, statistics and log, style and
// script.

#include "server/AdminPages.h"

#include <algorithm>
#include <ctime>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/json/Utf8.h"
#include "server/Records.h"
#include "server/Wire.h"

namespace catsrv {

// ---- escaping and forms -------------------------------------------------------------------------

std::string Esc(std::string_view text) {
    // One pass over the input, so an ampersand written as part of an entity is never escaped
    // again: a<b&c becomes a&lt;b&amp;c. Both quote characters are replaced too, which lets the
    // result stand inside attribute values as well as in text. Apply it exactly once per value,
    // because a second call would turn &lt; into &amp;lt; and show the entity itself on the page.
    std::string out;
    // A lower bound, since the output has at least as many bytes as the input; entities make the
    // string grow past it.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Accepts exactly six lowercase hex digits, such as 3fa9c2. Upper case is refused, so 3FA9C2
// fails, and the length test rejects the empty string before all_of, which would return true for
// it.
bool ValidShortId(std::string_view id) {
    return id.size() == 6 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Checks the fields in order and returns the first failure, so one message is shown at a time. On
// success the row carries title, text, gold and diamonds; the recipient fields "to" and "account"
// are checked here but not copied, so the caller still takes them from the form.
engine::Result<MailRow> CheckMailForm(const MailForm& f) {
    if (f.to != "all" && !ValidShortId(f.to))
        return engine::Failure{"Send to \"all\" or to the 6-character short id of one account."};
    // An empty reference is allowed, because the form on the mail page has no such field; the one
    // in an account section fills it in.
    if (!f.account.empty() && !std::all_of(f.account.begin(), f.account.end(),
                                           [](char c) { return c >= '0' && c <= '9'; }))
        return engine::Failure{"Bad account reference."};
    if (f.title.empty() || f.text.empty())
        return engine::Failure{"A mail needs a title and a text."};
    // The sizes are in bytes, not characters: a title of 150 two-byte letters has 300 bytes and is
    // refused. The maxlength attributes in the form bind just the browser, so the limits have to
    // be enforced here as well.
    if (f.title.size() > 200 || f.text.size() > 4000 || !engine::json::isValidUtf8(f.title) ||
        !engine::json::isValidUtf8(f.text))
        return engine::Failure{
            "The title (200 bytes) or the text (4000 bytes) is too long, or not UTF-8."};
    if (!f.gold.empty() && !ValidGold(f.gold))
        return engine::Failure{"Gold must be a non-negative whole number."};
    long long d = 0;
    // An empty field means no diamonds and leaves d at 0. It must skip the block, since all_of
    // accepts an empty string and stoll throws on one.
    if (!f.diamonds.empty()) {
        // The order of these tests matters. With at most ten characters, all of them digits, the
        // largest value is 9999999999, which fits a long long, so stoll can neither throw nor
        // accept a sign or trailing text. The last test then narrows the range: 2147483647 passes
        // and 2147483648 is refused, which makes the later cast to int32_t lossless.
        if (f.diamonds.size() > 10 ||
            !std::all_of(f.diamonds.begin(), f.diamonds.end(),
                         [](char c) { return c >= '0' && c <= '9'; }) ||
            (d = std::stoll(f.diamonds)) > INT32_MAX)
            return engine::Failure{"Diamonds must be a whole number from 0 to 2147483647."};
    }
    MailRow m;
    m.title = f.title;
    m.text = f.text;
    // No gold is stored as an empty string whether the field was left blank or held 0; the mail
    // table in AccountSection turns the empty string back into 0.
    m.gold = f.gold == "0" ? "" : f.gold;
    m.diamond = static_cast<int32_t>(d);
    return m;
}

namespace {

// Formats seconds since the epoch in UTC, whatever the time zone of the host. Zero and negative
// values stand for a moment that has not happened.
std::string Time(int64_t t) {
    if (t <= 0) return "never";
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    // The reentrant form fills the local tm, so concurrent calls do not share a buffer.
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &tm);
    return buf;
}

std::string Day(int64_t day) {
    if (day < 0) return "never";
    // Takes a day number counted from the epoch. Day 1 is 86400 seconds, printed as 1970-01-02
    // 00:00 UTC and cut to its first ten characters, the date. Day 0 makes Time return "never",
    // which is shorter than ten characters and passes through substr unchanged.
    std::string t = Time(day * 86400);
    return t.substr(0, 10);
}

// ---- frame --------------------------------------------------------------------------------------

std::string Frame(std::string_view title, std::string_view current, const std::string& body) {
    // The entry whose label equals "current" gets the class "here". The comparison is by content,
    // because "current" is a string_view, so callers must pass the label spelled exactly as in
    // this list or no entry is highlighted.
    std::string nav;
    for (auto [href, name] :
         {std::pair{"/", "Overview"}, std::pair{"/account", "Accounts"}, std::pair{"/mail", "Mail"},
          std::pair{"/stats", "Statistics"}, std::pair{"/log", "Log"}})
        nav += fmt::format("<a href=\"{}\"{}>{}</a>", href,
                           current == name ? " class=\"here\"" : "", name);
    // The title is escaped here, but the body goes in as it is, so callers must escape the values
    // they put into it. Braces within the body do no harm, since fmt does not scan its arguments
    // for placeholders.
    return fmt::format(
        "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>{} · catserver"
        "</title><link rel=\"stylesheet\" href=\"/console.css\"><script src=\"/console.js\" "
        "defer></script></head><body><header><b>catserver</b><nav>{}</nav><form method=\"post\" "
        "action=\"/logout\"><button>Sign out</button></form></header><main><h1>{}</h1>{}</main>"
        "</body></html>",
        Esc(title), nav, Esc(title), body);
}

// What a mail is made of, in both mail forms (the limits are CheckMailForm's).
constexpr std::string_view kMailFields =
    "<label>Title <input name=\"title\" maxlength=\"200\" required></label>"
    "<label>Text <textarea name=\"text\" maxlength=\"4000\" required></textarea></label>"
    "<label>Gold <input name=\"gold\" inputmode=\"numeric\"></label>"
    "<label>Diamonds <input name=\"diamonds\" inputmode=\"numeric\"></label>"
    "<button>Send</button>";

// Takes plain text and escapes it. Empty text yields no paragraph at all, so pages can pass their
// message through without testing it.
std::string Message(std::string_view text) {
    return text.empty() ? "" : "<p class=\"message\">" + Esc(text) + "</p>";
}

}  // namespace

// Builds its own document instead of using Frame, so the page shown before sign-in has no
// navigation, no sign-out button and no script.
std::string LoginPage(std::string_view message) {
    return fmt::format(
        "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Sign in · "
        "catserver</title><link rel=\"stylesheet\" href=\"/console.css\"></head><body "
        "class=\"login\"><main><h1>catserver console</h1>{}<form method=\"post\" "
        "action=\"/login\"><label>Token <input type=\"password\" name=\"token\" id=\"token\" "
        "autocomplete=\"off\" required></label><button id=\"signin\">Sign in</button></form><p "
        "class=\"hint\">The token is in the file <code>admin-token</code> of the data folder; "
        "catserver prints its path at start.</p></main></body></html>",
        Message(message));
}

// Uses neither Frame nor the stylesheet, so the page stands without any further request.
std::string ErrorPage(std::string_view message) {
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>catserver"
           "</title></head><body><p>" +
           Esc(message) + "</p></body></html>";
}

// ---- overview -----------------------------------------------------------------------------------

std::string OverviewPage(const Metrics::Snapshot& m) {
    // Seconds summed over all saves, turned into a mean in milliseconds: 0.5 s over 200 saves
    // gives 2.50 ms. Before the first save the mean is 0 rather than a division by zero.
    const double mean = m.saves ? m.saveSecondsSum / static_cast<double>(m.saves) * 1000 : 0;
    // The f- ids are a contract with kConsoleJs, which overwrites these first values on its ticks.
    // Rename them in both places, and keep the latency format the same there.
    std::string body = fmt::format(
        "<section class=\"figures\">"
        "<div><span id=\"f-open\">{}</span>open connections</div>"
        "<div><span id=\"f-saves\">{}</span>saves since start</div>"
        "<div><span id=\"f-latency\">{:.2f} ms</span>mean save time</div>"
        "<div><span id=\"f-errors\">{}</span>storage errors</div>"
        "<div><span id=\"f-refusals\">{}</span>refusals</div></section>",
        m.openLaunch + m.openGame, m.saves, mean, m.storageErrors, m.refusals);
    // The canvases start empty and the script draws them. It also uses c-open to recognise this
    // page, so without that id neither the charts nor the figures would update.
    body +=
        "<section class=\"charts\">"
        "<figure><canvas id=\"c-open\" width=\"300\" height=\"90\"></canvas><figcaption>"
        "Connections</figcaption></figure>"
        "<figure><canvas id=\"c-saves\" width=\"300\" height=\"90\"></canvas><figcaption>"
        "Saves per second</figcaption></figure>"
        "<figure><canvas id=\"c-latency\" width=\"300\" height=\"90\"></canvas><figcaption>"
        "Mean save time (ms)</figcaption></figure>"
        "<figure><canvas id=\"c-errors\" width=\"300\" height=\"90\"></canvas><figcaption>"
        "Errors and refusals per second</figcaption></figure></section>"
        "<p class=\"hint\">The last five minutes, one point a second. Prometheus reads the same "
        "figures on the statistics port's <code>/metrics</code>.</p>";
    return Frame("Overview", "Overview", body);
}

// ---- accounts -----------------------------------------------------------------------------------

namespace {

std::string AccountSection(const AccountView& v) {
    // The dashes remain for whatever the record does not supply, including when there is no record
    // or it cannot be parsed.
    std::string level = "–", gold = "–", diamond = "–", cats = "–", best = "–";
    if (!v.record.empty()) {
        // With exceptions turned off, malformed text gives a discarded value instead of a throw.
        // That value is not an object, so the section still renders, and the raw record is still
        // shown at its end.
        auto j = nlohmann::json::parse(v.record, nullptr, false);
        if (j.is_object()) {
            auto text = [&](const char* key) {
                // The test has to come first: operator[] on a non-const JSON object would insert a
                // null under a missing key.
                if (!j.contains(key)) return std::string("–");
                // A string is taken without its quotes, while numbers and other types are printed
                // as JSON, so "120" and 120 both show as 120. The callers' results are escaped
                // when the section is formatted.
                return j[key].is_string() ? j[key].get<std::string>() : j[key].dump();
            };
            level = text("Level");
            gold = text("gold");
            diamond = text("diamond");
            best = text("CurrentMaxLv");
            if (j.contains("CatAllDataList") && j["CatAllDataList"].is_array())
                cats = std::to_string(j["CatAllDataList"].size());
        }
    }
    const AccountRow& r = v.row;
    std::string out = fmt::format(
        "<section class=\"account\"><h2>{}… <span class=\"name\">{}</span></h2><dl>"
        "<dt>Level</dt><dd>{}</dd><dt>Gold</dt><dd>{}</dd><dt>Diamonds</dt><dd>{}</dd>"
        "<dt>Cats on the board</dt><dd>{}</dd><dt>Best cat level</dt><dd>{}</dd>"
        "<dt>Last contact</dt><dd>{}</dd><dt>Created</dt><dd>{}</dd>"
        "<dt>Last sign-in day</dt><dd>{} ({} days taken)</dd></dl>",
        Esc(r.tag), r.name.empty() ? "(no name)" : Esc(r.name), Esc(level), Esc(gold), Esc(diamond),
        Esc(cats), Esc(best), Time(r.lastSeen), Time(r.created), Day(r.signInDay), r.signInCount);
    out += "<h3>Mail</h3>";
    if (v.mail.empty()) {
        out += "<p>No mail.</p>";
    } else {
        out +=
            "<table class=\"mail\"><tr><th>Sent</th><th>Title</th><th>Text</th><th>Gold</th>"
            "<th>Diamonds</th><th>State</th></tr>";
        static const char* kStates[] = {"unread", "read", "received"};
        for (const MailRow& m : v.mail)
            out += fmt::format(
                "<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td class=\"state\">"
                "{}</td></tr>",
                Time(m.createTime), Esc(m.title), Esc(m.text), Esc(m.gold.empty() ? "0" : m.gold),
                m.diamond, m.state >= 0 && m.state <= 2 ? kStates[m.state] : "?");
        out += "</table>";
    }
    // One short id may list several accounts on the page, so the form posts the account's own id
    // along with the tag. The tag has to pass ValidShortId for CheckMailForm to accept the mail.
    out += fmt::format(
        "<h3>Send this account a mail</h3><form method=\"post\" action=\"/mail\" class=\"mail\">"
        "<input type=\"hidden\" name=\"to\" value=\"{}\"><input type=\"hidden\" name=\"account\" "
        "value=\"{}\">{}</form>",
        Esc(r.tag), r.id, kMailFields);
    // Printed as stored, without parsing, so a record that is not valid JSON can still be
    // inspected.
    if (!v.record.empty())
        out += "<details><summary>Stored record (read-only)</summary><pre>" + Esc(v.record) +
               "</pre></details>";
    return out + "</section>";
}

}  // namespace

// The looked-up id is put back into the field, escaped for the attribute. With nothing found, the
// page is just the form and the message.
std::string AccountPage(std::string_view id, const std::vector<AccountView>& found,
                        std::string_view message) {
    std::string body = fmt::format(
        "<form method=\"get\" action=\"/account\" class=\"lookup\"><label>Short id "
        "<input name=\"id\" id=\"lookup\" value=\"{}\" maxlength=\"6\" placeholder=\"as in the "
        "log: 3fa9c2\"></label><button>Look up</button></form>{}",
        Esc(id), Message(message));
    for (const AccountView& v : found) body += AccountSection(v);
    return Frame("Accounts", "Accounts", body);
}

// ---- mail ---------------------------------------------------------------------------------------

std::string MailPage(std::string_view to, std::string_view message) {
    return Frame(
        "Mail", "Mail",
        Message(message) +
            fmt::format(
                "<form method=\"post\" action=\"/mail\" class=\"mail\"><label>To <input "
                "name=\"to\" value=\"{}\" required placeholder=\"a short id, or all\"></label>"
                "{}</form><p class=\"hint\">\"all\" sends one mail to every account.</p>",
                Esc(to), kMailFields));
}

// Here "to" is the word all or a short id; it selects the link back, to an empty mail form or to
// that account.
std::string MailSentPage(std::string_view to, size_t accounts) {
    std::string back = to == "all"
                           ? "<a href=\"/mail\">Send another</a>"
                           : "<a href=\"/account?id=" + Esc(to) + "\">Back to " + Esc(to) + "…</a>";
    return Frame("Mail", "Mail",
                 fmt::format("<p class=\"message\" id=\"sent\">Mail sent to {} account{}.</p><p>{}"
                             "</p>",
                             accounts, accounts == 1 ? "" : "s", back));
}

// ---- statistics and log -------------------------------------------------------------------------

std::string StatsPage(int hours, int64_t since, int64_t now, int64_t bucket,
                      const std::vector<StatCount>& counts) {
    std::string body = "<p class=\"ranges\">";
    // Ranges in hours, 168 being 7 times 24. Any other value of "hours" still gives a page, with
    // no link highlighted.
    for (int h : {1, 6, 24, 168})
        body += fmt::format("<a href=\"/stats?hours={}\"{}>{}</a> ", h,
                            h == hours ? " class=\"here\"" : "",
                            h == 168 ? "7 days" : std::to_string(h) + " h");
    body += fmt::format("</p><p class=\"hint\">Statistics events from {} to {}, counted by {}.</p>",
                        Time(since), Time(now), bucket == 300 ? "5 minutes" : "hour");
    // The maps sort events by name and buckets by time, and entries with the same event and bucket
    // are added together. Buckets without a count are absent, which leaves gaps in the chart.
    std::map<std::string, std::map<int64_t, int64_t>> byEvent;
    for (const StatCount& c : counts) byEvent[c.event][c.bucket] += c.count;
    if (byEvent.empty()) body += "<p>No events in this time.</p>";
    // The bucket length must not be zero. The extra slot makes room for the bucket that contains
    // "now": 24 hours in buckets of 3600 s give 86400 / 3600 + 1 = 25 slots.
    const int64_t slots = std::max<int64_t>(1, (now - since) / bucket + 1);
    body += "<table class=\"stats\"><tr><th>Event</th><th>Total</th><th>Over time</th></tr>";
    for (const auto& [event, series] : byEvent) {
        // Starting "top" at 1 keeps the height calculation from dividing by zero when the counts
        // are all zero.
        int64_t total = 0, top = 1;
        for (const auto& [b, n] : series) total += n, top = std::max(top, n);
        std::string bars;
        // The slots share the 300 units of the viewBox: 25 slots are 12 wide, drawn as bars of 11
        // with a gap of 1. Over 7 days, 169 slots are about 1.8 wide, and the minimum of 1.0 below
        // keeps the bars visible.
        const double w = 300.0 / static_cast<double>(slots);
        for (const auto& [b, n] : series) {
            // The integer division comes before the conversion, so bars sit on whole slots: a
            // bucket 7200 s after "since" with 3600 s buckets is in slot 2, at x = 24 when slots
            // are 12 wide.
            const double x = static_cast<double>((b - since) / bucket) * w;
            // Scaled to the tallest bucket of the same event, so heights cannot be compared
            // between rows. With a top of 8, a count of 2 is 10 high; as SVG's y axis points down,
            // it starts at y = 30 to stand on the baseline.
            const double h = 40.0 * static_cast<double>(n) / static_cast<double>(top);
            bars += fmt::format(
                "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\"><title>{}: {}"
                "</title></rect>",
                x, 40 - h, std::max(1.0, w - 1), h, Time(b), n);
        }
        body += fmt::format(
            "<tr><td>{}</td><td>{}</td><td><svg class=\"bars\" viewBox=\"0 0 300 40\" "
            "width=\"300\" height=\"40\">{}</svg></td></tr>",
            Esc(event), total, bars);
    }
    return Frame("Statistics", "Statistics", body + "</table>");
}

// Keeps the order it is given, so the caller must pass the lines oldest first for the hint to
// hold.
std::string LogPage(const std::vector<std::string>& lines) {
    std::string body = "<pre class=\"log\">";
    for (const std::string& l : lines) body += Esc(l) + "\n";
    return Frame("Log", "Log",
                 body + "</pre><p class=\"hint\">The last " + std::to_string(lines.size()) +
                     " lines, oldest first.</p>");
}

// ---- style and script ---------------------------------------------------------------------------

const std::string_view kConsoleCss = R"CSS(
body { font: 14px/1.4 system-ui, sans-serif; margin: 0; color: #2b2622; background: #fbf7f1; }
header { display: flex; gap: 1.5em; align-items: center; padding: .6em 1.2em; background: #3d3029;
         color: #fff; }
header nav a { color: #f3d9b1; margin-right: 1em; text-decoration: none; }
header nav a.here { color: #fff; border-bottom: 2px solid #f0a545; }
header form { margin-left: auto; }
main { padding: 1em 1.5em; max-width: 1100px; }
h1 { font-size: 1.4em; margin: .2em 0 .8em; }
.figures { display: flex; gap: 1em; flex-wrap: wrap; }
.figures div { background: #fff; border: 1px solid #e6dccf; border-radius: 6px; padding: .6em 1em;
               min-width: 9em; color: #6d625a; }
.figures span { display: block; font-size: 1.6em; color: #2b2622; font-weight: 600; }
.charts { display: flex; gap: 1em; flex-wrap: wrap; margin-top: 1em; }
figure { margin: 0; background: #fff; border: 1px solid #e6dccf; border-radius: 6px; padding: .5em; }
figcaption { color: #6d625a; font-size: .9em; }
.message { background: #fff3d6; border-left: 4px solid #f0a545; padding: .5em .8em; }
.hint { color: #7d7066; font-size: .9em; }
form.mail label, form.lookup label { display: block; margin: .4em 0; }
form.mail input, form.mail textarea { display: block; width: 28em; max-width: 100%; }
form.mail textarea { height: 5em; }
.account { background: #fff; border: 1px solid #e6dccf; border-radius: 6px; padding: .2em 1em 1em;
           margin: 1em 0; }
dl { display: grid; grid-template-columns: max-content auto; gap: .2em 1em; }
dt { color: #7d7066; } dd { margin: 0; }
table { border-collapse: collapse; } td, th { border-bottom: 1px solid #eee3d6; padding: .25em .6em;
        text-align: left; vertical-align: top; }
svg.bars rect { fill: #e08a2e; }
pre { white-space: pre-wrap; word-break: break-all; background: #fff; border: 1px solid #e6dccf;
      padding: .6em; max-height: 36em; overflow: auto; }
.login main { max-width: 26em; margin: 4em auto; }
.ranges a { margin-right: .6em; } .ranges a.here { font-weight: 700; }
)CSS";

const std::string_view kConsoleJs = R"JS(
'use strict';
// The overview's charts: figures sampled by the server once a second, drawn as small lines.
(function () {
  if (!document.getElementById('c-open')) return;
  function draw(id, values, color, floor) {
    const c = document.getElementById(id), g = c.getContext('2d');
    g.clearRect(0, 0, c.width, c.height);
    const top = Math.max(floor, ...values);
    g.strokeStyle = '#e6dccf'; g.beginPath(); g.moveTo(0, c.height - 0.5);
    g.lineTo(c.width, c.height - 0.5); g.stroke();
    g.strokeStyle = color; g.lineWidth = 2; g.beginPath();
    values.forEach(function (v, i) {
      const x = values.length < 2 ? 0 : i * (c.width - 2) / (values.length - 1) + 1;
      const y = c.height - 3 - (v / top) * (c.height - 16);
      if (i === 0) g.moveTo(x, y); else g.lineTo(x, y);
    });
    g.stroke();
    g.fillStyle = '#6d625a'; g.font = '11px sans-serif';
    g.fillText('max ' + (Math.round(top * 100) / 100), 4, 11);
  }
  function set(id, text) { document.getElementById(id).textContent = text; }
  async function tick() {
    try {
      const r = await fetch('/api/overview', {credentials: 'same-origin'});
      if (!r.ok) return;
      const rows = (await r.json()).rows;
      if (!rows.length) return;
      const open = [], saves = [], latency = [], bad = [];
      for (let i = 1; i < rows.length; ++i) {
        const a = rows[i - 1], b = rows[i], dt = Math.max(1, b[0] - a[0]), n = b[2] - a[2];
        open.push(b[1]);
        saves.push(n / dt);
        latency.push(n > 0 ? (b[3] - a[3]) / n * 1000 : 0);
        bad.push((b[4] - a[4] + b[5] - a[5]) / dt);
      }
      draw('c-open', open, '#3f7fbf', 1);
      draw('c-saves', saves, '#e08a2e', 1);
      draw('c-latency', latency, '#8a5cc7', 0.01);
      draw('c-errors', bad, '#c7423a', 1);
      const last = rows[rows.length - 1];
      set('f-open', last[1]);
      set('f-saves', last[2]);
      set('f-latency', (last[2] ? last[3] / last[2] * 1000 : 0).toFixed(2) + ' ms');
      set('f-errors', last[4]);
      set('f-refusals', last[5]);
    } catch (e) { /* the next tick tries again */ }
  }
  tick();
  setInterval(tick, 2000);
})();
)JS";

}  // namespace catsrv
