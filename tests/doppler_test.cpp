// Doppler tuning: the first-order forms against numbers worked by hand
// (f × rr / c written out below each case), against the exact relation of
// special relativity, and a linear transponder's uplink for an inverting and
// a non-inverting frequency plan.
#include "radio/doppler.h"

#include <gtest/gtest.h>

namespace {

using namespace vistrak::radio;

struct DopplerCase {
    const char* what;
    double sent_hz;
    double range_rate_km_s;
    double received_hz;  // f (1 - rr/c), by hand
    double uplink_hz;    // f / (1 - rr/c), by hand
};

// shift = f × rr / 299792.458 km/s; the uplink form adds the second-order
// term f (rr/c)^2 to it.
const DopplerCase doppler_cases[] = {
    // 145.8 MHz × 6 / 299792.458 = 2918.0187 Hz; (2.00138e-5)^2 × 145.8e6 = 0.0584 Hz
    {"2 m, approaching at 6 km/s", 145.8e6, -6.0, 145802918.0187, 145797082.0397},
    // 435.795 MHz × 7.2 / 299792.458 = 10466.3207 Hz; second order 0.2514 Hz
    {"70 cm, receding at 7.2 km/s", 435.795e6, 7.2, 435784533.6793, 435805466.5720},
    // 2401.5 MHz × 8 / 299792.458 = 64084.3340 Hz; second order 1.7101 Hz
    {"13 cm, approaching at 8 km/s", 2401.5e6, -8.0, 2401564084.3340, 2401435917.3761},
    {"at the culmination: no shift", 145.8e6, 0.0, 145.8e6, 145.8e6},
};

TEST(Doppler, FirstOrderFormsMatchTheHandWorkedShifts) {
    for (const DopplerCase& c : doppler_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(downlink_on_ground_hz(c.sent_hz, c.range_rate_km_s), c.received_hz, 1e-3);
        EXPECT_NEAR(uplink_from_ground_hz(c.sent_hz, c.range_rate_km_s), c.uplink_hz, 1e-3);
    }
}

TEST(Doppler, BothDirectionsStayWithinTheSecondOrderOfTheExactRelation) {
    // The exact relation differs from the first-order forms by f β²/2,
    // which is the bound checked (plus a millihertz of rounding); both
    // forms must also be on the right side of the shift: a receding
    // satellite is heard low and must be sent to high.
    for (const DopplerCase& c : doppler_cases) {
        SCOPED_TRACE(c.what);
        const double beta = c.range_rate_km_s / 299792.458;
        const double bound = c.sent_hz * beta * beta / 2.0 + 1e-3;
        const double exact_down = received_exact_hz(c.sent_hz, c.range_rate_km_s);
        const double exact_up = uplink_exact_hz(c.sent_hz, c.range_rate_km_s);
        EXPECT_NEAR(downlink_on_ground_hz(c.sent_hz, c.range_rate_km_s), exact_down, bound);
        EXPECT_NEAR(uplink_from_ground_hz(c.sent_hz, c.range_rate_km_s), exact_up, bound);
        // Sent up on the exact uplink, the signal arrives on f; the same
        // for the first-order pair within its bound.
        EXPECT_NEAR(received_exact_hz(exact_up, c.range_rate_km_s), c.sent_hz, 1e-3);
        EXPECT_NEAR(downlink_on_ground_hz(uplink_from_ground_hz(c.sent_hz, c.range_rate_km_s),
                                          c.range_rate_km_s),
                    c.sent_hz, 1e-3);
        if (c.range_rate_km_s > 0.0) {
            EXPECT_LT(downlink_on_ground_hz(c.sent_hz, c.range_rate_km_s), c.sent_hz);
            EXPECT_GT(uplink_from_ground_hz(c.sent_hz, c.range_rate_km_s), c.sent_hz);
        }
    }
    // The exact numbers at 2401.5 MHz and -8 km/s, by hand: with
    // b = 8 / c = 2.668513e-5 the received frequency is f (1 + b + b²/2) and
    // the uplink f (1 - b + b²/2), b²/2 = 3.5605e-10 (0.855 Hz).
    EXPECT_NEAR(received_exact_hz(2401.5e6, -8.0), 2401564085.1890, 1e-3);
    EXPECT_NEAR(uplink_exact_hz(2401.5e6, -8.0), 2401435916.5211, 1e-3);
}

struct TransponderCase {
    const char* what;
    Passbands plan;
    double point_hz;  // the chosen downlink, at the satellite
    double range_rate_km_s;
    double uplink_at_satellite_hz;  // by hand from the edges
    double receive_hz;              // by hand
    double transmit_hz;             // by hand
};

// RS-44: uplink 145.935-145.995 MHz, downlink 435.610-435.670 MHz,
// inverting. The point 435.650 MHz is 10 kHz above the downlink's middle
// (435.640 MHz), so the uplink is 10 kHz below the uplink's middle
// (145.965 MHz): 145.955 MHz. At +3 km/s the receiver is 435.650 MHz ×
// (1 - 1.000692e-5) = 435645640.484 Hz and the transmitter 145.955 MHz /
// (1 - 1.000692e-5) = 145956460.575 Hz.
// QO-100 (no Doppler to speak of in its orbit): uplink 2400.050-2400.300,
// downlink 10489.550-10489.800 MHz, not inverting; 10489.600 is 75 kHz
// below the middle 10489.675, so the uplink is 2400.175 - 0.075 =
// 2400.100 MHz.
// AO-7 mode A: uplink 145.850-145.950, downlink 29.400-29.500 MHz, not
// inverting; the middle 29.450 MHz gives the middle 145.900 MHz; at -4 km/s
// the receiver is 29.45 MHz × (1 + 1.334257e-5) = 29450392.939 Hz and the
// transmitter 145.9 MHz / (1 + 1.334257e-5) = 145898053.346 Hz.
const TransponderCase transponder_cases[] = {
    {"inverting RS-44, 10 kHz above the middle",
     {145.935e6, 145.995e6, 435.610e6, 435.670e6, true},
     435.650e6,
     3.0,
     145.955e6,
     435645640.4841,
     145956460.5750},
    {"inverting RS-44 approaching, same point",
     {145.935e6, 145.995e6, 435.610e6, 435.670e6, true},
     435.650e6,
     -5.5,
     145.955e6,
     435657992.4459,
     145952322.3550},
    {"non-inverting QO-100, 75 kHz below the middle",
     {2400.050e6, 2400.300e6, 10489.550e6, 10489.800e6, false},
     10489.600e6,
     0.0,
     2400.100e6,
     10489.600e6,
     2400.100e6},
    {"non-inverting AO-7 mode A at the middle",
     {145.850e6, 145.950e6, 29.400e6, 29.500e6, false},
     29.450e6,
     -4.0,
     145.900e6,
     29450392.9385,
     145898053.3459},
};

TEST(Doppler, TransponderUplinkFollowsTheChosenDownlink) {
    for (const TransponderCase& c : transponder_cases) {
        SCOPED_TRACE(c.what);
        const double up = transponder_uplink_hz(c.plan, c.point_hz);
        EXPECT_NEAR(up, c.uplink_at_satellite_hz, 1e-3);
        const Tuning t = tuning_at(c.point_hz, up, c.range_rate_km_s);
        EXPECT_NEAR(t.receive_hz, c.receive_hz, 1e-3);
        EXPECT_NEAR(t.transmit_hz, c.transmit_hz, 1e-3);
    }
}

TEST(Doppler, TransponderEdgesMapOntoEdges) {
    // Inverting: the low end of the downlink is heard from the high end of
    // the uplink; not inverting: low from low.
    const Passbands inverting{145.935e6, 145.995e6, 435.610e6, 435.670e6, true};
    EXPECT_NEAR(transponder_uplink_hz(inverting, 435.610e6), 145.995e6, 1e-3);
    EXPECT_NEAR(transponder_uplink_hz(inverting, 435.670e6), 145.935e6, 1e-3);
    EXPECT_NEAR(passband_middle_hz(inverting), 435.640e6, 1e-3);
    const Passbands upright{2400.050e6, 2400.300e6, 10489.550e6, 10489.800e6, false};
    EXPECT_NEAR(transponder_uplink_hz(upright, 10489.550e6), 2400.050e6, 1e-3);
    EXPECT_NEAR(transponder_uplink_hz(upright, 10489.800e6), 2400.300e6, 1e-3);
}

TEST(Doppler, AMissingLinkStaysZero) {
    const Tuning receive_only = tuning_at(137.1e6, 0.0, 4.0);
    EXPECT_EQ(receive_only.transmit_hz, 0.0);
    EXPECT_NEAR(receive_only.receive_hz, 137.1e6 * (1.0 - 4.0 / 299792.458), 1e-6);
    const Tuning send_only = tuning_at(0.0, 145.99e6, 4.0);
    EXPECT_EQ(send_only.receive_hz, 0.0);
    EXPECT_GT(send_only.transmit_hz, 145.99e6);
}

}  // namespace
