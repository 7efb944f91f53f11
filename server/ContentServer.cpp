/*
 * Answers HTTP GETs with files from one folder, limited to the names its manifest lists. Start
 * reads the manifest, registers the handlers, binds and then runs; the handler passes each path to
 * Answer, which looks for a changed manifest, checks the name and reads the file. The list of
 * names and the time and size of the manifest it came from are shared between requests, so they
 * are used under one mutex.
 */
#include "server/ContentServer.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/assets/Manifest.h"
#include "engine/assets/Package.h"
#include "engine/core/Hex.h"
#include "engine/json/Json.h"
#include "server/Errors.h"
#include "server/HttpServer.h"
#include "server/Log.h"

namespace catsrv {

namespace fs = std::filesystem;

// `stamp` and `size` describe the manifest that `names` was read from, so the three change
// together under `mutex`.
struct ContentServer::Impl {
    std::unique_ptr<HttpServer> http;
    std::mutex mutex;
    std::set<std::string> names;  // what may be served
    fs::file_time_type stamp{};
    uintmax_t size = 0;
};

namespace {

// Reads the whole file into memory in binary mode; an empty file gives an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw SetupError("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Checks the form only and converts nothing, so no value can overflow: "0042" and "9999999999"
// pass, "" and "-1" do not.
bool IsNumber(const std::string& v) {
    if (v.empty() || v.size() > 10) return false;
    for (char c : v)
        if (c < '0' || c > '9') return false;
    return true;
}

// "ab" and the packages the manifest file lists; throws with the reason.
std::set<std::string> ManifestNames(const fs::path& ab, const std::array<uint8_t, 2>& key) {
    std::string bytes = ReadAll(ab);
    // The two key bytes alternate by offset: byte 0 uses key[0], byte 1 key[1], byte 2 key[0]
    // again. Only this copy is changed; Answer sends "ab" as it lies on disk.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ key[i % 2]);
    std::shared_ptr<engine::assets::Manifest> manifest;
    try {
        auto package =
            engine::assets::Package::fromMemory(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        manifest = engine::assets::Manifest::fromPackage(*package);
    } catch (const std::exception& e) {
        // A wrong key surfaces here too, as bytes the package reader rejects, hence the mention of
        // the key.
        throw SetupError(ab.string() + " is no manifest under the base key: " + e.what());
    }
    // Added by hand because clients fetch the manifest itself under this name.
    std::set<std::string> names{"ab"};
    for (const std::string& n : manifest->GetAllAssetBundles()) names.insert(n);
    return names;
}

}  // namespace

ContentServer::ContentServer(fs::path cdnDir, std::array<uint8_t, 2> baseKey)
    : m_dir(std::move(cdnDir)), m_key(baseKey), m_impl(std::make_unique<Impl>()) {}

// The handlers hold `this`, so the HTTP server is halted before the members they use are
// destroyed.
ContentServer::~ContentServer() {
    Stop();
}

std::array<uint8_t, 2> ContentServer::ReadBaseKey(const std::string& keysFile) {
    nlohmann::json doc;
    try {
        // ReadAll is inside the try as well, so an unreadable file and bad JSON are reported in
        // the same form.
        doc = engine::json::parsePlain(ReadAll(keysFile));
    } catch (const std::exception& e) {
        throw SetupError(keysFile + ": " + e.what());
    }
    if (!doc.is_object() || !doc.contains("magic_base") || !doc["magic_base"].is_string())
        throw SetupError(keysFile + ": needs \"magic_base\" (4 hex digits)");
    const std::string hex = doc["magic_base"].get<std::string>();
    std::array<uint8_t, 2> key{};
    if (!engine::decodeHex(hex, key.data(), key.size()))
        throw SetupError(keysFile + ": \"magic_base\" must be 4 hex digits");
    return key;
}

void ContentServer::Start(const std::string& host, int port, const HttpLimits& limits) {
    // Read once here so a broken folder stops the start with its reason.
    {
        std::lock_guard lock(m_impl->mutex);
        const fs::path ab = m_dir / "ab";
        m_impl->names = ManifestNames(ab, m_key);
        // The error code keeps a failed look from throwing. The values stored then differ from any
        // real ones, so Answer reads the manifest again.
        std::error_code ec;
        m_impl->stamp = fs::last_write_time(ab, ec);
        m_impl->size = fs::file_size(ab, ec);
    }

    m_impl->http = std::make_unique<HttpServer>("content", limits);
    auto& http = *m_impl->http;
    // The pattern matches every path, which leaves the whole decision to Answer.
    http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        std::string v;
        const bool hasV = req.has_param("v");
        if (hasV) v = req.get_param_value("v");
        // No "v" is passed as null and accepted; "?v=" is passed as an empty string and gets a
        // 400.
        Reply r = Answer(req.path, hasV ? &v : nullptr);
        res.status = r.status;
        if (r.status == 200)
            res.set_content(std::move(r.body), "application/octet-stream");
        else
            res.set_content(std::move(r.body), "text/plain");
    });
    // HTTP asks for an Allow header with a 405. HEAD needs no handler of its own, as httplib runs
    // the GET one for it.
    auto refuse = [](const httplib::Request&, httplib::Response& res) {
        res.status = 405;
        res.set_header("Allow", "GET, HEAD");
        res.set_content("only GET\n", "text/plain");
    };
    http.Post(R"(/.*)", refuse);
    http.Put(R"(/.*)", refuse);
    http.Patch(R"(/.*)", refuse);
    http.Delete(R"(/.*)", refuse);
    http.Options(R"(/.*)", refuse);
    try {
        // Binding comes before Run so that a busy port throws here, and m_port holds the real port
        // when 0 was asked for.
        m_port = http.Bind(host, port);
    } catch (const std::exception& e) {
        throw SetupError(std::string(e.what()) + " for content");
    }
    http.Run();
    Info("content of {} on http://{}:{}/ ({} names)", m_dir.string(), host, m_port,
         m_impl->names.size());
}

