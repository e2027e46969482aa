// What went wrong with one daemon, said once: the first time a trouble
// comes it is told whole; each time it comes again it is counted; when it
// stops (the same command answered well, the connection back) the count is
// told in one line:
//
//     radio: 300 more answers RPRT -1 (invalid parameter) to F since 02:53:10 UTC
//
// A trouble is about one thing: a command's word ("F", "P", "p") or the
// connection (""). Troubles are kept apart by what they are about and by
// what they are, so that a rotator refusing every "P" while answering every
// "p" is told once and not at every command, and a daemon whose answers
// change from one trouble to another and back (RPRT -1, RPRT -5, RPRT -1)
// has each told once: a new trouble is told when it first comes, and every
// count when its thing goes well. status_text() says the troubles still
// going on, in one line for the daemon's status line in the view.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vistrak::hamlib {

class TroubleLog {
  public:
    explicit TroubleLog(std::string label) : label_(std::move(label)) {}

    // The clock the times of troubles are told in: the view's clock, UTC
    // seconds since 1970. Until it is given, the computer's clock.
    void set_clock(double utc_s) {
        clock_utc_s_ = utc_s;
        clock_given_ = true;
    }

    // Given: what it is about, the trouble as a plural phrase for its count
    // ("answers RPRT -1 (invalid parameter) to F"), and the line that tells
    // it the first time. Returned: true when the line was told, false when
    // it was counted.
    bool trouble(const std::string& about, const std::string& what, const std::string& text);
    // A line that is no trouble ("connected to ..."), told in its turn.
    void tell(const std::string& text) { lines_.push_back(text); }
    // The thing went well: its troubles, if any, end with their counts.
    void fine(const std::string& about);
    // Every trouble ends with its count (the run ends).
    void finish();

    // True while a trouble about the thing goes on; how often the latest of
    // them came again.
    bool open(const std::string& about) const;
    long repeats(const std::string& about) const;

    // The lines to tell since the last call.
    std::vector<std::string> take_lines();
    // The troubles going on, "" when none: "answers RPRT -1 (invalid
    // parameter) to F since 02:53:10 UTC, 300 more".
    std::string status_text() const;

    // The most troubles kept apart; one more ends the oldest.
    static constexpr std::size_t most_kept = 32;

  private:
    struct Open {
        std::string about;
        std::string what;
        double since_utc_s = 0.0;
        long repeats = 0;
    };
    double now_utc_s() const;
    void end(std::size_t index);

    std::string label_;
    double clock_utc_s_ = 0.0;
    bool clock_given_ = false;
    std::vector<Open> open_;
    std::vector<std::string> lines_;
};

// "02:53:10 UTC": the time of day of UTC seconds since 1970.
std::string utc_time_of_day(double utc_s);

}  // namespace vistrak::hamlib
