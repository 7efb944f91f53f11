/*
 * Brings the package folder in line with the server's manifest through two cooperating parts.
 * StartDowload, a routine, fetches the manifest and queues the packages whose hash is out of date,
 * then waits frame by frame while update() moves the queue through the download slots. They share
 * the queue, the slots, the counters and downloading_, which keeps update() idle until the routine
 * has set the rest up. A finished request goes to Finished, which checks and saves the body, or to
 * Retry. The new manifest is stored and installed last, and setServer must come before
 * StartDowload.
 */
#include "src/content/UpdateDowload.h"

#include <string_view>

#include "engine/log/Log.h"
#include "src/content/ABManager.h"
#include "src/content/ABVersionHelper.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/tables/GameData.h"

using engine::assets::Manifest;
using engine::assets::Package;

namespace {

// Files the update keeps beside the packages; a manifest entry of that name would clobber one.
bool isReservedName(std::string_view name) {
    return name == ABManager::manifest || name == "catVer" || name == ABVersionHelper::namefile ||
           name == ABVersionHelper::datafile || name.ends_with(".part");
}

}  // namespace

void UpdateDowload::setServer(std::string url, int32_t version) {
    m_downloadurl = std::move(url);
    m_downloadversion = version;
}

void UpdateDowload::setServer(const GameData& data) {
    setServer(data.m_downloadurl, data.m_downloadversion);
}