// Does nothing if Start never created the HTTP server.
void ContentServer::Stop() {
    if (m_impl && m_impl->http) m_impl->http->Halt();
}

// The form of the request is checked before the lock is taken. `version` is only checked, never
// used to choose a file: v=1 and v=2 get the same bytes.
ContentServer::Reply ContentServer::Answer(const std::string& path, const std::string* version) {
    if (version && !IsNumber(*version)) return {400, "v must be a whole number\n"};
    if (path.empty() || path[0] != '/') return {400, "bad path\n"};
    const std::string name = path.substr(1);
    if (!engine::assets::Manifest::isSafeName(name)) return {400, "bad package name\n"};

    // Held until the return, so the names cannot change between the lookup and the read of the
    // file.
    std::lock_guard lock(m_impl->mutex);
    const fs::path ab = m_dir / "ab";
    std::error_code ec;
    const auto stamp = fs::last_write_time(ab, ec);
    // Skipped after a failed time lookup, because a successful file_size would clear `ec` and hide
    // that failure.
    const auto size = ec ? 0 : fs::file_size(ab, ec);
    if (!ec && (stamp != m_impl->stamp || size != m_impl->size)) {
        // A new content version laid in: take its names, or keep the old ones if it is broken.
        try {
            // If this throws, the names, time and size all stay as they were, so the next request
            // tries again. The time was taken before the read, so a change during the read is
            // noticed next time.
            m_impl->names = ManifestNames(ab, m_key);
            m_impl->stamp = stamp;
            m_impl->size = size;
            Info("content manifest {} read again ({} names)", ab.string(), m_impl->names.size());
        } catch (const std::exception& e) {
            Warn("content manifest {} changed but unreadable, old names kept: {}", ab.string(),
                 e.what());
        }
    }
    if (!m_impl->names.count(name)) return {404, "no such package\n"};
    try {
        return {200, ReadAll(m_dir / name)};
    } catch (const std::exception&) {
        // A package that is listed but cannot be read gets the same answer as an unknown name.
        return {404, "no such package\n"};
    }
}

}  // namespace catsrv
