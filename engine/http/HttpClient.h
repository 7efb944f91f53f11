// HTTP GET requests that never hold up the frame: libcurl's multi interface, driven with zero
// wait whenever a request is polled (or tick() is called) from the frame loop. A request is an
// AsyncOperation, so a routine can co_await it. Host names are looked up by libcurl's threaded
// resolver (Debian's build has it), so a slow lookup does not hold the frame either.
//
//   auto req = engine::http::HttpClient::instance().get("http://127.0.0.1:8080/stat?event=login");
//   co_await *req;                      // or poll req->isDone() each frame
//   if (req->isNetworkError()) ...      // no answer at all (refused, timed out, bad address)
//   else use req->status(), req->body()
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine/Routine.h"

namespace engine::http {

class HttpClient;

class HttpRequest final : public AsyncOperation {
public:
    ~HttpRequest() override;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Polls the client once (zero wait) and says whether this request has ended.
    bool isDone() const override;
    // Share of the body received, 0..1 (0 while the length is unknown).
    float progress() const override;

    // Only meaningful once done. Any HTTP status counts as an answer; a network error means
    // none came (refused, timed out, unknown host, malformed address).
    bool isNetworkError() const { return networkError_; }
    const std::string& error() const { return error_; }
    long status() const { return status_; }
    const std::string& body() const { return body_; }
    const std::string& url() const { return url_; }

    // Drops the transfer; the request then counts as done with the error "aborted".
    void abort();

private:
    friend class HttpClient;
    HttpRequest(HttpClient* owner, std::string url);

    HttpClient* owner_;
    std::string url_;
    void* easy_ = nullptr;
    bool done_ = false;
    bool networkError_ = false;
    std::string error_;
    long status_ = 0;
    std::string body_;
    size_t expected_ = 0;
    char errbuf_[256] = {};
};

class HttpClient {
public:
    // Largest body kept; a longer one ends the request with a network error.
    static constexpr size_t kMaxBody = 16 * 1024 * 1024;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a GET of an http:// or https:// address, ending with a network error after
    // `timeoutMs` (connect and transfer together).
    std::shared_ptr<HttpRequest> get(const std::string& url, int timeoutMs = 15000);
    // Moves every transfer on without waiting and marks the finished ones done.
    void tick();
    size_t activeCount() const { return active_.size(); }

    // The process's client for the game's requests.
    static HttpClient& instance();

    // Percent-encodes everything but the unreserved characters A-Z a-z 0-9 - . _ ~, so a value
    // cannot add keys, paths or fragments to a query.
    static std::string encodeQueryValue(std::string_view value);

private:
    friend class HttpRequest;
    void remove(HttpRequest* request);

    void* multi_ = nullptr;
    std::vector<HttpRequest*> active_;
};

}  // namespace engine::http
