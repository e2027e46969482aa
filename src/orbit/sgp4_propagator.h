// SGP4 behind the orbit core's seam: an element set in, a state for any
// time out, the state in the model's TEME frame, and the earth's rotation
// angle to turn it earth-fixed: Greenwich mean sidereal time (IAU 1982) at
// the instant, UT1 taken equal to UTC, polar motion neglected.
#pragma once

#include <memory>

#include "orbit/propagator.h"
#include "orbit/sgp4/sgp4.h"
#include "records/records.h"

namespace vistrak {

// The status of the core that an SGP4 failure stands for.
ModelStatus sgp4_status(sgp4::Failure failure);

// The mean elements of an element set of vistrak.dat (its drag term taken
// as 0 when the set has none).
sgp4::MeanElements sgp4_elements(const ElementSet& set);

// Greenwich mean sidereal time (IAU 1982, gmst_rad), radians 0 .. 2 pi, at
// a time in days from Jan 0.0 UT of a year given as year - 1900.
double sgp4_earth_rotation_rad(int year_yy, double days);

class Sgp4Propagator final : public OrbitPropagator {
  public:
    explicit Sgp4Propagator(const ElementSet& set);

    // The orbit number counts the model's mean anomaly from the epoch's,
    // whole turns included, on from the set's epoch orbit number: it moves
    // on by one at each perigee, as the secular model's does.
    ModelStatus state_at(double days, OrbitState& state) const override;
    const ElementSet& elements() const override { return set_; }
    double earth_rotation_angle(double days) const override;

    // Why the model cannot start from this set (ok when it can).
    ModelStatus start_status() const;

  private:
    ElementSet set_;
    sgp4::Model model_;
    double jd_year_start_;  // Julian Date of Jan 0.0 UT of the epoch's year
};

// The SGP4 propagator of a set, or null with the status when the model
// cannot start from it.
std::unique_ptr<OrbitPropagator> make_sgp4_propagator(const ElementSet& set, ModelStatus& status);

}  // namespace vistrak
