// Downloads that servers welcome: the record of each address's last
// download beside the element file, no second download of an address within
// two hours, conditional requests, and the answers that mean "not modified"
// (304, and CelesTrak's 403 whose text says so) against those that are
// failures; all against a local HTTP server on 127.0.0.1 that counts the
// requests and reads their headers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "child_process.h"
#include "fetch_memory.h"
#include "local_http_server.h"
#include "published_sets.h"

namespace vistrak::tle {
namespace {

using testing::HttpReply;
using testing::LocalHttpServer;
using vistrak_test::Outcome;
using vistrak_test::TempFolder;

TEST(FetchMemory, RecordsRoundTripAndDamagedLinesArePassedOver) {
    FetchMemory memory;
    memory.remember(
        {"https://celestrak.org/a", 1798200000, "Tue, 22 Dec 2026 10:00:00 GMT", "\"5f3-1a\""});
    memory.remember({"https://celestrak.org/b", 1798200100, "", "W/\"x\""});
    memory.remember({"https://celestrak.org/a", 1798207300, "Tue, 22 Dec 2026 12:00:00 GMT", ""});
    const FetchMemory again = FetchMemory::from_text(memory.text());
    ASSERT_EQ(again.records().size(), 2u) << memory.text();
    const FetchRecord* a = again.find("https://celestrak.org/a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->fetched, 1798207300);  // the later record took the place of the first
    EXPECT_EQ(a->last_modified, "Tue, 22 Dec 2026 12:00:00 GMT");
    EXPECT_EQ(a->etag, "");
    const FetchRecord* b = again.find("https://celestrak.org/b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->etag, "W/\"x\"");
    EXPECT_EQ(again.find("https://celestrak.org/c"), nullptr);

    // Lines that no run of the converter writes: each passed over alone.
    const std::string damaged =
        "# a comment\n"
        "https://one\t100\tlm\tetag\n"
        "https://two\t-5\t\t\n"           // a time that is no count of seconds
        "https://three\t12x\t\t\n"        // nor is this
        "https://four\t100\t\n"           // a field missing
        "https://five\t100\t\t\textra\n"  // one too many
        "\t100\t\t\n"                     // no address
        "https://six\t200\t\t\r\n";       // a CR LF line end is a line end
    const FetchMemory read = FetchMemory::from_text(damaged);
    ASSERT_EQ(read.records().size(), 2u) << read.text();
    EXPECT_EQ(read.records()[0].url, "https://one");
    EXPECT_EQ(read.records()[0].etag, "etag");
    EXPECT_EQ(read.records()[1].url, "https://six");
    EXPECT_EQ(read.records()[1].etag, "");
}

TEST(FetchMemory, TheNextDownloadWaitsTwoHoursFromTheLast) {
    const FetchRecord last{"https://x", 10000, "", ""};
    struct Case {
        std::int64_t now;
        std::int64_t wait;
    };
    for (const Case& c : {
             Case{10000, 7200},  // just fetched
             Case{10001, 7199},
             Case{10000 + 7199, 1},
             Case{10000 + 7200, 0},  // two hours on: due
             Case{10000 + 90000, 0},
             Case{9999, 7200},  // the clock went back: one interval, never more
             Case{-50000, 7200},
         }) {
        EXPECT_EQ(seconds_before_next_fetch(last, c.now), c.wait) << c.now;
    }
    EXPECT_EQ(hours_minutes(7199), "1:59");
    EXPECT_EQ(hours_minutes(42 * 60 + 59), "0:42");
    // 1222336800 is 2008-09-25 10:00:00 UTC (the ISS set's epoch year).
    EXPECT_EQ(utc_time_text(1222336800), "2008-09-25 10:00:00 UTC");
    EXPECT_EQ(utc_time_text(1222336800 + 7200), "2008-09-25 12:00:00 UTC");
}

TEST(FetchMemory, AnErrorPageThatSaysNothingChangedIsNotModified) {
    struct Case {
        const char* body;
        bool not_updated;
    };
    for (const Case& c : {
             // CelesTrak's answer to a client that asks again too soon.
             Case{"GP data has not updated since your last successful download of "
                  "GROUP=amateur at 2026-12-22 10:00:03 UTC.\nData is updated once every 2 "
                  "hours.\n",
                  true},
             Case{"<p>The data has not been updated since your last download.</p>", true},
             Case{"304 NOT MODIFIED", true},
             Case{"Forbidden", false},
             Case{"Access denied: too many requests from your address", false},
             Case{"", false},
         }) {
        EXPECT_EQ(says_not_updated(c.body), c.not_updated) << c.body;
    }
    // Only the first KiB is read.
    EXPECT_FALSE(says_not_updated(std::string(1024, ' ') + "has not updated"));
}

#if VISTRAK_TLE_HAVE_CURL

// No proxy of the machine may stand between the program and 127.0.0.1.
const std::vector<std::string> no_proxy = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                           "ALL_PROXY",  "no_proxy=*",  "NO_PROXY=*"};

// 2008-09-25 10:00:00 UTC, as the server's Last-Modified.
const std::string last_modified = "Thu, 25 Sep 2008 10:00:00 GMT";
const std::string etag = "\"iss-1\"";

bool has_header(const std::string& request, const std::string& header) {
    auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    return lower(request).find("\r\n" + lower(header) + "\r\n") != std::string::npos;
}

// A server of one set that counts its requests and keeps them. The first
// request of each path is answered with the set, its Last-Modified and
// ETag; later ones as the path says: /304 with 304 when both come back,
// /celestrak with CelesTrak's 403, /blocked with a plain 403, /down with
// 503.
class CountingServer {
  public:
    CountingServer()
        : server_([this](const std::string& path, const std::string& request) {
              return answer(path, request);
          }) {}
    std::string url(const std::string& path) const { return server_.url(path); }
    int port() const { return server_.port(); }
    std::vector<std::string> requests(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_[path];
    }

