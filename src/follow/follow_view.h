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

#include "follow/follow_part.h"
#include "follow/follow_setup.h"
#include "orbit/propagator.h"
#include "passes/pass_search.h"
#include "records/records.h"

namespace vistrak::follow {

// One transmitter as the view shows it at this second.
struct TransmitterShown {
    std::string label;         // description and mode, already made harmless
    double downlink_hz = 0.0;  // where it is worked, at the satellite (0: none)
    double uplink_hz = 0.0;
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

// The passes listed after the one up or next.
inline constexpr std::size_t later_passes_shown = 3;

// The frame's fields that stay for the whole run: the satellite, the
// station, the model, the speed, and each transmitter's label and working
// frequencies.
FollowFrame opening_frame(const FollowSetup& setup);

// The frame at a tick: the look (status when the model has none), the
// pass up or next and those after it (passes as PassesAhead gives them),
// and each transmitter's Doppler-corrected frequencies.
void show_moment(FollowFrame& frame, const FollowTick& tick, ModelStatus status,
                 const std::vector<Pass>& passes);

// "1:02:03" for an hour and more, "2:03" below.
std::string span_text(double seconds);

// The plain line of the frame, with its line end.
std::string plain_line(const FollowFrame& frame);

// The space the view is drawn in: columns and lines.
struct ScreenSize {
    int columns = 80;
    int rows = 23;
};

// The size to draw in on a terminal of columns x rows (0: not known): at
// most 80 columns, and one line fewer than the terminal has (the line end
// after the last line would scroll the top away).
ScreenSize view_size(int columns, int rows);

// Display columns of a text (a UTF-8 character is one column).
std::size_t text_columns(const std::string& text);

// The line cut to the width at its last blank within it, so that no word
// or number is cut (in the middle of a word only when there is no blank),
// without the blanks, commas and semicolons that would end it.
std::string cut_to_width(const std::string& line, std::size_t width);

// The text of the view within the size, lines ending in "\n", each cut to
// the width. When everything does not fit in the rows, what is drawn is
// chosen by need: the header, the position and the countdown always; the
// chosen transmitter (else the first) with "and N more" for those left
// out, and one status line for each part of the station; then as space is
// left, the other transmitters, "q quits", the next passes, the parts'
// other lines and the messages.
std::string screen_text(const FollowFrame& frame, ScreenSize size);

// The whole view, however long and wide.
std::string screen_text(const FollowFrame& frame);

// The view painted over the last one on a terminal: the cursor home, each
// line of screen_text cleared to its end, and the rest of the screen
// cleared below it.
std::string painted_screen(const FollowFrame& frame, ScreenSize size);

// What goes to standard output at each tick: the painted view on a
// terminal (in a rehearsal faster than real time at most every
// least_redraw_s of real time, and always the last), else the plain line.
class FollowScreen {
  public:
    static constexpr double least_redraw_s = 0.2;
    FollowScreen(bool terminal, double speed) : terminal_(terminal), speed_(speed) {}
    // The terminal's size, as view_size() takes it.
    void resize(ScreenSize size) { size_ = size; }
    // Empty when this tick is not drawn.
    std::string text(const FollowFrame& frame, double real_s, bool last);

  private:
    bool terminal_;
    double speed_;
    ScreenSize size_;
    double last_draw_real_s_ = -1e9;
};

}  // namespace vistrak::follow
