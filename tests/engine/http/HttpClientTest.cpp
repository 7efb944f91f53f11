// Tests of engine/http/HttpClient.h against a real HTTP server on 127.0.0.1.
#include "engine/http/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/support/RefusingPort.h"

namespace {

using engine::http::HttpClient;
using engine::http::HttpRequest;

// A server on a free loopback port, run on its own thread for the length of a test.
struct LocalServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Guards lastQuery and released, which the server's handlers and the test's own thread both
    // touch.
    std::mutex mutex;
    std::condition_variable cv;
    bool released = false;
    std::string lastQuery;

    // The order matters: handlers are registered before anything can arrive, and the port is bound
    // before the thread starts, so url() is right once the constructor returns. The final wait
    // keeps a test from sending requests to, or stopping, a server that is not yet running.
    LocalServer() {
        server.Get("/hello", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            lastQuery = req.get_param_value("v");
            res.set_content("hi there", "text/plain");
        });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no", "text/plain");
        });
        // Answers only once the test lets it, so the test can look at the client meanwhile.
        server.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate covers a release that came before the request as well as spurious
            // wake-ups. The limit of ten seconds keeps a handler from hanging for good if no
            // release comes.
            cv.wait_for(lock, std::chrono::seconds(10), [this] { return released; });
            res.set_content(std::string(100000, 'x'), "text/plain");
        });
        server.set_keep_alive_max_count(1);  // no idle connection holds up the stop
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        // Must come first: a handler still waiting in "/held" would otherwise delay the shutdown
        // until its own limit. Then stop() ends the listening loop, and only then can join()
        // return.
        release();
        server.stop();
        thread.join();
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the lock, so a handler cannot miss the change between testing the flag and
        // going to sleep.
        released = true;
        cv.notify_all();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
};

// Polls like the frame loop does, with a short pause between frames; bounded.
bool WaitDone(const HttpRequest& r, int frames = 5000) {
    // Up to 5000 pauses of at least 1 ms each, so a request that never finishes fails the test
    // after some seconds and does not hang it.
    for (int i = 0; i < frames && !r.isDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return r.isDone();
}

TEST(HttpClientTest, AnyStatusIsAnAnswerWithItsBody) {
    LocalServer s;
    HttpClient client;
    auto ok = client.get(s.url("/hello"));
    auto missing = client.get(s.url("/missing"));
    ASSERT_TRUE(WaitDone(*ok));
    ASSERT_TRUE(WaitDone(*missing));
    EXPECT_FALSE(ok->isNetworkError()) << ok->error();
    EXPECT_EQ(ok->status(), 200);
    EXPECT_EQ(ok->body(), "hi there");
    EXPECT_FLOAT_EQ(ok->progress(), 1.0f);
    EXPECT_FALSE(missing->isNetworkError());
    EXPECT_EQ(missing->status(), 404);
    // Finished requests leave the count although the test still holds both of them.
    EXPECT_EQ(client.activeCount(), 0u);
}

TEST(HttpClientTest, NoAnswerIsANetworkError) {
    const RefusingPort closed;
    HttpClient client;
    auto refused = client.get("http://127.0.0.1:" + std::to_string(closed.port()) + "/x");
    ASSERT_TRUE(WaitDone(*refused));
    // Nothing answered, so there is no status to report. This is the difference from the 404
    // above, which counts as a proper answer.
    EXPECT_TRUE(refused->isNetworkError());
    EXPECT_FALSE(refused->error().empty());

    auto scheme = client.get("file:///etc/passwd");
    // Checked without any waiting: a scheme the client does not take is settled before get()
    // returns.
    EXPECT_TRUE(scheme->isDone());
    EXPECT_TRUE(scheme->isNetworkError());

    LocalServer s;
    // The limit of 200 runs out long before the handler's ten seconds, so the request can end only
    // by its own timeout.
    auto slow = client.get(s.url("/held"), 200);
    ASSERT_TRUE(WaitDone(*slow));
    EXPECT_TRUE(slow->isNetworkError());
    // The first letter is left out so that the match works for either capitalisation.
    EXPECT_NE(slow->error().find("imed out"), std::string::npos) << slow->error();
}

TEST(HttpClientTest, PollingNeverWaitsForTheServer) {
    LocalServer s;
    HttpClient client;
    // The generous limit keeps a timeout from ending the request while the loop below expects it
    // to be pending.
    auto held = client.get(s.url("/held"), 20000);
    // The server sits on the request; each poll comes straight back undone.
    for (int frame = 0; frame < 50; ++frame) {
        EXPECT_FALSE(held->isDone());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(client.activeCount(), 1u);
    s.release();
    ASSERT_TRUE(WaitDone(*held));
    EXPECT_FALSE(held->isNetworkError()) << held->error();
    EXPECT_EQ(held->body().size(), 100000u);
}

TEST(HttpClientTest, AbortedAndDroppedRequestsLeaveTheClient) {
    LocalServer s;
    HttpClient client;
    auto held = client.get(s.url("/held"), 20000);
    // The server is still holding its answer, so the request is done through the abort alone, with
    // no wait for the other side.
    held->abort();
    EXPECT_TRUE(held->isDone());
    EXPECT_EQ(held->error(), "aborted");
    { auto dropped = client.get(s.url("/held"), 20000); }
    // One request was aborted but is still held, the other was dropped unfinished by its only
    // visible owner. Neither may stay in the client's count.
    EXPECT_EQ(client.activeCount(), 0u);
}

TEST(HttpClientTest, QueryValuesAreEncodedSoTheyCannotChangeTheRequest) {
    struct Case {
        const char* value;
        const char* encoded;
    } cases[] = {
        {"login", "login"},
        {"a-b.c_d~9", "a-b.c_d~9"},
        {"x&event=ad", "x%26event%3Dad"},
        {"a b/c?d#e", "a%20b%2Fc%3Fd%23e"},
        {"\r\nHost: evil", "%0D%0AHost%3A%20evil"},
        {"\xE7\x8C\xAB", "%E7%8C%AB"},
        {"", ""},
    };
    // Letters, digits and "-._~" pass unchanged, and every other byte becomes a percent sign and
    // two upper-case hex digits. Encoding goes byte by byte, so one character of three UTF-8 bytes
    // yields three groups.
    for (const auto& c : cases) EXPECT_EQ(HttpClient::encodeQueryValue(c.value), c.encoded);

    LocalServer s;
    HttpClient client;
    // Sent as 1%26v%3D2%20%23. Unencoded, the "&" would start a second parameter and the "#" would
    // cut off the rest.
    auto r = client.get(s.url("/hello?v=" + HttpClient::encodeQueryValue("1&v=2 #")));
    ASSERT_TRUE(WaitDone(*r));
    // The handler wrote lastQuery on a server thread. The lock is declared after s and so is
    // released before the server's destructor, which takes the same mutex in release().
    std::lock_guard<std::mutex> lock(s.mutex);
    EXPECT_EQ(s.lastQuery, "1&v=2 #");
}

}  // namespace