// With the base "base/", the name "UI/common" and version 7 the result is "base/UI/common?v=7".
// Trailing slashes of the base are removed first, so the join has exactly one.
std::string UpdateDowload::geturl(const std::string& name) const {
    std::string url = m_downloadurl;
    while (!url.empty() && url.back() == '/') url.pop_back();
    // Each part of the name on its own, so a character of a name cannot end the path.
    size_t start = 0;
    // The comparison includes equality so that an empty name, or the end of a name after its last
    // slash, still adds its empty part.
    while (start <= name.size()) {
        const size_t slash = name.find('/', start);
        const size_t end = slash == std::string::npos ? name.size() : slash;
        url += '/';
        url += engine::http::HttpClient::encodeQueryValue(
            std::string_view(name).substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (m_downloadversion > 0) url += "?v=" + std::to_string(m_downloadversion);
    return url;
}

// Gives -1 when the slots are full, which ends the fill loop in update().
int UpdateDowload::GetEmptyWWW() const {
    for (int i = 0; i < maxWWWCount; ++i)
        if (!m_webReq[i]) return i;
    return -1;
}

std::shared_ptr<engine::http::HttpRequest> UpdateDowload::Request(const std::string& name) {
    engine::http::HttpClient& client = m_client ? *m_client : engine::http::HttpClient::instance();
    return client.get(geturl(name));
}

engine::Routine UpdateDowload::StartDowload() {
    // Awaited first, because the code below asks ABVersionHelper about the package build and
    // compares hashes with its records.
    co_await ABVersionHelper::Init();

    std::shared_ptr<const Manifest> manifest;
    std::vector<uint8_t> manifestBytes;  // the package, unscrambled
    // The fetched manifest is scrambled with the base key, except for a special package build
    // run as a test version.
    const bool isBase = !(ABVersionHelper::isSpecialPackage() && GameManager::isTestVersion());
    // A readable manifest is the one way out of this loop. Network errors, a status of 400 or more
    // and bytes that do not parse all fall through to the one-second wait and another request.
    while (!manifest) {
        auto req = Request(ABManager::manifest);
        co_await req;
        if (req->isNetworkError()) {
            engine::Log::warning("download manifest error : " + req->error());
        } else if (req->status() >= 400) {
            engine::Log::warning("download manifest error : " + std::to_string(req->status()));
        } else {
            manifestBytes.assign(req->body().begin(), req->body().end());
            ABVersionHelper::decodeByte(manifestBytes, isBase);
            try {
                auto package = Package::fromMemory(manifestBytes);
                manifest = Manifest::fromPackage(*package);
                break;
            } catch (const std::exception& e) {
                engine::Log::warning("download manifest, but load error.");
                engine::Log::warning(std::string("downloaded manifest: ") + e.what());
            }
        }
        req.reset();
        co_await engine::WaitForSecondsRealtime{1};
    }

    m_updateList.clear();
    for (const auto& entry : manifest->entries()) {
        if (isReservedName(entry.name)) {
            engine::Log::warning("manifest names the package " + entry.name +
                                 ", a file of the update itself; not downloaded");
            continue;
        }
        if (ABVersionHelper::CheckUpdate(entry.name, entry.hash))
            m_updateList.push_back(UpdateAB{entry.name, entry.hash, 0, nullptr});
    }
    // The new manifest is not installed on this path. On a fresh object m_UpdateCount is still 0,
    // which tells the caller that nothing was fetched.
    if (m_updateList.empty()) co_return;

    m_UpdateCount = static_cast<int32_t>(m_updateList.size());
    m_curindex = 0;
    m_finishCount = 0;
    failCount_ = 0;
    m_curProgress = 0;
    for (auto& slot : m_webReq) slot.reset();
    if (onShowProgress) onShowProgress(kProgressTip);
    // Set after the counters and slots are reset, since update() starts filling slots as soon as
    // it sees the flag. Packages given up count in the wait too, otherwise one of them would block
    // it for good.
    downloading_ = true;
    while (m_finishCount + failCount_ < m_UpdateCount) co_await engine::NextFrame{};
    downloading_ = false;

    ShowProgress(1.0f);
    // The stored copy is scrambled with the flag false whatever isBase was, so its form on disk
    // does not depend on how it arrived.
    ABVersionHelper::encodeByte(manifestBytes, false);
    // Written after the packages, so an update broken off halfway leaves the previous manifest
    // file in place.
    Global::SaveFile((ABVersionHelper::downloadFolder() / ABManager::manifest).string(),
                     manifestBytes);
    ABManager::UpdateManifest(manifest);
    m_installed = std::move(manifest);
}

void UpdateDowload::update() {
    if (!downloading_ || m_finishCount + failCount_ >= m_UpdateCount) return;
    for (int slot = GetEmptyWWW(); slot >= 0 && m_curindex < m_UpdateCount; slot = GetEmptyWWW()) {
        const UpdateAB& next = m_updateList[static_cast<size_t>(m_curindex++)];
        // The slot gets its own copy with a fresh retry count; the queue entry stays unchanged.
        m_webReq[slot] = std::make_unique<UpdateAB>(UpdateAB{next.m_name, next.m_md5, 0, nullptr});
        m_webReq[slot]->m_www = Request(next.m_name);
    }
    float running = 0;
    for (int slot = 0; slot < maxWWWCount; ++slot) {
        if (!m_webReq[slot]) continue;
        // Refers into the slot's request, which Retry replaces and Finished releases, so it must
        // not be used after either call.
        const auto& req = *m_webReq[slot]->m_www;
        if (!req.isDone())
            running += req.progress();
        else if (req.isNetworkError())
            Retry(slot, req.error());
        else if (req.status() >= 400)
            Retry(slot, std::to_string(req.status()));
        else
            Finished(slot);
    }
    // Running requests add their fraction. With 10 packages, 3 finished and two running at 0.5 and
    // 0.25, this is 3.75 / 10 = 0.375.
    if (m_UpdateCount > 0) ShowProgress((running + m_finishCount) / m_UpdateCount);
}

// The reason is taken by value, because it can come from the very request that is replaced below.
void UpdateDowload::Retry(int slot, std::string why) {
    UpdateAB& ab = *m_webReq[slot];
    if (ab.m_retry >= retryTimes) {
        engine::Log::error("download asset " + ab.m_name + " failed : " + why);
        m_webReq[slot].reset();
        ++failCount_;
        return;
    }
    ++ab.m_retry;
    ab.m_www = Request(ab.m_name);
}

void UpdateDowload::Finished(int slot) {
    UpdateAB& ab = *m_webReq[slot];
    const std::string& body = ab.m_www->body();
    const std::string got = engine::assets::md5Hex(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    if (got != ab.m_md5) {
        // Damaged or cut short on the way: never installed, fetched again.
        engine::Log::warningf("download asset {}: {} bytes with content hash {}, expected {}",
                              ab.m_name, body.size(), got, ab.m_md5);
        Retry(slot, "content hash mismatch");
        return;
    }
    const std::string path = (ABVersionHelper::downloadFolder() / ab.m_name).string();
    // The hash is recorded after the file is in place. A failed write leaves the new hash
    // unrecorded, so a later CheckUpdate can still ask for the package.
    if (Global::SaveFile(path, body))
        ABVersionHelper::Save(ab.m_name, ab.m_md5);
    else
        engine::Log::error("download asset " + ab.m_name + " not saved; the next start fetches it");
    ++m_finishCount;
    // Comes last, because ab and body both refer into the slot it frees.
    m_webReq[slot].reset();
}

// A retried download falls back to a fraction of 0, which would pull the sum down; lower or equal
// values are dropped so the bar does not move back.
void UpdateDowload::ShowProgress(float p) {
    if (p <= m_curProgress) return;
    m_curProgress = p;
    if (onProgress) onProgress(p);
}
