/*
 * Builds event addresses from the configured endpoint, the cached device id and the channel, and
 * fetches them with GET requests. Stat starts the first try at once and queues it; tick then polls
 * each queued send, drops it when finished or schedules another try. A persistent object calls
 * tick once per frame, and is created on the first event that has an endpoint. The queue and the
 * settings are function-local statics without locks, so calls belong on one thread.
 */
#include "src/platform/VemoStat.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/device/Device.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/time/Clock.h"
#include "src/platform/SDK.h"
#include "src/platform/VemoConnector.h"
#include "src/tables/GameData.h"

namespace {

// Steps the sends once per frame and lives across scene changes.
class VemoStatRunner : public engine::Behaviour {
protected:
    void update() override { VemoStat::tick(); }
};

// An endpoint that is empty while endpointLoaded is true means statistics are off; while it is
// false, the config has not been read yet. The client is borrowed, not owned, so it must outlive
// its use here.
struct StatState {
    bool endpointLoaded = false;
    std::optional<VemoStat::Endpoint> endpoint;
    std::optional<std::string> did;
    engine::http::HttpClient* client = nullptr;
    engine::Handle<VemoStatRunner> runner;
};

StatState& state() {
    static StatState s;
    return s;
}

double Now() {
    return engine::clock().monotonicSeconds();
}

// Asked anew for every try, so a client set between two tries takes the later one.
engine::http::HttpClient& Client() {
    return state().client ? *state().client : engine::http::HttpClient::instance();
}

}  // namespace

// One event on its way. The address is kept so that later tries fetch exactly the same text.
struct VemoStatSend {
    std::string url;
    int attempt = 1;
    std::shared_ptr<engine::http::HttpRequest> request;  // null while waiting to try again
    double retryAt = 0;                                  // monotonic seconds
};

namespace {

std::vector<std::unique_ptr<VemoStatSend>>& Sends() {
    static std::vector<std::unique_ptr<VemoStatSend>> sends;
    return sends;
}

}  // namespace

std::optional<VemoStat::Endpoint> VemoStat::loadEndpoint() {
    auto text = GameData::readBuiltinResource("StatConfig");
    if (!text) {
        engine::Log::error("StatConfig resource missing: statistics are off");
        return std::nullopt;
    }
    // Invalid JSON, a missing key and a value of the wrong type all throw and end in the handler
    // below; only the ranges need an explicit test.
    try {
        engine::json::Document doc = engine::json::parse(*text);
        Endpoint ep;
        ep.host = doc.at("host").get<std::string>();
        ep.port = doc.at("port").get<int>();
        if (!ep.host.empty() && ep.port >= 1 && ep.port <= 65535) return ep;
        engine::Log::error(
            "StatConfig unreadable, statistics are off: host must be set and port within 1..65535");
        return std::nullopt;
    } catch (const std::exception& e) {
        engine::Log::errorf("StatConfig unreadable, statistics are off: {}", e.what());
        return std::nullopt;
    }
}

void VemoStat::setEndpoint(std::optional<Endpoint> endpoint) {
    state().endpoint = std::move(endpoint);
    // Set even for an empty endpoint, so buildUrl neither reads the config again nor repeats its
    // error for each event.
    state().endpointLoaded = true;
}

void VemoStat::setHttpClient(engine::http::HttpClient* client) {
    state().client = client;
}

// The reference points into the shared state and holds until Reset clears the id.
const std::string& VemoStat::did() {
    auto& s = state();
    if (!s.did) {
        std::string vendor = VemoConnector().GetDid();
        s.did = vendor.empty() ? engine::Device::deviceId() : vendor;
    }
    return *s.did;
}

// An empty result means statistics are off, and Stat then sends nothing. The os key carries the
// SDK's channel number, or 0 without an SDK.
std::string VemoStat::buildUrl(const std::string& e, const std::optional<std::string>& other) {
    auto& s = state();
    if (!s.endpointLoaded) setEndpoint(loadEndpoint());
    if (!s.endpoint) return {};
    using engine::http::HttpClient;
    const int channel = SDK::current ? SDK::current->m_channel : 0;
    std::string url = "http://" + s.endpoint->host + ":" + std::to_string(s.endpoint->port) +
                      "/stat?event=" + HttpClient::encodeQueryValue(e) +
                      "&did=" + HttpClient::encodeQueryValue(did()) +
                      "&os=" + HttpClient::encodeQueryValue(std::to_string(channel));
    if (other) url += "&other=" + HttpClient::encodeQueryValue(*other);
    return url;
}

void VemoStat::StatLogin() {
    Stat("login", std::nullopt);
}

void VemoStat::StatAd(int type) {
    Stat("ad", std::to_string(type));
}

void VemoStat::Stat(const std::string& e, const std::optional<std::string>& other) {
    std::string url = buildUrl(e, other);
    if (url.empty()) return;
    ensureRunner();
    auto send = std::make_unique<VemoStatSend>();
    send->url = std::move(url);
    send->request = Client().get(send->url);
    Sends().push_back(std::move(send));
}

void VemoStat::tick() {
    auto& sends = Sends();
    const double now = Now();
    for (auto& s : sends) {
        // No request means the send is waiting. A try started here is first polled on the next
        // tick.
        if (!s->request) {
            if (now >= s->retryAt) {
                ++s->attempt;
                s->request = Client().get(s->url);
            }
            continue;
        }
        if (!s->request->isDone()) continue;
        if (!s->request->isNetworkError()) {
            engine::Log::info("_Stat ok...");
            s.reset();
            continue;
        }
        // The count includes the first try, so the third failure drops the event.
        if (s->attempt >= retry) {
            s.reset();
            continue;
        }
        // A first try failing at second 1000 is repeated from 1120; if that one fails, the wait is
        // 2 * 120 = 240 seconds.
        s->retryAt = now + static_cast<double>(s->attempt) * retry_sec;
        s->request.reset();
    }
    // Finished sends were only set to null above, because erasing inside the loop would invalidate
    // its iterators.
    std::erase_if(sends, [](const auto& s) { return !s; });
}

size_t VemoStat::pendingCount() {
    return Sends().size();
}

// The HTTP client and the runner object are kept.
void VemoStat::Reset() {
    Sends().clear();
    auto& s = state();
    s.did.reset();
    s.endpoint.reset();
    s.endpointLoaded = false;
}

void VemoStat::ensureRunner() {
    auto& s = state();
    // A handle notices when the object has been destroyed, and a new one is then made.
    if (s.runner.alive()) return;
    engine::GameObject* go = engine::GameObject::create(kObjectName);
    engine::dontDestroyOnLoad(go);
    s.runner = engine::Handle<VemoStatRunner>(go->addComponent<VemoStatRunner>());
}
