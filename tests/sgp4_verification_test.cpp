// The SGP4/SDP4 model against the published verification set: every
// element set of tests/data/SGP4-VER.TLE at every time listed in
// tests/data/tcppver.out (the reference program's output), position within
// 1 m and velocity within 1 mm/s. Sets that the reference program could not
// carry to the end of their span must fail at the first time it did not
// list, with the reason it gave. The worst errors are printed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "orbit/sgp4/sgp4.h"

namespace {

using vistrak::sgp4::Failure;
using vistrak::sgp4::MeanElements;
using vistrak::sgp4::Model;

constexpr double position_tolerance_km = 1e-3;    // 1 m
constexpr double velocity_tolerance_km_s = 1e-6;  // 1 mm/s

std::string data_path(const char* name) { return std::string(VISTRAK_TEST_DATA) + "/" + name; }

double field(const std::string& line, std::size_t from, std::size_t count) {
    return std::strtod(line.substr(from, count).c_str(), nullptr);
}

// A mantissa with an assumed leading decimal point and a signed exponent:
// " 28098-4" is 0.28098e-4.
double assumed_point(const std::string& text) {
    std::string s = text;
    const std::size_t exp_at = s.find_last_of("+-");
    if (exp_at == std::string::npos || exp_at == 0 || s.find_first_not_of(' ') == exp_at) {
        return 0.0;
    }
    std::string mantissa = s.substr(0, exp_at);
    const int exponent = std::atoi(s.substr(exp_at).c_str());
    std::size_t digits = mantissa.find_first_of("0123456789");
    if (digits == std::string::npos) return 0.0;
    // The point goes in front of the first digit; a plain buffer keeps g++ 12's
    // -Wrestrict at -O3 quiet, which std::string::insert here is not.
    char with_point[64];
    std::snprintf(with_point, sizeof with_point, "%.*s.%s", static_cast<int>(digits),
                  mantissa.c_str(), mantissa.c_str() + digits);
    return std::strtod(with_point, nullptr) * std::pow(10.0, exponent);
}

struct VerificationSet {
    int number = 0;
    MeanElements elements;
    double step = 0.0;  // minutes between the listed times
};

// Column positions of the two-line format.
VerificationSet parse_set(const std::string& l1, const std::string& l2) {
    VerificationSet s;
    s.number = std::atoi(l1.substr(2, 5).c_str());
    const int yy = std::atoi(l1.substr(18, 2).c_str());
    const int year = yy < 57 ? 2000 + yy : 1900 + yy;
    s.elements.epoch_days_1950 = vistrak::sgp4::days_1950_to_year_start(year) + field(l1, 20, 12);
    s.elements.bstar = assumed_point(l1.substr(53, 8));
    s.elements.inclination_deg = field(l2, 8, 8);
    s.elements.raan_deg = field(l2, 17, 8);
    s.elements.eccentricity = std::strtod(("0." + l2.substr(26, 7)).c_str(), nullptr);
    s.elements.arg_perigee_deg = field(l2, 34, 8);
    s.elements.mean_anomaly_deg = field(l2, 43, 8);
    s.elements.mean_motion = field(l2, 52, 11);
    std::istringstream span(l2.substr(69));
    double start = 0, stop = 0;
    span >> start >> stop >> s.step;
    return s;
}

struct Listed {
    double minutes;
    double r[3], v[3];
};

// tcppver.out: a header line "NNNNN xx" per set, then lines of minutes,
// position and velocity (and orbit elements, not used here).
std::map<int, std::vector<std::vector<Listed>>> read_listing() {
    std::ifstream in(data_path("tcppver.out"));
    std::map<int, std::vector<std::vector<Listed>>> out;
    std::vector<Listed>* current = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("xx") != std::string::npos) {
            auto& blocks = out[std::atoi(line.c_str())];
            blocks.emplace_back();
            current = &blocks.back();
            continue;
        }
        std::istringstream row(line);
        Listed l{};
        if (current &&
            row >> l.minutes >> l.r[0] >> l.r[1] >> l.r[2] >> l.v[0] >> l.v[1] >> l.v[2]) {
            current->push_back(l);
        }
    }
    return out;
}

std::vector<VerificationSet> read_sets() {
    std::ifstream in(data_path("SGP4-VER.TLE"));
    std::vector<VerificationSet> sets;
    std::string line, first;
    while (std::getline(in, line)) {
        if (line.rfind("1 ", 0) == 0) first = line;
        if (line.rfind("2 ", 0) == 0 && !first.empty()) {
            sets.push_back(parse_set(first, line));
            first.clear();
        }
    }
    return sets;
}

// Where the reference program stopped: the first time its span asked for
// and it did not list, with the reason it reported (and the comment of the
// set in SGP4-VER.TLE where it names one).
struct ExpectedFailure {
    int number;
    double minutes;
    Failure reason;
};
const ExpectedFailure expected_failures[] = {
    {22312, 494.2028672, Failure::mean_eccentricity},  // drag drives e past 1
    {28350, 1560.0, Failure::mean_eccentricity},
    {28872, 55.0, Failure::decayed},                // "lost in 50 minutes"
    {29141, 440.0, Failure::decayed},               // "lost in under 420 min"
    {33333, 25.0, Failure::semi_latus_rectum},      // "check error code 4"
    {33334, 0.0, Failure::perturbed_eccentricity},  // fails at once
    {20413, 1844345.0, Failure::decayed},           // the far-future copy
};

const ExpectedFailure* expected_failure(int number, bool last_block) {
    for (const auto& f : expected_failures) {
        // 20413 is listed twice; only its second, far-future span decays.
        if (f.number == number && (number != 20413 || last_block)) return &f;
    }
    return nullptr;
}

