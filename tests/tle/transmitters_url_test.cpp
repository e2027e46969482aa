// --transmitters from an address: the SatNOGS DB's list downloaded from a
// local server gives the same vistrak.trx as the same list read from a
// file, and a download that fails is a message while the element file is
// still written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "local_http_server.h"
#include "published_sets.h"

namespace vistrak::tle {
namespace {

using testing::LocalHttpServer;
using vistrak_test::Outcome;
using vistrak_test::TempFolder;

#if VISTRAK_TLE_HAVE_CURL

const std::string list_json =
    R"([{"uuid": "u1", "description": "FM repeater", "alive": true, "type": "Transceiver",
  "uplink_low": 145990000, "uplink_high": null, "downlink_low": 437800000,
  "downlink_high": null, "mode": "FM", "uplink_mode": "FM", "invert": false,
  "baud": null, "norad_cat_id": 25544, "status": "active"}])";

Outcome tle(const TempFolder& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--now", "2008-09-25"});
    vistrak_test::Child child = vistrak_test::in_folder(dir);
    child.env = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                 "ALL_PROXY",  "no_proxy=*",  "NO_PROXY=*"};
    return vistrak_test::run_child(VISTRAK_TLE_BINARY, args, child);
}

TEST(TransmittersUrl, ADownloadedListGivesWhatTheFileGives) {
    VISTRAK_SKIP_WITHOUT_LOOPBACK();
    LocalHttpServer server([](const std::string& path) {
        if (path == "/transmitters") return LocalHttpServer::ok(list_json);
        return testing::HttpReply{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false};
    });
    ASSERT_NE(server.port(), 0);
    TempFolder dir;
    dir.write("iss.3le", iss_3le);
    dir.write("tx.json", list_json);
    std::filesystem::create_directories(dir.file("a"));
    std::filesystem::create_directories(dir.file("b"));
    const Outcome a = tle(dir, {"--transmitters", "tx.json", "-o", "a/vistrak.dat", "iss.3le"});
    ASSERT_EQ(a.status, 0) << a.err;
    const Outcome b =
        tle(dir, {"--transmitters", server.url("/transmitters"), "-o", "b/vistrak.dat", "iss.3le"});
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(test_support::whole_file(dir.file("b/vistrak.dat")),
              test_support::whole_file(dir.file("a/vistrak.dat")));
    // The trx files differ only in the comment naming the source.
    std::string ta = test_support::whole_file(dir.file("a/vistrak.trx")),
                tb = test_support::whole_file(dir.file("b/vistrak.trx"));
    ASSERT_NE(ta.find("ISS       437.800000"), std::string::npos) << ta;
    EXPECT_EQ(ta.substr(ta.find("\nISS ")), tb.substr(tb.find("\nISS ")));

    // A list that is not there: a message, and the element file all the same.
    std::filesystem::create_directories(dir.file("c"));
    const Outcome c =
        tle(dir, {"--transmitters", server.url("/gone"), "-o", "c/vistrak.dat", "iss.3le"});
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.err.find("--transmitters " + server.url("/gone")), std::string::npos) << c.err;
    EXPECT_FALSE(test_support::whole_file(dir.file("c/vistrak.dat")).empty());
}

#endif

}  // namespace
}  // namespace vistrak::tle
