// server/Metrics.h: the statistics port's /metrics read by a strict parser of the Prometheus
// text format; /healthz and a stop that serves what clients sent before it.
#include <gtest/gtest.h>

#include <httplib.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "server/GameRules.h"
#include "server/Random.h"
#include "server/Store.h"
#include "tests/server/ServerFixture.h"

namespace catsrv::test {
namespace {

// ---- a strict reader of the exposition ----------------------------------------------------------

struct Series {
    std::string name;
    // Sorted by label name, so the order in which labels were written affects neither the
    // duplicate check nor the lookup in Value.
    std::map<std::string, std::string> labels;
    double value = 0;
};
// A histogram's _bucket, _sum and _count samples all land in the one family named by its TYPE
// line, in the order they were read.
struct Family {
    std::string type;
    std::vector<Series> series;
};

// Throws on anything that is not a number of the format. The pattern is checked before std::stod
// because stod alone is too lenient: it reads "1abc" as 1 and also takes hexadecimal and leading
// spaces.
double ParseValue(const std::string& v) {
    if (v == "+Inf") return INFINITY;
    if (v == "-Inf") return -INFINITY;
    if (v == "NaN") return NAN;
    static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
    if (!std::regex_match(v, number)) throw std::runtime_error("bad value " + v);
    return std::stod(v);
}

// Every line must be a HELP, a TYPE or a sample of the family last typed; labels quoted with
// the format's escapes; no series twice; histograms cumulative with +Inf equal to _count.
std::map<std::string, Family> ParseExposition(const std::string& text) {
    // Checked up front, since std::getline returns a last line the same way with or without its
    // newline.
    if (text.empty() || text.back() != '\n') throw std::runtime_error("no final newline");
    static const std::regex help(R"(# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) (.*))");
    static const std::regex type(
        R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped))");
    // Group 1 is the name, group 3 the labels without their braces and group 4 the value. A
    // timestamp may follow and is ignored.
    static const std::regex sample(R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([^}]*)\})? (\S+)( -?\d+)?)");
    // Group 2 keeps the value with its escapes, and group 3 is the comma or empty at the end. The
    // closing quote is written with a backslash because a bare one right after the parenthesis
    // would end the raw string.
    static const std::regex label(R"(([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\\n]|\\[\\"n])*)\"(,|$))");
    std::map<std::string, Family> out;
    std::set<std::string> helped, seen;
    // The family last typed, empty until the first TYPE line. Once set it is always a key of out,
    // so the lookups through it add no families.
    std::string current;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        const std::string where = "line " + std::to_string(n) + ": " + line;
        std::smatch m;
        if (std::regex_match(line, m, help)) {
            if (!helped.insert(m[1]).second) throw std::runtime_error("second HELP, " + where);
        } else if (std::regex_match(line, m, type)) {
            // Only TYPE lines create entries in out, so an existing entry means the family was
            // typed before.
            if (out.count(m[1])) throw std::runtime_error("second TYPE, " + where);
            current = m[1];
            out[current].type = m[2];
        } else if (std::regex_match(line, m, sample)) {
            Series s{m[1], {}, ParseValue(m[4])};
            const Family* f = current.empty() ? nullptr : &out[current];
            // The suffixed names are accepted only under a histogram or summary. h_sum belongs to
            // a histogram h, while a_sum under a counter a is an error.
            const bool own =
                s.name == current || (f && (f->type == "histogram" || f->type == "summary") &&
                                      (s.name == current + "_bucket" ||
                                       s.name == current + "_sum" || s.name == current + "_count"));
            if (!own) throw std::runtime_error("sample outside its family, " + where);
            std::string labels = m[3];
            // Takes one label off the front per round. For port="game",id="2" the first round
            // leaves id="2" and the second leaves nothing, which ends the loop.
            for (std::smatch l; !labels.empty(); labels = l.suffix()) {
                // The search would skip over junk to find a label further on, so a match that does
                // not start at position 0 is refused too.
                if (!std::regex_search(labels, l, label) || l.position(0) != 0)
                    throw std::runtime_error("bad labels, " + where);
                if (!s.labels.emplace(l[1], l[2]).second)
                    throw std::runtime_error("label twice, " + where);
                if (l[3] == "" && l.suffix().length() > 0)
                    throw std::runtime_error("bad labels, " + where);
            }
            // The name plus the sorted labels identify a series, as in a|x=1. The value is left
            // out, so the same series with another value is still a duplicate.
            std::string key = s.name;
            for (const auto& [k, v] : s.labels) key += "|" + k + "=" + v;
            if (!seen.insert(key).second) throw std::runtime_error("series twice, " + where);
            out[current].series.push_back(std::move(s));
        } else {
            // Blank lines and plain comments end up here as well: only the three kinds of line
            // above are accepted.
            throw std::runtime_error("not the text format, " + where);
        }
    }
    // These checks wait for the whole text, because they depend on lines that may come anywhere in
    // it.
    for (const auto& [name, f] : out) {
        if (!helped.count(name)) throw std::runtime_error(name + " has no HELP");
        if (f.type != "histogram") continue;
        // Minus infinity lets any first finite bound pass. The -1 in inf and count means not seen,
        // so a histogram lacking either its +Inf bucket or its _count fails the comparison after
        // the loop.
        double last = -INFINITY, lastCount = 0, inf = -1, count = -1;
        for (const Series& s : f.series) {
            if (s.name == name + "_bucket") {
                // A bucket without "le" is refused as well, since at() throws for a missing key.
                double le = ParseValue(s.labels.at("le"));
                // Bounds must strictly rise, while counts may stay equal, as they do when a bucket
                // adds nothing. Counts of 2 at le="1" and then 1 at +Inf are refused.
                if (le <= last || s.value < lastCount)
                    throw std::runtime_error(name + ": buckets not ascending and cumulative");
                last = le, lastCount = s.value;
                if (std::isinf(le)) inf = s.value;
            } else if (s.name == name + "_count") {
                count = s.value;
            }
        }
        if (inf < 0 || inf != count) throw std::runtime_error(name + ": +Inf is not _count");
    }
    return out;
}

