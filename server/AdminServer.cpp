// Sections: token, login limits, pages, requests, starting and sampling.

#include "server/AdminServer.h"

#include <sys/stat.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Hex.h"
#include "server/AdminPages.h"
#include "server/Errors.h"
#include "server/Log.h"
#include "server/Random.h"
#include "server/Records.h"
#include "server/Store.h"
#include "server/Wire.h"

namespace catsrv {

namespace fs = std::filesystem;

// ---- token --------------------------------------------------------------------------------------

std::string AdminTokenPath(const std::string& dir) {
    return (fs::path(dir) / "admin-token").string();
}

std::string LoadAdminToken(const std::string& dir) {
    const std::string path = AdminTokenPath(dir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::exists(path)) {
        uint8_t bytes[32];
        OsRandom(bytes, sizeof bytes);
        const std::string token = engine::encodeHex(bytes, sizeof bytes);
        const std::string tmp = path + ".tmp";
        // Made owner-only before the token is in it.
        std::FILE* f = std::fopen(tmp.c_str(), "w");
        if (!f || chmod(tmp.c_str(), 0600) != 0 ||
            std::fwrite(token.data(), 1, token.size(), f) != token.size()) {
            if (f) std::fclose(f);
            throw SetupError("cannot write the console token " + path);
        }
        std::fclose(f);
        fs::rename(tmp, path);
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw SetupError("the console token " + path + " is not a file");
    if ((st.st_mode & 077) != 0) {
        if (chmod(path.c_str(), 0600) != 0)
            throw SetupError("cannot make the console token " + path + " owner-only");
        Warn("the console token {} was readable by others; it is owner-only now", path);
    }
    std::ifstream in(path);
    std::string token;
    std::getline(in, token);
    if (token.size() < 32)
        throw SetupError("the console token " + path + " is shorter than 32 characters");
    return token;
}

// ---- login limits -------------------------------------------------------------------------------

bool LoginLimiter::Allowed(const std::string& peer, int64_t nowMs) {
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(peer);
    if (it == m_entries.end()) return true;
    if (nowMs - it->second.since >= kWindowMs) {
        m_entries.erase(it);
        return true;
    }
    return it->second.failures < kAttempts;
}

void LoginLimiter::Failed(const std::string& peer, int64_t nowMs) {
    std::lock_guard lock(m_mutex);
    if (m_entries.size() > 10000)
        m_entries.clear();  // a spray of addresses cannot grow it for good
    Entry& e = m_entries[peer];
    if (e.failures == 0 || nowMs - e.since >= kWindowMs) e = {0, nowMs};
    ++e.failures;
}

namespace {

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string CookieToken(const httplib::Request& req) {
    const std::string cookies = req.get_header_value("Cookie");
    size_t at = 0;
    while (at < cookies.size()) {
        size_t end = cookies.find(';', at);
        if (end == std::string::npos) end = cookies.size();
        std::string part = cookies.substr(at, end - at);
        while (!part.empty() && part.front() == ' ') part.erase(0, 1);
        if (part.rfind(kCookieName, 0) == 0 && part.size() > kCookieName.size() &&
            part[kCookieName.size()] == '=')
            return part.substr(kCookieName.size() + 1);
        at = end + 1;
    }
    return {};
}

std::string PresentedToken(const httplib::Request& req) {
    const std::string auth = req.get_header_value("Authorization");
    if (auth.rfind("Bearer ", 0) == 0) return auth.substr(7);
    return CookieToken(req);
}

std::string Form(const httplib::Request& req, const char* key) {
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

void Html(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "text/html; charset=utf-8");
}

}  // namespace

// ---- requests -----------------------------------------------------------------------------------

AdminServer::AdminServer(std::string token, std::string storeAddress, ServerClock& clock)
    : m_token(std::move(token)), m_storeAddress(std::move(storeAddress)), m_clock(clock) {}

AdminServer::~AdminServer() {
    Stop();
}

bool AdminServer::Authorised(const httplib::Request& req, httplib::Response& res) {
    const std::string presented = PresentedToken(req);
    const int64_t now = NowMs();
    if (!presented.empty() && !m_limiter.Allowed(req.remote_addr, now)) {
        Html(res, 429, LoginPage("Too many wrong tokens; wait a minute."));
        return false;
    }
    if (!presented.empty() && ConstantTimeEquals(presented, m_token)) return true;
    if (!presented.empty()) {
        m_limiter.Failed(req.remote_addr, now);
        Warn("console: wrong token from {}", req.remote_addr);
    }
    Html(res, 401, LoginPage(presented.empty() ? "" : "That token is not this server's."));
    return false;
}

bool AdminServer::SameOrigin(const httplib::Request& req, httplib::Response& res) const {
    // A change must come from a page of this console: a form on another site, or a page that a
    // renamed host (DNS rebinding) reached, is refused before anything is read.
    const std::string host = req.get_header_value("Host");
    std::string origin = req.get_header_value("Origin");
    if (origin.empty()) {
        const std::string referer = req.get_header_value("Referer");
        const size_t slash = referer.find('/', std::string("http://").size());
        origin = referer.substr(0, slash);
    }
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    if (host.empty() || origin != "http://" + host || (!site.empty() && site != "same-origin")) {
        Refused("console_cross_origin");
        Html(res, 403, ErrorPage("This change did not come from the console's own page."));
        return false;
    }
    return true;
}

void AdminServer::Routes() {
    httplib::Server& s = *m_http;
    s.set_default_headers({{"Content-Security-Policy",
                            "default-src 'none'; script-src 'self'; style-src 'self'; "
                            "img-src 'self'; connect-src 'self'; form-action 'self'; "
                            "frame-ancestors 'none'; base-uri 'none'"},
                           {"X-Content-Type-Options", "nosniff"},
                           {"Referrer-Policy", "same-origin"},
                           {"Cache-Control", "no-store"}});
    // Requests must name this console by the address it listens on (or localhost), so a page
    // elsewhere cannot reach it under a name of its own.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const std::string host = req.get_header_value("Host");
        const std::string p = ":" + std::to_string(m_port);
        const bool wildcard = m_host == "0.0.0.0";
        if (wildcard || host == m_host + p || host == "localhost" + p || host == "127.0.0.1" + p)
            return httplib::Server::HandlerResponse::Unhandled;
        Html(res, 421, ErrorPage("Unknown host name."));
        return httplib::Server::HandlerResponse::Handled;
    });

