// The content fixture plus what downloads need: settings in a temporary file, the version
// helper on the fixture's folders, manifest packages scrambled as the game stores or fetches
// them, and a content server on loopback whose answers a test can spoil, cut or hold.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "engine/http/HttpClient.h"
#include "engine/prefs/Prefs.h"
#include "src/content/ABVersionHelper.h"
#include "tests/src/content/ContentFixture.h"

namespace contenttest {

// Adds to the content fixture the state that downloads touch, and a small HTTP server to fetch
// from. The fixture opens the settings and resets the version helper around each test, since both
// are reached through static calls and would carry over. The server answers on its own threads
// while the test thread fills its files, queues faults and reads its records, so its maps, lists
// and hold state are used under one mutex. A request is recorded first, then possibly held, then
// matched to a file, and only then spoiled by a fault.
class DownloadFixture : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        engine::Prefs::open(dir_ / "prefs.db");
        ABVersionHelper::Reset();
        ABVersionHelper::setFolders(builtin_, download_);
    }
    void TearDown() override {
        ABVersionHelper::useSpecialPackage(false);
        ABVersionHelper::Reset();
        ContentFixture::TearDown();
        engine::Prefs::close();
    }
    // The manifest as a package, scrambled with the base key (fetched) or the other (stored).
    static std::vector<uint8_t> manifestBytes(const engine::assets::Manifest& m, bool isBase) {
        engine::assets::PackageWriter w;
        w.add(std::string(engine::assets::Manifest::kAssetName), AssetKind::Manifest, m.toJson());
        auto bytes = w.bytes();
        // The finished package is scrambled as a whole, so a reader has to undo this with the same
        // key before it can open the package.
        ABVersionHelper::encodeByte(bytes, isBase);
        return bytes;
    }
    static void writeManifest(const std::filesystem::path& p, const engine::assets::Manifest& m,
                              bool isBase) {
        engine::assets::writeFileAtomically(p, manifestBytes(m, isBase));
    }
};

// How the next answer for one name goes wrong.
enum class Fault { WrongBytes, ShortBody, CutConnection, ServerError };

// Serves named byte strings; faults are used up one per request, in order.
class TestCdn {
public:
    TestCdn() {
        // The capture leaves out the leading slash but keeps inner ones, so a request for
        // "/ui/common" is served under the name "ui/common".
        http_.Get(R"(/(.+))",
                  [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
        // One request per connection, so no idle connection keeps a server thread busy between
        // requests.
        http_.set_keep_alive_max_count(1);
        // Binding before the thread starts makes the port known to url() at once and lets the
        // system pick a free one.
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        // Gives the listening thread up to about 2 s (2000 waits of 1 ms) to come up.
        for (int i = 0; i < 2000 && !http_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TestCdn() {
        // Handlers still held would otherwise sit in their wait for up to 10 s and delay the join.
        release({});
        http_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void put(const std::string& name, std::vector<uint8_t> bytes) {
        std::lock_guard lock(mutex_);
        files_[name] = std::string(bytes.begin(), bytes.end());
    }
    void fail(const std::string& name, std::deque<Fault> faults) {
        std::lock_guard lock(mutex_);
        // Replaces what is left of an earlier queue for this name; it does not add to it.
        faults_[name] = std::move(faults);
    }
    // Package requests wait until released (by name; an empty set releases all for good).
    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void release(std::set<std::string> names) {
        std::lock_guard lock(mutex_);
        if (names.empty()) holding_ = false;
        // Names stay in this set, so a later hold() does not stop them again.
        released_.insert(names.begin(), names.end());
        cv_.notify_all();
    }

    int requests(const std::string& name) {
        std::lock_guard lock(mutex_);
        return count_[name];
    }
    std::vector<std::string> order() {
        std::lock_guard lock(mutex_);
        return order_;
    }
    std::set<std::string> queries() {
        std::lock_guard lock(mutex_);
        return queries_;
    }
    int maxInFlight() const { return maxInFlight_; }

private:
    void serve(const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        std::unique_lock lock(mutex_);
        // Recorded before the wait below, so a test can see a request that is still being held.
        ++count_[name];
        order_.push_back(name);
        queries_.insert(req.has_param("v") ? req.get_param_value("v") : "");
        const int now = ++inFlight_;
        if (now > maxInFlight_) maxInFlight_ = now;
        // The package "ab" is never held, so a test can hold the others and still get the
        // manifest. The wait gives up the mutex, which lets further requests in and maxInFlight_
        // grow; after 10 s the request is answered even without a release.
        if (name != "ab")
            cv_.wait_for(lock, std::chrono::seconds(10),
                         [&] { return !holding_ || released_.count(name); });
        --inFlight_;
        auto file = files_.find(name);
        // An unknown name returns here, before the fault queue is touched, so its faults are not
        // used up.
        if (file == files_.end()) {
            res.status = 404;
            return;
        }
        std::string body = file->second;
        std::optional<Fault> fault;
        if (auto& q = faults_[name]; !q.empty()) {
            fault = q.front();
            q.pop_front();
        }
        // From here on only the local copies of body and fault are used.
        lock.unlock();
        if (!fault) {
            res.set_content(body, "application/octet-stream");
        } else if (*fault == Fault::WrongBytes) {
            // One byte changes and the length stays, so a check of the size alone does not notice
            // it.
            body[body.size() / 2] ^= 0x5a;
            res.set_content(body, "application/octet-stream");
        } else if (*fault == Fault::ShortBody) {
            // The stated length is that of the half, so over HTTP this is a complete answer; only
            // the expected size or hash shows the loss.
            res.set_content(body.substr(0, body.size() / 2), "application/octet-stream");
        } else if (*fault == Fault::ServerError) {
            res.status = 503;
        } else {
            // Says the whole length, sends half, hangs up a little later.
            res.set_content_provider(
                body.size(), "application/octet-stream",
                [body](size_t offset, size_t, httplib::DataSink& sink) {
                    // The first call has offset 0 and sends half, say 50 of 100 bytes. The next
                    // has offset 50, and returning false there ends the connection with 50 bytes
                    // still owed. The body is captured by value because these calls come after
                    // serve has returned.
                    if (offset != 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                        return false;
                    }
                    sink.write(body.data(), body.size() / 2);
                    return true;
                });
        }
    }

    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::deque<Fault>> faults_;
    std::map<std::string, int> count_;
    std::vector<std::string> order_;
    std::set<std::string> queries_;
    bool holding_ = false;
    std::set<std::string> released_;
    int inFlight_ = 0;
    // Atomic because maxInFlight() reads it without the mutex.
    std::atomic<int> maxInFlight_{0};
};

}  // namespace contenttest
