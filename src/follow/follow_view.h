// The live view of one satellite: what is shown each second, drawn in place
// on a terminal or written as one plain line when standard output is a file
// or a pipe.
//
// The plain line, fields separated by one blank, always in this order:
//   TIME LOCAL NAME az AZ el EL range KM rate KM/S sub LAT LON orbit N
//   EVENT ... [tx K DOWN UP]...
// TIME is UTC as 2026-12-22T06:41:31Z, LOCAL the station's local clock
// HH:MM:SS; AZ and EL in degrees with two decimals, KM with one, KM/S with
// four (positive receding); LAT and LON the sub-satellite point, 41.23N and
// 72.12W; N the orbit number. EVENT is one of
//   rise-in H:MM:SS rise-az AZ max-el EL duration M:SS   before a pass
//   set-in H:MM:SS set-az AZ max-el EL                    during a pass
//   no-pass                                               none in the search
// and "no-position REASON" (blanks of the reason as "-") stands in for
// everything from az on when the
// model has no state. Each transmitter K (1, 2, ...) follows with its
// Doppler-corrected downlink and uplink in MHz, six decimals, or - for none.
#pragma once

#include <string>
#include <vector>

#include "orbit/propagator.h"
#include "passes/pass_search.h"
#include "records/records.h"

namespace vistrak::follow {

// One transmitter as the view shows it at this second.
struct TransmitterShown {
    std::string label;         // description and mode, already made harmless
    double receive_hz = 0.0;   // 0: no downlink
    double transmit_hz = 0.0;  // 0: no uplink
    bool picked = false;       // the one the radio is tuned to
};

// Everything one drawing of the view shows.
struct FollowFrame {
    std::string name;  // the satellite's name, made harmless
    int slot = 0;
    const char* model_name = "secular";
    Station site;  // for the local time and the station's name
    double utc_s = 0.0;
    bool have_point = false;
    SkyPoint point;  // the look at utc_s, when have_point
    ModelStatus status = ModelStatus::ok;
    bool have_pass = false;   // a pass is up or coming in the search
    Pass pass;                // the one up now, or the next
    bool up = false;          // pass is under way at utc_s
    std::vector<Pass> later;  // the next passes after it, at most three
    double horizon_deg = 0.0;
    double speed = 1.0;
    std::vector<TransmitterShown> transmitters;
    std::vector<std::string> parts;     // one status line each of the rotator and the radio
    std::vector<std::string> messages;  // the latest messages, oldest first
};

// "1:02:03" for an hour and more, "2:03" below.
std::string span_text(double seconds);

// The station's local clock at utc_s as calendar fields: the whole-hour
// correction, or the computer's time zone for auto.
DateTime local_fields(const Station& site, double utc_s);

// The plain line of the frame, with its line end.
std::string plain_line(const FollowFrame& frame);

// The text of the whole view, lines ending in "\n"; drawn in place by the
// caller.
std::string screen_text(const FollowFrame& frame);

}  // namespace vistrak::follow
