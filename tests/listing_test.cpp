// Element listing: labels, value layout, the epoch year in four digits.
#include <string>

#include "console_session.h"

namespace vistrak::testing {
namespace {

using Listing = ConsoleSession;

// The fields get values that differ from each other, so two lines swapped in the listing would
// show. The decay of -1.5e-6 needs the ten decimals to be seen at all.
TEST_F(Listing, EveryValueInItsLineAndColumn) {
    int slot = add_set("AO-10");
    ElementSet& set = element_table.sets[slot];
    // Stored as years since 1900; the listing adds 1900 and shows 1985.
    set.epoch_year = 85;
    set.epoch_day = 123.5;
    set.epoch_orbit = 4567.0;
    set.inclination = 26.5;
    set.raan = 315.25;
    set.eccentricity = 0.6;
    set.arg_perigee = 180.125;
    set.mean_anomaly = 0.0;
    set.mean_motion = 2.05877;
    set.decay = -1.5e-6;
    set.beacon = 145.81;
    print_element_set(static_cast<std::int16_t>(slot));
    // %20.10lf and %9s applied by hand: the colons stand in column 21.
    EXPECT_EQ(out_text(),
              "\n"
              "Name                :     AO-10\n"
              "Epoch year          :      1985\n"
              "Epoch day           :       123.5000000000\n"
              "Epoch orbit         :      4567.0000000000\n"
              "Inclination         :        26.5000000000\n"
              "RAAN                :       315.2500000000\n"
              "Eccentricity        :         0.6000000000\n"
              "Argument of perigee :       180.1250000000\n"
              "Mean anomoly        :         0.0000000000\n"
              "Mean motion         :         2.0587700000\n"
              "Decay rate          :        -0.0000015000\n"
              "Beacon frequency    :       145.8100000000\n"
              "\n");
    EXPECT_EQ(err_text(), "");
}

TEST_F(Listing, EpochYearInFourDigits) {
    struct Case {
        std::int16_t stored;
        const char* line;
    };
    const Case cases[] = {
        {85, "Epoch year          :      1985\n"},   {126, "Epoch year          :      2026\n"},
        {0, "Epoch year          :      1900\n"},    {1900, "Epoch year          :      1900\n"},
        {1999, "Epoch year          :      1999\n"},
    };
    int slot = add_set("X");
    // Stored years below 1900 count from 1900, so 126 lists as 2026 and 0 as 1900. From 1900 on
    // the value is listed as it stands.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        element_table.sets[slot].epoch_year = c.stored;
        // The captured output grows from case to case, so what was there before is cut off. Stored
        // 0 and 1900 expect the same line, and without the cut the second could pass on the output
        // of the first.
        std::string before = out_text();
        print_element_set(static_cast<std::int16_t>(slot));
        std::string listed = out_text().substr(before.size());
        EXPECT_NE(listed.find(c.line), std::string::npos) << listed;
    }
}

TEST_F(Listing, NamesRightAlignedAndTwoEmptyLinesBetweenSets) {
    add_set("ISS");
    add_set("OSCAR-13X");
    // Slots are numbered from 1 in the order the sets were added.
    print_element_set(1);
    print_element_set(2);
    const std::string out = out_text();
    EXPECT_NE(out.find("Name                :       ISS\n"), std::string::npos);
    // Three line ends make two empty lines: the first ends the beacon line, the second is the
    // closing empty line of one set and the third the opening one of the next. OSCAR-13X fills the
    // 9 columns exactly.
    EXPECT_NE(out.find("Beacon frequency    :         0.0000000000\n\n\n"
                       "Name                : OSCAR-13X\n"),
              std::string::npos);
}

}  // namespace
}  // namespace vistrak::testing
