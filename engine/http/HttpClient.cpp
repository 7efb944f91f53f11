/*
 * Runs HTTP GETs on one libcurl multi handle, which advances only inside tick(). get() builds an
 * easy handle whose callback and error buffer write straight into the request, keeps a raw pointer
 * to that request in active_, and hands shared ownership to the caller. Polling an unfinished
 * request ticks the whole client, so waiting for one moves the others on too. A transfer leaves
 * through remove(), called by tick() at completion or by abort(); that frees the easy handle and
 * clears owner_, after which the request no longer reaches for the client.
 */
#include "engine/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "engine/core/Hex.h"

namespace engine::http {

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const size_t n = size * count;
    if (body->size() + n > HttpClient::kMaxBody) return 0;  // curl ends it as a write error
    body->append(data, n);
    return n;
}

}  // namespace

HttpRequest::HttpRequest(HttpClient* owner, std::string url)
    : owner_(owner), url_(std::move(url)) {}

// libcurl holds raw pointers to this object, its body_ and its errbuf_, so an unfinished transfer
// must be detached before the members go. On a finished request abort() does nothing.
HttpRequest::~HttpRequest() {
    abort();
}

bool HttpRequest::isDone() const {
    if (!done_ && owner_) owner_->tick();
    return done_;
}

float HttpRequest::progress() const {
    if (done_) return 1.0f;
    // The length is cached once known; libcurl reports -1 until then. With 2500 of 10000 bytes
    // received the result is 0.25.
    if (expected_ == 0) {
        curl_off_t length = -1;
        if (easy_ &&
            curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                              &length) == CURLE_OK &&
            length > 0)
            const_cast<HttpRequest*>(this)->expected_ = static_cast<size_t>(length);
    }
    if (expected_ == 0) return 0.0f;
    return std::min(1.0f, static_cast<float>(body_.size()) / static_cast<float>(expected_));
}

void HttpRequest::abort() {
    if (done_) return;
    if (owner_) owner_->remove(this);
    done_ = true;
    networkError_ = true;
    error_ = "aborted";
}

HttpClient::HttpClient() {
    GlobalInit();
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    // Walks a copy, because abort() leads to remove(), which erases from active_. Callers may
    // still hold these requests afterwards, and the cleared owner_ keeps them off the dead client.
    for (HttpRequest* r : std::vector<HttpRequest*>(active_)) r->abort();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpClient& HttpClient::instance() {
    static HttpClient client;
    return client;
}

std::shared_ptr<HttpRequest> HttpClient::get(const std::string& url, int timeoutMs) {
    std::shared_ptr<HttpRequest> r(new HttpRequest(this, url));
    // A failed start still yields a request, already done and without an owner, so callers need no
    // null check.
    auto fail = [&](const std::string& why) {
        r->done_ = true;
        r->networkError_ = true;
        r->error_ = why;
        r->owner_ = nullptr;
        return r;
    };
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return fail("only http and https addresses are fetched");
    CURL* easy = curl_easy_init();
    if (!easy) return fail("cannot start a transfer");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Zero would mean no time limit to libcurl, hence the floor of 1 ms.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1, timeoutMs)));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r->body_);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, r->errbuf_);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, r.get());
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        return fail("cannot start a transfer");
    }
    r->easy_ = easy;
    active_.push_back(r.get());
    tick();
    return r;
}

void HttpClient::tick() {
    if (active_.empty()) return;
    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        CURL* easy = m->easy_handle;
        HttpRequest* r = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&r));
        // Copied out now, since the message does not survive the remove() below. Status and error
        // text are likewise read before remove() frees the easy handle.
        const CURLcode code = m->data.result;
        if (!r) continue;
        if (code == CURLE_OK) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r->status_);
        } else {
            r->networkError_ = true;
            r->error_ = r->errbuf_[0] ? r->errbuf_ : curl_easy_strerror(code);
        }
        remove(r);
        r->done_ = true;
    }
}

void HttpClient::remove(HttpRequest* r) {
    if (r->easy_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(r->easy_));
        curl_easy_cleanup(static_cast<CURL*>(r->easy_));
        r->easy_ = nullptr;
    }
    std::erase(active_, r);
    r->owner_ = nullptr;
}

std::string HttpClient::encodeQueryValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    // Works on bytes, not characters: "a b&c" becomes "a%20b%26c", and a two-byte UTF-8 letter
    // becomes two escapes.
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            appendHex(out, c, HexCase::Upper);
        }
    }
    return out;
}

}  // namespace engine::http
