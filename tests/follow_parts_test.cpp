// The follow loop's pieces one by one: when --once ends, how often the
// view is painted and how, what a tick puts in the view, the working point
// of a transponder, and the station's parts made from the run's settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "follow/follow_setup.h"
#include "follow/follow_view.h"
#include "follow/once_end.h"
#include "follow/station_parts.h"

namespace {

using namespace vistrak;
using namespace vistrak::follow;

// Each case plays one run of --once as a row of ticks and checks the verdict after every tick, so
// a change of verdict at the wrong tick fails as well as a wrong ending.
TEST(FollowOnce, EndsWhenThePassHasSetAndThePartsSettled) {
    struct Step {
        bool known, over, settled;
        double real_s;
        OnceVerdict expected;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Taken from the code's own constant, so the cases keep their meaning if the limit is changed.
    const double limit = settle_limit_s;
    // The limit itself still counts as waiting. With the set first seen at 10.0 s, the tick at
    // 10.0 + limit goes on and ends as settled once the parts are. In the last case the set is
    // first seen at 1000.0 s, so 1000.0 + limit goes on and 1000.5 + limit, half a second past,
    // gives up.
    const Case cases[] = {
        {"no pass in the search", {{false, false, true, 0.0, OnceVerdict::no_pass}}},
        {"before and during the pass",
         {{true, false, true, 0.0, OnceVerdict::going_on},
          {true, false, false, 100.0, OnceVerdict::going_on}}},
        {"set and settled at once", {{true, true, true, 5.0, OnceVerdict::settled}}},
        {"settling within the limit",
         {{true, true, false, 10.0, OnceVerdict::going_on},
          {true, true, false, 10.0 + limit, OnceVerdict::going_on},
          {true, true, true, 10.0 + limit, OnceVerdict::settled}}},
        // The limit counts from the first tick after the set, not from the
        // run's start.
        {"a part that never settles",
         {{true, false, false, 0.0, OnceVerdict::going_on},
          {true, true, false, 1000.0, OnceVerdict::going_on},
          {true, true, false, 1000.0 + limit, OnceVerdict::going_on},
          {true, true, false, 1000.5 + limit, OnceVerdict::gave_up}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case: it has to remember when the set was first seen, and that
        // moment must not leak from one row into the next.
        OnceEnd once;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            EXPECT_EQ(once.at(s.known, s.over, s.settled, s.real_s), s.expected) << "step " << i;
        }
    }
}

// A frame with a fixed moment and station, so the tests below can spell out the clock line letter
// by letter. Fields not set here keep their defaults; the tests fill in what they look at.
FollowFrame small_frame() {
    FollowFrame f;
    f.name = "ISS";
    f.slot = 6;
    f.utc_s = 1'798'532'870.0;  // 2026-12-29 08:27:50 UTC
    std::snprintf(f.site.id, sizeof f.site.id, "W1AW");
    return f;
}

TEST(FollowScreen, PaintsInPlaceOnATerminalAndAPlainLineElsewhere) {
    const FollowFrame frame = small_frame();
    // Over the last drawing: home, every line cleared to its end, the rest
    // of the screen cleared below.
    const std::string painted = painted_screen(frame, ScreenSize{});
    const std::string body = screen_text(frame, ScreenSize{});
    // rfind with position 0 can match at the start alone, so this is a test of the prefix; find
    // would also accept a cursor home further on.
    ASSERT_EQ(painted.rfind("\x1b[H", 0), 0u);
    EXPECT_EQ(painted.substr(painted.size() - 3), "\x1b[J");
    std::size_t lines = 0;
    // Compared below with the number of clears standing directly before a newline. A line painted
    // without its clear would leave the tail of a longer earlier line on the screen.
    for (char c : body) lines += c == '\n';
    std::size_t cleared = 0;
    for (std::size_t at = painted.find("\x1b[K\n"); at != std::string::npos;
         at = painted.find("\x1b[K\n", at + 1))
        ++cleared;
    EXPECT_EQ(cleared, lines);
    // Without its clears, the painting is the text of the view.
    std::string bare = painted.substr(3, painted.size() - 6);
    // The three bytes of home and the three of the last clear are already cut off by the substr
    // above; what goes here is the three-byte clear of each line.
    for (std::size_t at = bare.find("\x1b[K"); at != std::string::npos; at = bare.find("\x1b[K"))
        bare.erase(at, 3);
    EXPECT_EQ(bare, body);

    struct Case {
        const char* what;
        bool terminal;
        double speed;
        std::vector<double> real_s;  // the ticks; the last one ends the run
        // One entry for each tick in real_s, read with the same index, so both lists must have the
        // same length.
        std::vector<bool> drawn;
    };
    // In the rehearsal the time counts from the last drawing: 0.1 and 0.19 come too soon after
    // 0.0, 0.2 is due, and 0.3 is again only 0.1 s later. 0.35 would be too soon as well, but it
    // is the last tick, and the final state must stay on the screen.
    const Case cases[] = {
        {"real time: every tick", true, 1.0, {0.0, 0.05, 0.1}, {true, true, true}},
        {"a rehearsal: at most every 0.2 s, and the last",
         true,
         60.0,
         {0.0, 0.1, 0.19, 0.2, 0.3, 0.35},
         {true, false, false, true, false, true}},
        {"not a terminal: a line every tick",
         false,
         600.0,
         {0.0, 0.001, 0.002},
         {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen carries the time of its last drawing from tick to tick, so a case needs its
        // own and must pass its ticks in order.
        FollowScreen screen(c.terminal, c.speed);
        for (std::size_t i = 0; i < c.real_s.size(); ++i) {
            // An empty text means that nothing is to be written at this tick. The third argument
            // marks the tick that ends the run.
            const std::string text = screen.text(frame, c.real_s[i], i + 1 == c.real_s.size());
            EXPECT_EQ(!text.empty(), c.drawn[i]) << "tick " << i;
            if (!text.empty()) {
                // The frame stays the same through all ticks, so one expected painting, made above
                // with the default size, serves for every drawn tick.
                EXPECT_EQ(text, c.terminal ? painted : plain_line(frame)) << "tick " << i;
            }
        }
    }
}

TEST(FollowScreen, ALineIsCutAtABlankWithinTheWidth) {
    struct Case {
        const char* line;
        std::size_t width;
        const char* cut;
    };
    // The first line is 22 columns long, with blanks after columns 10 and 17. Width 22 takes it
    // whole, 21 falls inside "km/s" and goes back to column 17, and 14 falls inside the number and
    // goes back to 10. In the "next try" line the semicolon before the cut goes too. The last two
    // have two-byte letters: four columns in six bytes, so counting bytes would cut the word at
    // width 4.
    const Case cases[] = {
        {"Range rate +1.234 km/s", 40, "Range rate +1.234 km/s"},
        {"Range rate +1.234 km/s", 22, "Range rate +1.234 km/s"},
        {"Range rate +1.234 km/s", 21, "Range rate +1.234"},  // never "km/" or "+1.2"
        {"Range rate +1.234 km/s", 14, "Range rate"},
        {"next try in 2 s; radio: 'F 145800000' refused", 20, "next try in 2 s"},
        {"abcdefghij", 5, "abcde"},  // no blank: cut where the width ends
        {"\xc3\x9cr\xc3\xbcn sat\xc4\xb1\xc5\x9f", 6, "\xc3\x9cr\xc3\xbcn"},  // columns, not bytes
        {"\xc3\x9cr\xc3\xbcn", 4, "\xc3\x9cr\xc3\xbcn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << " in " << c.width);
        EXPECT_EQ(cut_to_width(c.line, c.width), c.cut);
    }
}

// The station's place under its name, as the pass list's header gives it
// (the file's longitude counts west positive): a longitude typed
// east-positive shows at once on the wrong side.
TEST(FollowScreen, TheHeaderSaysWhereTheStationIs) {
    struct Case {
        double latitude, longitude_west;
        const char* where;
    };
    // The sign picks the letter and the number is shown without it, to four decimals: -24.94 in
    // west-positive degrees gives 24.9400 E.
    for (const Case& c : {Case{41.7147, 72.7272, "    41.7147 N, 72.7272 W\n"},  // Newington
                          Case{60.17, -24.94, "    60.1700 N, 24.9400 E\n"},     // Helsinki
                          Case{60.17, 24.94, "    60.1700 N, 24.9400 W\n"},  // typed east-positive
                          Case{-33.8688, -151.2093, "    33.8688 S, 151.2093 E\n"}}) {
        FollowFrame frame = small_frame();
        frame.site.latitude = c.latitude;
        frame.site.longitude = c.longitude_west;
        const std::string text = screen_text(frame, ScreenSize{});
        SCOPED_TRACE(text);
        // The place follows the local clock on the same line. Adding 6 below skips " local" and
        // leaves the four blanks with which the expected text begins; its newline at the end
        // proves that nothing comes after the place.
        const std::size_t clocks = text.find(" local    ");
        ASSERT_NE(clocks, std::string::npos);
        EXPECT_EQ(text.substr(clocks + 6, std::string(c.where).size()), c.where);
        // Within 80 columns.
        const std::size_t begin = text.rfind('\n', clocks) + 1;
        EXPECT_LE(text.find('\n', clocks) - begin, 80u);
    }
}

TEST(FollowScreen, TheNextPassesAreShownInUtcAndOnTheStationsClock) {
    FollowFrame frame = small_frame();  // 2026-12-29 08:27:50 UTC
    // The local times expected below rest on the fixed offset and not on a time zone: 08:27:50 UTC
    // less 5 hours is 03:27:50.
    frame.site.utc_from_zone = false;
    frame.site.utc_offset = 5;  // the local clock plus 5 hours gives UTC
    Pass later;
    later.rise.utc_s = frame.utc_s + 7200.0;  // 10:27:50 UTC, 05:27:50 on the station's clock
    later.set.utc_s = later.rise.utc_s + 600.0;
    frame.later = {later};
    const std::string text = screen_text(frame, ScreenSize{});
    EXPECT_NE(text.find("2026-12-29 08:27:50 UTC    2026-12-29 03:27:50 local    "),
              std::string::npos)
        << text;
    // The newline in front pins the heading, and the row checked after it, to the start of a line,
    // so that the columns of both stay aligned.
    EXPECT_NE(text.find("\nNext passes, UTC       local                Rise az"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n  2026-12-29 10:27:50  2026-12-29 05:27:50  "), std::string::npos)
        << text;
}

// Low and high ends are equal, which makes this a transmitter on single frequencies and not a
// transponder with a passband.
radio::Transmitter fm_repeater() {
    radio::Transmitter t;
    t.downlink_low_hz = t.downlink_high_hz = 145'800'000;
    t.uplink_low_hz = t.uplink_high_hz = 145'990'000;
    t.mode = "FM";
    t.description = "voice";
    return t;
}

Pass pass_rising_at(double rise_utc_s) {
    Pass p;
    p.rise.utc_s = rise_utc_s;
    p.set.utc_s = rise_utc_s + 600.0;
    return p;
}

TEST(FollowFrame, ATickShowsTheDopplerOfItsRangeRateAndThePassesAfterTheNext) {
    FollowSetup setup;
    std::snprintf(setup.set.name, sizeof setup.set.name, "ISS");
    setup.transmitters = {fm_repeater()};
    setup.picked = 0;
    FollowFrame frame = opening_frame(setup);
    ASSERT_EQ(frame.transmitters.size(), 1u);
    EXPECT_EQ(frame.transmitters[0].label, "voice FM");
    EXPECT_TRUE(frame.transmitters[0].picked);

    const std::vector<Pass> passes = {pass_rising_at(1000.0), pass_rising_at(7000.0),
                                      pass_rising_at(13000.0), pass_rising_at(19000.0),
                                      pass_rising_at(25000.0)};
    FollowTick tick;
    tick.utc_s = 500.0;
    tick.have_point = true;
    // A positive range rate means the satellite is moving away, so the downlink arrives low and
    // the uplink has to be sent high to reach it on its nominal frequency.
    tick.point.look.range_rate_km_s = 6.2768;
    tick.have_pass = true;
    tick.pass = passes.front();
    show_moment(frame, tick, ModelStatus::ok, passes);
    // Received on f (1 - rr/c), sent on f / (1 - rr/c), c = 299792.458 km/s:
    // 145.8 MHz 3052.64 Hz low, 145.99 MHz 3056.68 Hz high.
    EXPECT_NEAR(frame.transmitters[0].receive_hz, 145'796'947.363, 0.01);
    EXPECT_NEAR(frame.transmitters[0].transmit_hz, 145'993'056.679, 0.01);
    // Of the five passes the first is the tick's own and is left out; the next three are shown, so
    // the one rising at 25000 falls off the end.
    ASSERT_EQ(frame.later.size(), 3u);
    EXPECT_EQ(frame.later[0].rise.utc_s, 7000.0);
    EXPECT_EQ(frame.later[2].rise.utc_s, 19000.0);

    // No position: no frequencies either, and one pass leaves none after it.
    tick.have_point = false;
    // The frame is the one filled above, on purpose: frequencies and passes of the earlier tick
    // must be cleared, not left standing. Zero stands for no frequency.
    show_moment(frame, tick, ModelStatus::decayed, {passes.front()});
    EXPECT_EQ(frame.transmitters[0].receive_hz, 0.0);
    EXPECT_EQ(frame.transmitters[0].transmit_hz, 0.0);
    EXPECT_EQ(frame.status, ModelStatus::decayed);
    EXPECT_TRUE(frame.later.empty());
}

TEST(FollowFrame, ATransponderIsWorkedAtItsPointAndTheUplinkThatGoesWithIt) {
    radio::Transmitter t;
    t.downlink_low_hz = 435'100'000;
    t.downlink_high_hz = 435'200'000;
    t.uplink_low_hz = 145'900'000;
    t.uplink_high_hz = 146'000'000;
    struct Case {
        const char* what;
        bool inverting;
        double point_hz;
        double downlink_hz, uplink_hz;  // worked by hand from the passbands' middles
    };
    // A point of 0 stands for the middle of the passband. 435.120 MHz lies 30 kHz below the
    // downlink's middle of 435.150; a linear transponder keeps that offset, 145.950 - 0.030 =
    // 145.920, and an inverting one mirrors it, 145.950 + 0.030 = 145.980.
    const Case cases[] = {
        {"linear, the middle", false, 0.0, 435'150'000.0, 145'950'000.0},
        {"linear, 30 kHz below the middle", false, 435'120'000.0, 435'120'000.0, 145'920'000.0},
        {"inverting, the middle", true, 0.0, 435'150'000.0, 145'950'000.0},
        {"inverting, 30 kHz below the middle", true, 435'120'000.0, 435'120'000.0, 145'980'000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.inverting = c.inverting;
        double down = 0.0, up = 0.0;
        working_frequencies(t, c.point_hz, down, up);
        EXPECT_NEAR(down, c.downlink_hz, 1e-3);
        EXPECT_NEAR(up, c.uplink_hz, 1e-3);
    }
    // A single-frequency transmitter is worked on its own frequencies.
    double down = 0.0, up = 0.0;
    // The point given lies off the transmitter's own downlink and must have no effect, hence the
    // exact comparison.
    working_frequencies(fm_repeater(), 145'000'000.0, down, up);
    EXPECT_EQ(down, 145'800'000.0);
    EXPECT_EQ(up, 145'990'000.0);
}

TEST(StationParts, MadeFromTheSettingsWithOneFormOfStatusLine) {
    struct Case {
        const char* what;
        bool rotator, radio;
        int picked;
        // How each part's status line begins, in the order of the parts; the length of the list is
        // also the number of parts expected.
        std::vector<std::string> lines_begin;
    };
    // The rotator is asked for with no transmitter picked (-1), since pointing needs no frequency;
    // the cases with the radio pick the first one.
    const Case cases[] = {
        {"none asked for", false, false, 0, {}},
        {"the rotator", true, false, -1, {"rotator: "}},
        {"the radio", false, true, 0, {"radio: "}},
        {"both, the rotator first", true, true, 0, {"rotator: ", "radio: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FollowSetup setup;
        setup.transmitters = {fm_repeater()};
        setup.picked = c.picked;
        // Port 9 of the loopback: nothing is tried before the first tick.
        if (c.rotator) setup.rotator.emplace().endpoint = {"127.0.0.1", 9};
        // A part is made where its settings are present; left unset, they stand for a part that
        // was not asked for.
        if (c.radio) setup.radio.emplace().endpoint = {"127.0.0.1", 9};
        const auto parts = station_parts(setup);
        ASSERT_EQ(parts.size(), c.lines_begin.size());
        for (std::size_t i = 0; i < parts.size(); ++i)
            EXPECT_EQ(parts[i]->status_line(0.0).rfind(c.lines_begin[i], 0), 0u)
                << parts[i]->status_line(0.0);
    }
}

}  // namespace
