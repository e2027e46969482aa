// Converted files loaded by vistrak's own element file reader, driven on a
// memory buffer with the clock set in the elements' epoch year: every line
// that vistrak-tle writes must load with the values of its source texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "child_process.h"
#include "driver/run.h"
#include "elements/element_file.h"
#include "published_sets.h"
#include "records/records.h"

namespace vistrak::tle {
namespace {

using vistrak_test::Outcome;
using vistrak_test::TempFolder;

const char* const goes_json =
    R"([{"OBJECT_NAME":"GOES 9","NORAD_CAT_ID":23581,"EPOCH":"2007-03-05T10:34:41.4264",)"
    R"("MEAN_MOTION":1.00273272,"ECCENTRICITY":0.0005013,"INCLINATION":3.0539,)"
    R"("RA_OF_ASC_NODE":81.7939,"ARG_OF_PERICENTER":249.2363,"MEAN_ANOMALY":150.1602,)"
    R"("REV_AT_EPOCH":4316,"MEAN_MOTION_DOT":-1.13e-6}])";

// Runs the reader's two stages over text with the clock in `year`; returns
// whether both accepted it, and what they wrote on the two streams.
bool load(const std::string& text, int year, std::string& out, std::string& err) {
    reset_program();
    sim_clock.year = static_cast<std::int16_t>(year);
    sim_clock.month = 9;
    sim_clock.day = 25;
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    std::FILE* o = std::tmpfile();
    std::FILE* e = std::tmpfile();
    streams.out = o;
    streams.err = e;
    LineReader reader{file, 1};
    bool ok = load_station(reader) && load_element_sets(reader);
    auto slurp = [](std::FILE* f) {
        std::string s;
        std::fflush(f);
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
        std::fclose(f);
        return s;
    };
    out = slurp(o);
    err = slurp(e);
    std::fclose(file);
    streams = Streams{};
    return ok;
}

TEST(ReaderRoundTrip, ConvertedFileLoadsWithTheSourceValues) {
    TempFolder dir;
    dir.write("iss.txt", iss_3le);
    dir.write("goes.json", goes_json);
    Outcome made =
        vistrak_test::run_child(VISTRAK_TLE_BINARY,
                                {"--now", "2008-09-25", "--station", "52.21 -0.09 20 CAMBRIDGE 0",
                                 "--beacon", "25544=145.800", "iss.txt", "goes.json"},
                                vistrak_test::in_folder(dir));
    ASSERT_EQ(made.status, 0) << made.err;
    std::string out, err;
    ASSERT_TRUE(load(made.out, 2008, out, err)) << err;
    EXPECT_EQ(out, " Elements converted 2008-09-25 by vistrak-tle from iss.txt, goes.json\n");
    EXPECT_EQ(station.latitude, 52.21);
    EXPECT_EQ(station.longitude, -0.09);
    EXPECT_STREQ(station.id, "CAMBRIDGE");
    ASSERT_EQ(element_table.next_slot, 3);
    // The values of the source texts, as the C library reads them.
    const ElementSet& iss = element_table.sets[1];
    EXPECT_STREQ(iss.name, "ISS");
    EXPECT_EQ(iss.epoch_year, 108);
    EXPECT_EQ(iss.epoch_day, 264.51782528);
    EXPECT_EQ(iss.eccentricity, 0.0006703);
    EXPECT_EQ(iss.decay, -0.00002182);
    EXPECT_EQ(iss.epoch_orbit, 56353.0);
    EXPECT_EQ(iss.beacon, 145.8);
    const ElementSet& goes = element_table.sets[2];
    EXPECT_STREQ(goes.name, "GOES-9");
    EXPECT_EQ(goes.epoch_year, 107);
    EXPECT_EQ(goes.epoch_day, 64.44075725);
    EXPECT_EQ(goes.decay, -1.13e-6);
    EXPECT_EQ(goes.mean_motion, 1.00273272);

    // Two years on, the reader refuses the first set: the check is a real one.
    EXPECT_FALSE(load(made.out, 2010, out, err));
    EXPECT_NE(err.find("The elements for satellite #1 (ISS) is not from the"), std::string::npos)
        << err;
}

}  // namespace
}  // namespace vistrak::tle