// A series that is absent reads as 0, so a difference comes out right for a counter that first
// appears between two scrapes. The labels must match in full: a call without labels finds only the
// series that has none.
double Value(const std::map<std::string, Family>& m, const std::string& family,
             const std::string& name, const std::map<std::string, std::string>& labels = {}) {
    auto f = m.find(family);
    if (f == m.end()) return 0;
    for (const Series& s : f->second.series)
        if (s.name == name && s.labels == labels) return s.value;
    return 0;
}

// The good text holds an escaped quote inside a label value, which the reader must not take for
// the end of the value. Each bad text breaks the rule named beside it.
TEST(MetricsFormatTest, TheStrictReaderRefusesWhatTheFormatDoesNot) {
    const std::string ok = "# HELP a_total A.\n# TYPE a_total counter\na_total{x=\"q\\\"\"} 1\n";
    EXPECT_NO_THROW(ParseExposition(ok));
    for (const char* bad : {
             "# HELP a A.\n# TYPE a counter\na 1",                           // no final newline
             "# HELP a A.\n# TYPE a counter\nb 1\n",                         // outside its family
             "# HELP a A.\n# TYPE a counter\na{x=\"1} 1\n",                  // unclosed quote
             "# HELP a A.\n# TYPE a counter\na{x=\"1\"} 1\na{x=\"1\"} 2\n",  // twice
             "# HELP a A.\n# TYPE a gauge\na one\n",                         // not a number
             "# HELP h H.\n# TYPE h histogram\nh_bucket{le=\"1\"} 2\nh_bucket{le=\"+Inf\"} 1\n"
             "h_sum 1\nh_count 1\n",     // not cumulative
             "# TYPE a counter\na 1\n",  // no HELP
         })
        EXPECT_ANY_THROW(ParseExposition(bad)) << bad;
}

// ---- the server's figures -----------------------------------------------------------------------

class MetricsTest : public ServerFixture {
protected:
    // Reports problems with EXPECT and ADD_FAILURE because gtest's ASSERT macros return void and
    // cannot be used in a function with a result. After a failure the map is empty and the caller
    // carries on with it.
    std::map<std::string, Family> Scrape() {
        httplib::Client http("127.0.0.1", server->statPort());
        auto r = http.Get("/metrics");
        EXPECT_TRUE(r);
        if (!r) return {};
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; version=0.0.4");
        try {
            return ParseExposition(r->body);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << r->body;
            return {};
        }
    }
};

TEST_F(MetricsTest, CountsWhatTheServerDid) {
    // The figures are the process's: the test reads what changed.
    auto before = Scrape();
    WireClient c;
    EnterNew(c);
    // The negative figure is out of range, yet it must be answered like the others. That is why
    // received messages, sent messages and timed saves all rise by 3, while the refusal counter
    // rises by 1.
    for (const char* gold : {"10", "20", "-5"}) {
        Tree save = NewMessage(SAVEINFO);
        save->Set("allInfo", SampleAllInfo(gold, {1}));
        ASSERT_TRUE(c.Call(*save, SAVEINFO));
    }
    // Scraped while the client is still connected, since the open connections gauge is expected to
    // show it.
    auto after = Scrape();
    auto delta = [&](const std::string& family, const std::string& name,
                     const std::map<std::string, std::string>& labels = {}) {
        return Value(after, family, name, labels) - Value(before, family, name, labels);
    };
    const std::string in = "catserver_messages_received_total",
                      out = "catserver_messages_sent_total";
    EXPECT_EQ(delta(in, in, {{"port", "game"}, {"id", "2"}}), 1);
    EXPECT_EQ(delta(in, in, {{"port", "game"}, {"id", "6"}}), 3);
    EXPECT_EQ(delta(out, out, {{"port", "game"}, {"id", "6"}}), 3);
    // Read as a total and not as a difference: the test body sends no version request of its own,
    // so the one counted here came from the fixture, before the first scrape.
    EXPECT_GE(Value(after, in, in, {{"port", "launch"}, {"id", "1"}}), 1);
    EXPECT_EQ(delta("catserver_save_seconds", "catserver_save_seconds_count"), 3);
    EXPECT_GT(delta("catserver_save_seconds", "catserver_save_seconds_sum"), 0);
    EXPECT_EQ(delta("catserver_refusals_total", "catserver_refusals_total",
                    {{"reason", "record_out_of_range"}}),
              1);
    EXPECT_EQ(delta("catserver_open_connections", "catserver_open_connections", {{"port", "game"}}),
              1);
    EXPECT_EQ(Value(after, "catserver_accounts", "catserver_accounts"), 1);
    // No storage error is provoked here, so this checks that the family is exposed even so; at()
    // throws if it is missing.
    EXPECT_EQ(after.at("catserver_storage_errors_total").type, "counter");
    // At least 1 MiB, or 1048576. The figure must be in bytes; the same memory given in pages or
    // kilobytes would be far smaller.
    EXPECT_GT(Value(after, "process_resident_memory_bytes", "process_resident_memory_bytes"),
              1 << 20);

    c.Close();
    // The server notices the close in its own time, so this waits up to 100 times 5 ms, half a
    // second, before the gauge is read again.
    for (int i = 0; i < 100 && server->openConnections() > 0; ++i) usleep(5000);
    EXPECT_EQ(Value(Scrape(), "catserver_open_connections", "catserver_open_connections",
                    {{"port", "game"}}),
              Value(before, "catserver_open_connections", "catserver_open_connections",
                    {{"port", "game"}}));
}