  private:
    HttpReply answer(const std::string& path, const std::string& request) {
        std::size_t count = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_[path].push_back(request);
            count = requests_[path].size();
        }
        const std::string body = iss_3le;
        const HttpReply whole = {
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nLast-Modified: " + last_modified +
                "\r\nETag: " + etag + "\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body,
            false};
        if (count == 1) return whole;
        auto page = [](const std::string& status, const std::string& text) {
            return HttpReply{
                "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                    std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text,
                false};
        };
        if (path == "/304") {
            if (has_header(request, "If-None-Match: " + etag) &&
                has_header(request, "If-Modified-Since: " + last_modified))
                return {"HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n", false};
            return whole;
        }
        if (path == "/celestrak")
            return page("403 Forbidden",
                        "GP data has not updated since your last successful download of "
                        "CATNR=25544 at 2008-09-25 10:00:00 UTC.\nData is updated once every 2 "
                        "hours.\n");
        if (path == "/blocked") return page("403 Forbidden", "Forbidden\n");
        if (path == "/down") return page("503 Service Unavailable", "try later\n");
        return page("404 Not Found", "not found\n");
    }

    std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> requests_;
    LocalHttpServer server_;
};

Outcome tle_at(const TempFolder& dir, const std::string& clock, std::vector<std::string> args) {
    args.insert(args.begin(), {"--now", "2008-09-25"});
    vistrak_test::Child child = vistrak_test::in_folder(dir);
    child.env = no_proxy;
    child.env.push_back("TZ=UTC");
    child.clock = clock;
    return vistrak_test::run_child(VISTRAK_TLE_BINARY, args, child);
}

// The ISS set is of 2008 day 264.51782528; on 2008-09-25 (day 269) it is
// 269 - 264.51782528 = 4.48 days old.
const std::string kept_line =
    "vistrak-tle: vistrak.dat kept as it is, its set 4.5 days old on "
    "2008-09-25\n";

// What a run says when the address was fetched AGO (h:mm) before 12:00 UTC.
std::string too_soon_line(const std::string& url, const std::string& ago) {
    return "vistrak-tle: " + url + ": fetched " + ago +
           " ago; servers publish new sets at most every two hours, the next download is "
           "allowed from 2008-09-25 12:00:00 UTC (--force-fetch fetches now)\n";
}

// The ISS set converted at 09:00 UTC for a station into the element file
// NAME in dir, no download yet: the file an update starts from.
void convert_before_update(const TempFolder& dir, const std::string& name) {
    dir.write("iss.3le", iss_3le);
    const Outcome made =
        tle_at(dir, "2008-09-25 09:00:00",
               {"--station", "52.21 -0.09 20 CAMBRIDGE auto", "-o", name, "iss.3le"});
    ASSERT_EQ(made.status, 0) << made.err;
}

TEST(DownloadManners, NoSecondFetchWithinTwoHoursThenAConditionalOne) {
    VISTRAK_SKIP_WITHOUT_LOOPBACK();
    struct Case {
        std::string path;
        int status;           // of the conditional fetch two hours on
        std::string message;  // its line before the file's age
        bool renews;          // the fetch counts as one: the next waits two hours again
    };
    const std::vector<Case> cases = {
        {"/304", 0, "not modified since its last download (HTTP 304)", true},
        {"/celestrak", 0,
         "not modified since its last download (HTTP 403, whose text says the data has not been "
         "updated)",
         true},
        {"/blocked", 1, "error: cannot fetch: the server answered HTTP 403 (Forbidden)", false},
        {"/down", 1, "error: cannot fetch: the server answered HTTP 503 (Service Unavailable)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CountingServer server;
        ASSERT_NE(server.port(), 0);
        TempFolder dir;
        const std::string url = server.url(c.path);
        const std::vector<std::string> args = {"-o", "vistrak.dat", "--force", "--url", url};

        // The first download: the whole set, remembered with its validators.
        Outcome first = tle_at(dir, "2008-09-25 10:00:00", args);
        ASSERT_EQ(first.status, 0) << first.err;
        const std::string made = dir.read("vistrak.dat");
        ASSERT_NE(made.find("ISS 108 264.51782528"), std::string::npos) << made;
        ASSERT_EQ(server.requests(c.path).size(), 1u);
        EXPECT_FALSE(has_header(server.requests(c.path)[0], "If-None-Match: " + etag));
        const FetchMemory record = FetchMemory::from_text(dir.read("vistrak.dat.fetch"));
        ASSERT_NE(record.find(url), nullptr) << dir.read("vistrak.dat.fetch");
        EXPECT_EQ(record.find(url)->fetched, 1222336800);
        EXPECT_EQ(record.find(url)->last_modified, last_modified);
        EXPECT_EQ(record.find(url)->etag, etag);

        // An hour and 18 minutes on: the server is not asked, the file stays.
        Outcome soon = tle_at(dir, "2008-09-25 11:18:00", args);
        EXPECT_EQ(soon.status, 0) << soon.err;
        EXPECT_EQ(soon.err, too_soon_line(url, "1:18") + kept_line);
        EXPECT_EQ(server.requests(c.path).size(), 1u);
        EXPECT_EQ(dir.read("vistrak.dat"), made);

        // Two hours on: asked again, with the validators of the last answer.
        Outcome later = tle_at(dir, "2008-09-25 12:00:00", args);
        EXPECT_EQ(later.status, c.status) << later.err;
        ASSERT_EQ(server.requests(c.path).size(), 2u);
        EXPECT_TRUE(has_header(server.requests(c.path)[1], "If-None-Match: " + etag))
            << server.requests(c.path)[1];
        EXPECT_TRUE(has_header(server.requests(c.path)[1], "If-Modified-Since: " + last_modified));
        const std::string said = c.status == 0 ? "vistrak-tle: " + url + ": " : url + ": ";
        EXPECT_EQ(later.err, said + c.message + "\n" + kept_line);
        EXPECT_EQ(dir.read("vistrak.dat"), made);

        // Ten minutes after that: a "not modified" renewed the record, a
        // failure did not (the sets are as old as before).
        Outcome after = tle_at(dir, "2008-09-25 12:10:00", args);
        EXPECT_EQ(server.requests(c.path).size(), c.renews ? 2u : 3u);
        EXPECT_EQ(after.err.find("fetched 0:10 ago") != std::string::npos, c.renews) << after.err;

        // --force-fetch asks at once.
        Outcome forced = tle_at(dir, "2008-09-25 12:11:00", [&] {
            std::vector<std::string> a = args;
            a.push_back("--force-fetch");
            return a;
        }());
        EXPECT_EQ(server.requests(c.path).size(), c.renews ? 3u : 4u) << forced.err;
        EXPECT_EQ(dir.read("vistrak.dat"), made);
    }
}

TEST(DownloadManners, WithoutTheElementFileTheRecordIsNotUsed) {
    VISTRAK_SKIP_WITHOUT_LOOPBACK();
    CountingServer server;
    ASSERT_NE(server.port(), 0);
    TempFolder dir;
    const std::string url = server.url("/304");
    ASSERT_EQ(tle_at(dir, "2008-09-25 10:00:00", {"-o", "vistrak.dat", "--url", url}).status, 0);
    // The file is gone: its record speaks of nothing, so the set is fetched
    // whole at once, without validators.
    std::remove((dir.path() + "/vistrak.dat").c_str());
    Outcome again = tle_at(dir, "2008-09-25 10:05:00", {"-o", "vistrak.dat", "--url", url});
    EXPECT_EQ(again.status, 0) << again.err;
    ASSERT_EQ(server.requests("/304").size(), 2u);
    EXPECT_FALSE(has_header(server.requests("/304")[1], "If-None-Match: " + etag));
    EXPECT_NE(dir.read("vistrak.dat").find("ISS 108 264.51782528"), std::string::npos);
    // On standard output nothing is remembered and nothing waits.
    Outcome out = tle_at(dir, "2008-09-25 10:06:00", {"--url", server.url("/down")});
    EXPECT_EQ(out.status, 0) << out.err;
    Outcome out2 = tle_at(dir, "2008-09-25 10:07:00", {"--url", server.url("/down")});
    EXPECT_EQ(out2.status, 1);
    EXPECT_EQ(server.requests("/down").size(), 2u);
}

TEST(DownloadManners, AnUpdateWaitsIsConditionalAndRefreshesTheHeading) {
    VISTRAK_SKIP_WITHOUT_LOOPBACK();
    CountingServer server;
    ASSERT_NE(server.port(), 0);
    TempFolder dir;
    ASSERT_NO_FATAL_FAILURE(convert_before_update(dir, "vistrak.dat"));
    const std::string url = server.url("/304");
    const std::vector<std::string> update = {"--update", "vistrak.dat", "--url", url};
    Outcome first = tle_at(dir, "2008-09-25 10:00:00", update);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string updated = dir.read("vistrak.dat");
    EXPECT_EQ(updated.substr(0, updated.find('\n')),
              "| Elements converted 2008-09-25 by vistrak-tle from " + url);

    Outcome soon = tle_at(dir, "2008-09-25 11:00:00", update);
    EXPECT_EQ(soon.status, 0) << soon.err;
    EXPECT_EQ(soon.err, too_soon_line(url, "1:00") + kept_line);
    EXPECT_EQ(server.requests("/304").size(), 1u);

    Outcome later = tle_at(dir, "2008-09-25 12:30:00", update);
    EXPECT_EQ(later.status, 0) << later.err;
    EXPECT_EQ(later.err, "vistrak-tle: " + url +
                             ": not modified since its last download (HTTP 304)\n" + kept_line);
    EXPECT_EQ(server.requests("/304").size(), 2u);
    EXPECT_EQ(dir.read("vistrak.dat"), updated);
}

// An element file reached through a symbolic link keeps its record beside
// the link's name, where the next run looks for it.
TEST(DownloadManners, AnUpdateThroughALinkFindsItsRecordAgain) {
    VISTRAK_SKIP_WITHOUT_LOOPBACK();
    CountingServer server;
    ASSERT_NE(server.port(), 0);
    TempFolder dir;
    ASSERT_NO_FATAL_FAILURE(convert_before_update(dir, "real.dat"));
    ASSERT_EQ(symlink("real.dat", (dir.path() + "/vistrak.dat").c_str()), 0);
    const std::string url = server.url("/304");
    const std::vector<std::string> update = {"--update", "vistrak.dat", "--url", url};
    ASSERT_EQ(tle_at(dir, "2008-09-25 10:00:00", update).status, 0);
    EXPECT_NE(dir.read("vistrak.dat.fetch").find(url), std::string::npos);
    const Outcome soon = tle_at(dir, "2008-09-25 10:30:00", update);
    EXPECT_EQ(soon.status, 0) << soon.err;
    EXPECT_NE(soon.err.find("fetched 0:30 ago"), std::string::npos) << soon.err;
    EXPECT_EQ(server.requests("/304").size(), 1u);
}

#endif  // VISTRAK_TLE_HAVE_CURL

}  // namespace
}  // namespace vistrak::tle
