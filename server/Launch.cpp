/*
 * Answers the two launch messages, version requests and error reports, and keeps recent scramble
 * key pairs in memory. A version request from an old client gets only an update notice; any other
 * that passes the limits gets a fresh pair, put in the registry first and then stored through a
 * SaveJob. With a writer and a deferred reply the answer leaves from the writer's callback,
 * otherwise the store is written in place. A Failure from Handle means the connection must go, and
 * an empty status keeps it.
 */
#include "server/Launch.h"

#include <charconv>
#include <memory>

#include "engine/core/Hex.h"
#include "server/GroupCommit.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/Random.h"
#include "src/net/JsonExt.h"

namespace catsrv {

namespace {
// Per first byte, so the registry holds at most 256 * 4096 = 1,048,576 pairs.
constexpr size_t kBucketKeys = 4096;
// The counter goes up before the test, so the 20th request still passes and the 21st fails.
constexpr int kMaxVersionPerConnection = 20;
constexpr size_t kMaxLogText = 8192;

// A missing field and one that isn't a string both give an empty text, so a report is never
// refused for its fields. maxLen counts bytes, not characters.
std::string TextField(JsonData& msg, std::string_view key, size_t maxLen) {
    JsonData* v = nullptr;
    if (!msg.TryGetValue(key, v) || !v || v->Type() != JsonType::String) return {};
    const std::string& s = v->stringValue();
    return s.size() > maxLen ? s.substr(0, maxLen) : s;
}
}  // namespace

// Pairs are grouped by the first byte of sa1, which lets Candidates narrow the search from that
// one byte.
void KeyRegistry::Add(const KeyBytes& k) {
    std::lock_guard lock(m_mutex);
    auto& bucket = m_byFirst[k.sa1[0]];
    // A pair already present keeps its place and isn't moved to the front.
    for (const KeyBytes& have : bucket)
        if (have.sa1 == k.sa1 && have.sa2 == k.sa2) return;
    // New pairs enter at the front, so a full bucket loses its oldest from the back.
    bucket.push_front(k);
    if (bucket.size() > kBucketKeys) bucket.pop_back();
}

// Returns copies made under the lock, so the caller can try each pair while other threads add
// more.
std::vector<KeyBytes> KeyRegistry::Candidates(uint8_t first) {
    std::lock_guard lock(m_mutex);
    return {m_byFirst[first].begin(), m_byFirst[first].end()};
}

KeyPair ToHexPair(const KeyBytes& k) {
    return {engine::encodeHex(k.sa1.data(), k.sa1.size()),
            engine::encodeHex(k.sa2.data(), k.sa2.size())};
}

// Both halves must decode to 16 bytes each; if either fails, the half-filled pair is discarded.
std::optional<KeyBytes> FromHexPair(const KeyPair& p) {
    KeyBytes k;
    if (!engine::decodeHex(p.sa1, k.sa1.data(), k.sa1.size()) ||
        !engine::decodeHex(p.sa2, k.sa2.data(), k.sa2.size()))
        return std::nullopt;
    return k;
}

// Store, registry, config and clock are held by reference and must outlive this object; the two
// pointers may be null.
LaunchRules::LaunchRules(Store& store, KeyRegistry& keys, const ServerConfig& config,
                         ServerClock& clock, AddressRate* versionRate, SaveWriter* saves)
    : m_store(store),
      m_keys(keys),
      m_config(config),
      m_clock(clock),
      m_versionRate(versionRate),
      m_saves(saves) {}

namespace {

// What a stored key pair or report leaves to say: a full disk is counted and served on (a pair
// then holds in memory until this process stops); any other failure drops the connection.
engine::Status Noted(const SaveJob& done, const std::string& peer) {
    if (!done.error) return {};
    try {
        // Rethrowing recovers the exception's type; a full disk is caught first and falls through
        // to the success return.
        std::rethrow_exception(done.error);
    } catch (const StoreFull& e) {
        CountRefusal(Refusal::DiskFull, peer, e.what());
    } catch (const std::exception& e) {
        Error("launch client {}: request failed: {}", peer, e.what());
        return engine::Failure{std::string("request failed: ") + e.what()};
    }
    return {};
}

}  // namespace

// Compares number by number, each call of next taking one run of digits and the separators after
// it. A text that has run out counts as 0, so "1.2" equals "1.2.0", and "1.10" is newer than "1.9"
// because 10 > 9.
int LaunchRules::CompareVersions(std::string_view a, std::string_view b) {
    auto next = [](std::string_view& s) -> int64_t {
        int64_t v = 0;
        size_t i = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // The cap keeps v * 10 from overflowing on a long run of digits; values above it
            // compare as equal.
            v = std::min<int64_t>(v * 10 + (s[i] - '0'), 1'000'000'000);
            ++i;
        }
        while (i < s.size() && (s[i] < '0' || s[i] > '9')) ++i;
        s.remove_prefix(i);
        return v;
    };
    while (!a.empty() || !b.empty()) {
        int64_t x = next(a), y = next(b);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

engine::Status LaunchRules::Handle(LaunchSession& s, JsonData& msg, std::vector<Tree>& out) {
    int id = MessageId(msg);
    if (id == VERSION) {
        // Counted before the fields are read, so malformed requests use up the allowance too.
        if (++s.versions > kMaxVersionPerConnection) {
            Refused("version_requests");
            return engine::Failure{"too many version requests on one connection"};
        }
        JsonData* ver = nullptr;
        if (!msg.TryGetValue("ver", ver) || !ver || ver->Type() != JsonType::String)
            return engine::Failure{"version request without a \"ver\" text"};
        bool old = CompareVersions(ver->stringValue(), m_config.minClientVersion) < 0;
        Tree reply = NewMessage(VERSION);
        Tree conf;
        // Configured text that doesn't parse, or isn't an object, becomes an empty object, so the
        // reply carries "conf" either way.
        try {
            conf = JsonExt::Parse(m_config.confJson);
        } catch (const std::exception&) {
        }
        if (!conf || !conf->isObject()) conf = NewObject();
        // Returns before the rate check and the key making, so an old client uses none of its
        // address's allowance.
        if (old) {
            reply->Set("code", 1);
            reply->Set("appurl", m_config.appUrl);
            reply->Set("conf", std::move(conf));
            Info("client {} with version {} told to update", s.peer,
                 ver->stringValue().substr(0, 32));
            out.push_back(std::move(reply));
            return {};
        }
        // Every reply is a key pair kept for a month; one address may not mint them in bulk.
        if (m_versionRate && !m_versionRate->Allow(AddressOf(s.peer), SteadyMs())) {
            CountRefusal(Refusal::VersionRate, s.peer);
            return engine::Failure{RefusalName(Refusal::VersionRate)};
        }
        KeyBytes k;
        OsRandom(k.sa1.data(), 16);
        OsRandom(k.sa2.data(), 16);
        // Registered before the reply goes out, so the pair can be found as soon as the client has
        // it.
        m_keys.Add(k);
        reply->Set("code", 0);
        Tree sa1 = NewArray(), sa2 = NewArray();
        for (int i = 0; i < 16; ++i) {
            sa1->Add(static_cast<int32_t>(k.sa1[i]));
            sa2->Add(static_cast<int32_t>(k.sa2[i]));
        }
        reply->Set("sa1", std::move(sa1));
        reply->Set("sa2", std::move(sa2));
        reply->Set("ip", m_config.GameAddressHost());
        reply->Set("port", m_config.gamePort);
        reply->Set("url", m_config.contentUrl);
        reply->Set("ver", m_config.contentVersion);
        reply->Set("review", m_config.reviewUrl);
        reply->Set("reviewlv", m_config.reviewLevel);
        reply->Set("update", m_config.update);
        reply->Set("conf", std::move(conf));
        // The job owns copies of the pair and the time, since it may run after this call has
        // returned.
        SaveJob job = CallJob(
            [pair = ToHexPair(k), first = k.sa1[0], now = m_clock.Now()](Store& st, SaveJob& j) {
                st.AddKeys(pair, first, now);
                j.saved = true;
            });
        if (m_saves && s.defer) {
            // Captures are const inside the callback, but the tree behind the shared pointer can
            // still be moved out. That works once, so the callback must run only once.
            auto held = std::make_shared<Tree>(std::move(reply));
            // s.defer() is called now, not in the callback, because it is set only while a message
            // is handled.
            m_saves->Submit(std::move(job),
                            [later = s.defer(), held, peer = s.peer](SaveJob& done) {
                                std::vector<Tree> replies;
                                replies.push_back(std::move(*held));
                                later(std::move(replies), Noted(done, peer).error());
                            });
            return {};
        }
        // The error is read from the job afterwards; the reply is already in out even when Noted
        // fails.
        m_store.SaveAll({&job});
        out.push_back(std::move(reply));
        return Noted(job, s.peer);
    }
    if (id == LOG) {
        int64_t now = m_clock.Now();
        // One report per 10 s with a burst of 3: a client in an error loop cannot fill the table.
        s.logTokens = std::min(3.0, s.logTokens + static_cast<double>(now - s.lastLogAt) / 10.0);
        // Moved forward on refused reports too, or the same seconds would be credited twice. With
        // 0.5 tokens and 20 s gone, the bucket holds 2.5.
        s.lastLogAt = now;
        if (s.logTokens < 1) {
            Refused("launch_log_rate");
            // Only the first dropped report of a connection is logged, and the connection stays
            // open.
            if (s.dropped++ == 0) Warn("client {}: error reports rate-limited", s.peer);
            return {};
        }
        s.logTokens -= 1;
        LaunchLogRow row;
        row.ver = TextField(msg, "ver", 64);
        row.device = TextField(msg, "device", 256);
        row.name = TextField(msg, "name", kMaxLogText);
        row.stack = TextField(msg, "stack", kMaxLogText);
        row.peer = s.peer;
        // Any other type leaves row.cid at its default.
        JsonData* cid = nullptr;
        if (msg.TryGetValue("cid", cid) && cid &&
            (cid->Type() == JsonType::Int || cid->Type() == JsonType::Long))
            row.cid = cid->toInt();
        SaveJob job = CallJob([row = std::move(row), now](Store& st, SaveJob& j) {
            st.AddLaunchLog(row, now);
            j.saved = true;
        });
        // No answer waits for a report.
        if (m_saves) {
            // With a writer, a failed store is only logged or counted; the connection isn't
            // dropped for it.
            m_saves->Submit(std::move(job),
                            [peer = s.peer](SaveJob& done) { (void)Noted(done, peer); });
            return {};
        }
        m_store.SaveAll({&job});
        return Noted(job, s.peer);
    }
    return engine::Failure{"launch message with id " + std::to_string(id)};
}

}  // namespace catsrv
