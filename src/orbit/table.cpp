#include "orbit/table.h"

#include <cmath>

#include "clock/calendar.h"
#include "clock/clock.h"

namespace vistrak {

namespace {

// What the table's rows need of a slot's set besides the time: the secular
// model's constants (the sine and cosine of the inclination) and the
// sidereal time at the start of the epoch year, which for any year after
// 1999 is not in the sidereal table and would be worked out again on every
// row. Made on the slot's first row and again only when the set's
// inclination or epoch year changes, by the same functions as before, so
// the rows keep their bits. Together they were about a sixth of a row.
struct SlotConstants {
    bool made = false;
    double inclination = 0.0;     // of the set they were made from
    std::int16_t epoch_year = 0;  // of the set they were made from
    SecularConstants secular;
    double year_start_gmst_rev = 0.0;  // epoch_year_gmst_rev(epoch_year)
};
SlotConstants slot_constants[max_sets + 1];

const SlotConstants& constants_of(std::int16_t slot) {
    const ElementSet& set = element_table.sets[slot];
    SlotConstants& c = slot_constants[slot];
    if (!c.made || !(c.inclination == set.inclination) || c.epoch_year != set.epoch_year) {
        c.made = true;
        c.inclination = set.inclination;
        c.epoch_year = set.epoch_year;
        c.secular = secular_constants(set);
        c.year_start_gmst_rev = epoch_year_gmst_rev(set.epoch_year);
    }
    return c;
}

}  // namespace

void reset_orbit_table() {
    for (SlotConstants& c : slot_constants) c = SlotConstants{};
    set_table_model(OrbitModel::secular);
}

void setup_station() {
    two_pi = pi * 2.0;
    deg_to_rad = pi / 180.0;
    flattening = 1.0 / inverse_flattening;  // never applied twice

    const double lat = station.latitude * deg_to_rad;
    station.sin_lat = std::sin(lat);
    station.cos_lat = std::cos(lat);
    station.sin_lon = std::sin((-station.longitude) * deg_to_rad);
    station.cos_lon = std::cos(station.longitude * deg_to_rad);

    // Ellipsoid radius at the geodetic latitude, to first order in f.
    const double h = flattening / 2.0;
    station.radius_km =
        ((((std::cos(lat * 2.0) * h) - h) + 1.0) * earth_radius_km) + (station.height_m / 1000.0);

    // Geocentric latitude: tan(psi) = (1 - f)^2 tan(lat).
    const double psi =
        std::atan(((station.sin_lat * (1.0 - flattening)) * (1.0 - flattening)) / station.cos_lat);
    station.z_km = std::sin(psi) * station.radius_km;
    station.x_km = (std::cos(psi) * station.radius_km) * station.cos_lon;
    station.y_km = (std::cos(psi) * station.radius_km) * station.sin_lon;
}

void build_sidereal_table() {
    for (int i = 1; i < sidereal_years + 1; ++i) {
        const int year = 1980 + i;
        sidereal_table.slots[i].gmst_rev = gmst_rev_at_year_start(year);
        sidereal_table.slots[i].year_yy = static_cast<std::int16_t>(year - century_base);
    }
    sidereal_table.next_slot = sidereal_years + 1;
}

double epoch_year_gmst_rev(std::int16_t epoch_year) {
    bool found = false;
    double g0 = 0.0;
    for (int k = 1; k < sidereal_table.next_slot && k <= sidereal_years; ++k) {
        if (sidereal_table.slots[k].year_yy == epoch_year) {
            g0 = sidereal_table.slots[k].gmst_rev;
            found = true;
        }
    }
    return found ? g0 : gmst_rev_at_year_start(epoch_year + century_base);
}

// The two-digit years differ from the full ones by century_base, a multiple of 4,
// so counting on either scale gives the same differences.
double days_between_year_starts(int epoch_yy, int clock_yy) {
    return static_cast<double>(days_before_year(clock_yy) - days_before_year(epoch_yy));
}

void days_since_epoch_year(std::int16_t slot) {
    if (settings.realtime != 0) advance_clock();

    // The days before the clock's month by the model's own month formula,
    // kept with the model as it is stated rather than through the
    // calendar's month table: for months 1..12 both give the same whole
    // numbers, and this is the form the table's rows were checked against.
    const double m = clock_month();
    double days_before =
        (std::floor((m + 2.0) * 30.55) - (std::floor((m + 7.0) * 0.1) * 2.0)) - 91.0;
    const int yy = clock_year_yy();
    if (m > 2.0 && leap_year(yy, LeapRule::every_fourth_year)) days_before += 1.0;

    // Whole years from Jan 0.0 of the epoch year to Jan 0.0 of the clock's.
    const int epoch_yy = element_table.sets[slot].epoch_year;
    days_before += days_between_year_starts(epoch_yy, clock_year_yy());

    const double time_of_day = ((static_cast<double>(clock_hour()) / 24.0) +
                                (static_cast<double>(clock_minute()) / 1440.0)) +
                               (static_cast<double>(clock_second()) / seconds_per_day);
    pass_result.days = (time_of_day + static_cast<double>(clock_day())) + days_before;
}

Vector3 propagate(std::int16_t slot) {
    days_since_epoch_year(slot);
    const ElementSet& set = element_table.sets[slot];
    OrbitState state;
    secular_state(set, constants_of(slot).secular, pass_result.days, state);

    store_state(state, pass_result);
    return state.position;
}

void store_state(const OrbitState& state, PassResult& result) {
    result.orbit_real = state.orbit_real;
    result.orbit_number = state.orbit_number;
    result.phase = state.phase;
    result.mean_anomaly_rad = state.mean_anomaly_rad;
    result.ecc_anomaly = state.ecc_anomaly;
    result.sin_ecc_anomaly = state.sin_ecc_anomaly;
    result.cos_ecc_anomaly = state.cos_ecc_anomaly;
    result.radius_km = state.radius_km;
}

void store_look_angles(const LookAngles& look, PassResult& result) {
    result.range_km = look.range_km;
    result.elevation = look.elevation;
    result.azimuth = look.azimuth;
    result.sub_lon = look.sub_lon;
    result.sub_lat = look.sub_lat;
}

void compute_pass(std::int16_t slot) {
    const Vector3 p = propagate(slot);
    PassResult& result = pass_result;

    OrbitState state;
    state.position = p;
    state.radius_km = result.radius_km;
    const double g0 = constants_of(slot).year_start_gmst_rev;
    store_look_angles(look_angles(state, station, sidereal_angle_rad(g0, result.days)), result);
}

}  // namespace vistrak