    s.Get("/console.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(kConsoleCss), "text/css; charset=utf-8");
    });
    s.Get("/login",
          [](const httplib::Request&, httplib::Response& res) { Html(res, 200, LoginPage("")); });
    s.Post("/login", [this](const httplib::Request& req, httplib::Response& res) {
        if (!SameOrigin(req, res)) return;
        const int64_t now = NowMs();
        if (!m_limiter.Allowed(req.remote_addr, now)) {
            Html(res, 429, LoginPage("Too many wrong tokens; wait a minute."));
            return;
        }
        if (!ConstantTimeEquals(Form(req, "token"), m_token)) {
            m_limiter.Failed(req.remote_addr, now);
            Warn("console: wrong token from {}", req.remote_addr);
            Html(res, 401, LoginPage("That token is not this server's."));
            return;
        }
        Info("console: signed in from {}", req.remote_addr);
        res.set_header("Set-Cookie", std::string(kCookieName) + "=" + m_token +
                                         "; HttpOnly; SameSite=Strict; Path=/");
        res.set_redirect("/", 303);
    });
    s.Post("/logout", [this](const httplib::Request& req, httplib::Response& res) {
        if (!SameOrigin(req, res)) return;
        res.set_header("Set-Cookie", std::string(kCookieName) +
                                         "=; HttpOnly; SameSite=Strict; Path=/; Max-Age=0");
        res.set_redirect("/login", 303);
    });

    s.Get("/console.js", [this](const httplib::Request& req, httplib::Response& res) {
        if (!Authorised(req, res)) return;
        res.set_content(std::string(kConsoleJs), "text/javascript; charset=utf-8");
    });
    s.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
        if (!Authorised(req, res)) return;
        Html(res, 200, OverviewPage(Metrics::instance().snapshot()));
    });
    s.Get("/api/overview", [this](const httplib::Request& req, httplib::Response& res) {
        if (!Authorised(req, res)) return;
        nlohmann::json rows = nlohmann::json::array();
        {
            std::lock_guard lock(m_sampleMutex);
            for (const Sample& x : m_samples)
                rows.push_back({x.at, x.m.openLaunch + x.m.openGame, x.m.saves, x.m.saveSecondsSum,
                                x.m.storageErrors, x.m.refusals});
        }
        res.set_content(
            nlohmann::json{{"fields", {"at", "open", "saves", "saveSeconds", "errors", "refusals"}},
                           {"rows", rows}}
                .dump(),
            "application/json");
    });
    s.Get("/account", [this](const httplib::Request& req, httplib::Response& res) {
        if (!Authorised(req, res)) return;
        const std::string id = Form(req, "id");
        if (id.empty()) {
            Html(res, 200, AccountPage("", {}, ""));
            return;
        }
        if (!ValidShortId(id)) {
            Html(res, 400, AccountPage(id, {}, "A short id is the 6 characters the log shows."));
            return;
        }
        std::vector<AccountView> found;
        {
            std::lock_guard lock(m_storeMutex);
            for (const AccountRow& row : m_store->FindByTag(id, 20)) {
                AccountView v;
                v.row = row;
                v.record = m_store->LoadRecord(row.id, RecordKind::AllInfo).value_or("");
                v.mail = m_store->ListMail(row.id, 100);
                found.push_back(std::move(v));
            }
        }
        Html(res, 200,
             AccountPage(id, found, found.empty() ? "No account has that short id." : ""));
    });
    s.Get("/mail", [this](const httplib::Request& req, httplib::Response& res) {
        if (!Authorised(req, res)) return;
        Html(res, 200, MailPage(Form(req, "to"), ""));
    });
    s.Post("/mail", [this](const httplib::Request& req, httplib::Response& res) {
        if (!Authorised(req, res) || !SameOrigin(req, res)) return;
        MailForm f{Form(req, "to"),   Form(req, "account"), Form(req, "title"),
                   Form(req, "text"), Form(req, "gold"),    Form(req, "diamonds")};
        engine::Result<MailRow> checked = CheckMailForm(f);
        if (!checked) {
            Html(res, 400, MailPage(f.to, checked.error()));
            return;
        }
        MailRow m = std::move(checked).value();
        m.createTime = m_clock.Now();
        std::vector<int64_t> targets;
        {
            std::lock_guard lock(m_storeMutex);
            if (f.to == "all") {
                targets = m_store->AllAccounts();
            } else {
                for (const AccountRow& row : m_store->FindByTag(f.to, 20))
                    if (f.account.empty() || f.account == std::to_string(row.id))
                        targets.push_back(row.id);
                if (targets.size() > 1) {
                    Html(res, 400,
                         MailPage(f.to,
                                  "Several accounts have that short id: send from the "
                                  "account page of the one you mean."));
                    return;
                }
                if (targets.empty()) {
                    Html(res, 404, MailPage(f.to, "No account has that short id."));
                    return;
                }
            }
            for (int64_t acc : targets) m_store->SendMail(acc, m);
        }
        Info("console: mail \"{}\" sent to {} account{}", m.title.substr(0, 40), targets.size(),
             targets.size() == 1 ? "" : "s");
        Html(res, 200, MailSentPage(f.to, targets.size()));
    });
    s.Get("/stats", [this](const httplib::Request& req, httplib::Response& res) {
        if (!Authorised(req, res)) return;
        int hours = 24;
        const std::string h = Form(req, "hours");
        if (h == "1" || h == "6" || h == "24" || h == "168") hours = std::stoi(h);
        const int64_t bucket = hours <= 6 ? 300 : 3600;
        const int64_t now = m_clock.Now();
        const int64_t since = (now - hours * 3600) / bucket * bucket;
        std::vector<StatCount> counts;
        {
            std::lock_guard lock(m_storeMutex);
            counts = m_store->StatCounts(since, bucket);
        }
        Html(res, 200, StatsPage(hours, since, now, bucket, counts));
    });
    s.Get("/log", [this](const httplib::Request& req, httplib::Response& res) {
        if (!Authorised(req, res)) return;
        Html(res, 200, LogPage(RecentLog(200)));
    });
}