TEST(Sgp4Verification, EverySetAtEveryListedTime) {
    const auto sets = read_sets();
    auto listing = read_listing();
    ASSERT_EQ(sets.size(), 33u) << "SGP4-VER.TLE not read whole";

    std::map<int, int> seen;
    double worst_r = 0.0, worst_v = 0.0;
    int worst_r_set = 0, worst_v_set = 0;
    double worst_r_t = 0.0, worst_v_t = 0.0;
    int compared = 0, failures_checked = 0;
    for (const auto& set : sets) {
        const int block = seen[set.number]++;
        ASSERT_LT(block, static_cast<int>(listing[set.number].size())) << set.number;
        const bool last_block = block + 1 == static_cast<int>(listing[set.number].size());
        const auto& rows = listing[set.number][block];
        const ExpectedFailure* fail = expected_failure(set.number, last_block);
        const Model model(set.elements);

        for (const auto& row : rows) {
            if (fail && row.minutes >= fail->minutes) continue;  // printed after the failure
            const auto s = model.propagate(row.minutes);
            ASSERT_EQ(s.failure, Failure::none)
                << set.number << " at " << row.minutes << ": " << failure_text(s.failure);
            double dr = 0.0, dv = 0.0;
            for (int k = 0; k < 3; ++k) {
                dr += (s.position_km[k] - row.r[k]) * (s.position_km[k] - row.r[k]);
                dv += (s.velocity_km_s[k] - row.v[k]) * (s.velocity_km_s[k] - row.v[k]);
            }
            dr = std::sqrt(dr);
            dv = std::sqrt(dv);
            EXPECT_LE(dr, position_tolerance_km) << set.number << " at " << row.minutes << " min";
            EXPECT_LE(dv, velocity_tolerance_km_s) << set.number << " at " << row.minutes << " min";
            if (dr > worst_r) worst_r = dr, worst_r_set = set.number, worst_r_t = row.minutes;
            if (dv > worst_v) worst_v = dv, worst_v_set = set.number, worst_v_t = row.minutes;
            ++compared;
        }
        if (fail) {
            const auto s = model.propagate(fail->minutes);
            EXPECT_EQ(s.failure, fail->reason)
                << set.number << " at " << fail->minutes << ": got " << failure_text(s.failure)
                << ", expected " << failure_text(fail->reason);
            for (int k = 0; k < 3; ++k) {
                EXPECT_TRUE(std::isfinite(s.position_km[k]) && std::isfinite(s.velocity_km_s[k]));
            }
            ++failures_checked;
        }
    }
    EXPECT_EQ(failures_checked, static_cast<int>(std::size(expected_failures)));
    EXPECT_GT(compared, 500);
    std::printf("verification: %d states compared, %d expected failures checked\n", compared,
                failures_checked);
    std::printf("worst position error %.3g mm (set %d at %.4f min)\n", worst_r * 1e6, worst_r_set,
                worst_r_t);
    std::printf("worst velocity error %.3g mm/s (set %d at %.4f min)\n", worst_v * 1e6, worst_v_set,
                worst_v_t);
}

// Element sets the theory cannot take fail at every time with the reason,
// and never produce a number that is not finite.
TEST(Sgp4Model, RefusesElementsOutsideTheTheory) {
    struct Case {
        const char* what;
        double eccentricity, mean_motion;
        Failure reason;
    };
    const Case cases[] = {
        {"eccentricity 1", 1.0, 15.5, Failure::mean_eccentricity},
        {"negative eccentricity", -0.01, 15.5, Failure::mean_eccentricity},
        {"eccentricity not a number", std::nan(""), 15.5, Failure::mean_eccentricity},
        {"mean motion 0", 0.001, 0.0, Failure::mean_motion},
        {"negative mean motion", 0.001, -1.0, Failure::mean_motion},
        {"mean motion infinite", 0.001, INFINITY, Failure::mean_motion},
    };
    for (const auto& c : cases) {
        MeanElements e;
        e.epoch_days_1950 = 27000.5;
        e.eccentricity = c.eccentricity;
        e.mean_motion = c.mean_motion;
        e.inclination_deg = 51.6;
        const Model m(e);
        for (double t : {0.0, 90.0, -1440.0}) {
            const auto s = m.propagate(t);
            EXPECT_EQ(s.failure, c.reason) << c.what << " at " << t;
            for (int k = 0; k < 3; ++k) {
                EXPECT_TRUE(std::isfinite(s.position_km[k])) << c.what;
                EXPECT_TRUE(std::isfinite(s.velocity_km_s[k])) << c.what;
            }
        }
    }
}

// The resonance integrator steps on from the last call's step or from the
// epoch, and either way a state does not depend on the times asked before
// it (a model shared by the table, the pass search and the charts is asked
// in any order).
TEST(Sgp4Model, DeepSpaceStateDoesNotDependOnEarlierCalls) {
    const auto sets = read_sets();
    int deep = 0;
    for (const auto& set : sets) {
        const Model m(set.elements);
        if (!m.deep_space()) continue;
        const double t = 3.5 * set.step + 5000.0;  // several 720-minute steps
        const auto first = m.propagate(t);
        m.propagate(-4000.0);
        m.propagate(10.0 * t);
        m.propagate(t / 3.0);  // the next call steps on from here
        const auto again = m.propagate(t);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(first.position_km[k], again.position_km[k]) << set.number;
            EXPECT_EQ(first.velocity_km_s[k], again.velocity_km_s[k]) << set.number;
        }
        ++deep;
    }
    EXPECT_GT(deep, 10);
}

}  // namespace