// ---- health and a graceful stop -----------------------------------------------------------------

class StopTest : public ServerFixture {
protected:
    // Must outlast the test's own steps during the stop: the health polling alone can sleep for 2
    // seconds before the rest of the frame is sent.
    void Configure(ServerConfig& c) override { c.stopTimeoutSeconds = 5; }
};

TEST_F(StopTest, AFrameHalfSentAtTheStopIsServedAndHealthSaysStopping) {
    httplib::Client http("127.0.0.1", server->statPort());
    auto ok = http.Get("/healthz");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "ok\n");

    // Frames are scrambled here and sent raw, so one can be cut in two.
    WireClient c;
    ASSERT_TRUE(c.Connect("127.0.0.1", keys.port));
    c.UseKeys(keys);
    // Encodes what the client sends, using sa1. The same object encodes both frames, in the order
    // they go out, while the client's own keys serve to read the replies.
    NetSpecial mine(NetSide::Client);
    mine.change_earr(keys.sa1);
    std::vector<uint8_t> frame;
    EncodeFrame(*EnterRequest(""), mine, frame);
    ASSERT_TRUE(c.SendRaw(frame));
    Tree entered = c.Receive();
    ASSERT_TRUE(entered);
    const std::string acc = entered->Get("acc")->ToString();
    frame.clear();
    Tree save = NewMessage(SAVEINFO);
    save->Set("allInfo", SampleAllInfo("777", {1, 2}));
    EncodeFrame(*save, mine, frame);
    // The halves join up to exactly the frame. An odd size puts the extra byte in the second half:
    // 101 bytes split into 50 and 51.
    const std::vector<uint8_t> head(frame.begin(), frame.begin() + frame.size() / 2),
        rest(frame.begin() + frame.size() / 2, frame.end());
    ASSERT_TRUE(c.SendRaw(head));

    // Runs on its own thread, so that this one can poll the health page and finish the frame while
    // the stop is under way.
    std::thread stopper([&] { server->Stop(); });
    std::string health;
    // The second half is held back until the server reports that it is stopping, which proves the
    // frame was completed during the stop and not before it. Up to 400 polls are made, 5 ms apart.
    for (int i = 0; i < 400 && health != "stopping\n"; ++i) {
        auto r = http.Get("/healthz");
        health = r ? r->body : "";
        if (health != "stopping\n") usleep(5000);
    }
    EXPECT_EQ(health, "stopping\n") << "a load balancer is not told to look elsewhere";

    ASSERT_TRUE(c.SendRaw(rest));
    Tree ack = c.Receive(3000);
    ASSERT_TRUE(ack) << "the frame in flight was not served";
    EXPECT_EQ(MessageId(*ack), SAVEINFO);
    EXPECT_TRUE(ack->Get("SaveTime"));
    // The acknowledgement comes first and the close after it; nothing more is sent by the client
    // in between.
    EXPECT_TRUE(c.WaitClosed(3000)) << "a connection with nothing left was kept open";
    stopper.join();

    // Opened only after the stop has returned, so the record is what the stopped server left on
    // disk and not merely what it acknowledged.
    auto store = OpenSqliteStore(DbPath());
    auto id = store->FindAccount(HashHex(acc));
    ASSERT_TRUE(id);
    auto rec = store->LoadRecord(*id, RecordKind::AllInfo);
    ASSERT_TRUE(rec);
    // Searches the raw JSON with the quotes included, since gold is stored as a string.
    EXPECT_NE(rec->find("\"777\""), std::string::npos) << *rec;
}

}  // namespace
}  // namespace catsrv::test