// ---- starting and sampling ----------------------------------------------------------------------

void AdminServer::Start(const std::string& host, int port) {
    m_host = host;
    m_store = OpenStore(m_storeAddress);
    m_http = std::make_unique<httplib::Server>();
    m_http->set_payload_max_length(64 * 1024);
    m_port =
        port == 0 ? m_http->bind_to_any_port(host) : (m_http->bind_to_port(host, port) ? port : -1);
    if (m_port <= 0)
        throw SetupError("cannot listen on " + host + ":" + std::to_string(port) +
                         " for the console");
    Routes();
    m_thread = std::thread([this] { m_http->listen_after_bind(); });
    for (int i = 0; i < 500 && !m_http->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m_sampler = std::thread([this] { TakeSamples(); });
}

void AdminServer::TakeSamples() {
    while (!m_stop) {
        Sample x;
        x.at = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
        x.m = Metrics::instance().snapshot();
        {
            std::lock_guard lock(m_sampleMutex);
            m_samples.push_back(x);
            if (m_samples.size() > 300) m_samples.pop_front();
        }
        for (int i = 0; i < 10 && !m_stop; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void AdminServer::Stop() {
    m_stop = true;
    if (m_http) m_http->stop();
    if (m_thread.joinable()) m_thread.join();
    if (m_sampler.joinable()) m_sampler.join();
}

}  // namespace catsrv
