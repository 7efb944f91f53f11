// Usage events ("login" at every start, "ad" for every advert request) as HTTP GETs of
// /stat?event=..&did=..&os=..[&other=..] to the statistics endpoint. A send that gets no answer
// is tried again after 120 s and then 240 s; after three tries the event is dropped. Any HTTP
// status counts as delivered.
//
// Sends are stepped from the frame loop by the persistent object "VemoStat go" (or by tick()
// where no engine runs). Query values are percent-encoded, so a device id or a placement text
// cannot add keys to the request.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/http/HttpClient.h"

class VemoStat {
public:
    static constexpr int retry = 3;
    static constexpr int retry_sec = 120;
    static constexpr const char* kObjectName = "VemoStat go";

    // The statistics endpoint from <config folder>/StatConfig.json ({"host": .., "port": ..});
    // a missing or broken file turns the statistics off with one logged error.
    struct Endpoint {
        std::string host;
        int port = 0;
    };
    static std::optional<Endpoint> loadEndpoint();
    // Tests and the program may set it directly; nothing means "no statistics".
    static void setEndpoint(std::optional<Endpoint> endpoint);

    static void StatLogin();
    static void StatAd(int type);
    // `other` is left out of the request when null.
    static void Stat(const std::string& e, const std::optional<std::string>& other);

    // The device id: the vendor's, else the engine's device id; looked up once per run.
    static const std::string& did();
    // The address a send of this event would fetch.
    static std::string buildUrl(const std::string& e, const std::optional<std::string>& other);

    // Moves every send on: polls its request, or starts the next try when its wait is over.
    static void tick();
    static size_t pendingCount();
    // Forgets every send and the cached id (a test's fresh start).
    static void Reset();

    // Where requests go; the shared client unless a test gives its own.
    static void setHttpClient(engine::http::HttpClient* client);

private:
    static void ensureRunner();
};
