// The programs of a pass as a part of the station in the follow loop:
// --notify started --alarm minutes before each pass and never waited for,
// --run started as the pass's worked part begins and sent SIGTERM at its
// end (SIGKILL some real seconds later). Every trouble of a program is
// said once; none of it ever holds up the loop.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "follow/follow_part.h"
#include "schedule/pass_program.h"

namespace vistrak {

struct ProgramSettings {
    std::vector<std::string> run;     // --run's words; empty: none
    std::vector<std::string> notify;  // --notify's words; empty: none
    std::string run_log;              // where their output is appended
    double alarm_s = 600.0;           // --notify this long before the rise, follow seconds
    double kill_after_s = 10.0;       // SIGKILL this long after SIGTERM, real seconds
    // The part of the pass worked (a station's schedule): --run from the
    // later of the rise and work_from to the earlier of the set and work_to.
    double work_from_utc_s = -std::numeric_limits<double>::infinity();
    double work_to_utc_s = std::numeric_limits<double>::infinity();
    // What the programs are told besides the pass's times.
    schedule::PassFacts satellite;  // name, catalogue, transmitter; times unused
};

// The --notify programs started and never waited for: each let go as it
// starts, and an ending other than status 0 said once it is seen.
class NotifyPrograms {
  public:
    // Starts words with the pass's environment, its output appended to
    // log; a program that cannot start is said in messages.
    void start(const std::vector<std::string>& words, const schedule::Environment& pass,
               const std::string& log, std::vector<std::string>& messages);
    // Looks at those running; the ended are let go, a failure said.
    void service(double real_s, const std::vector<std::string>& words,
                 std::vector<std::string>& messages);
    bool empty() const { return running_.empty(); }

  private:
    std::vector<std::unique_ptr<schedule::PassProgram>> running_;
};

class ProgramPart final : public follow::FollowPart {
  public:
    explicit ProgramPart(ProgramSettings given) : settings_(std::move(given)) {}
    void tick(const follow::FollowTick& t) override;
    void service(double real_s) override;
    void add_poll(std::vector<pollfd>&) const override {}
    double seconds_to_deadline(double real_s) const override;
    std::string status_line(double real_s) const override;
    std::vector<std::string> take_messages() override;
    bool settled() const override;
    void finish(double real_s) override;

    // What the last --run program came to: its exit status (-1: none ran
    // to its end yet) and whether it had to be killed.
    int last_exit_status() const { return last_status_; }
    bool ran() const { return ran_; }                                // a --run program was started
    const std::string& last_ending() const { return last_ending_; }  // "exited with status 0"

  private:
    schedule::PassFacts facts_of(const Pass& pass) const;
    void look_at_run(double real_s);

    ProgramSettings settings_;
    std::unique_ptr<schedule::PassProgram> run_;
    bool run_stop_sent_ = false;
    double run_set_utc_s_ = 0.0;     // the end of the worked part it runs for
    double run_rise_utc_s_ = -1e18;  // the rise of the pass it was started for
    double notified_rise_utc_s_ = -1e18;
    NotifyPrograms notes_;
    std::vector<std::string> messages_;
    std::string status_ = "program: waiting for the rise";
    int last_status_ = -1;
    bool ran_ = false;
    std::string last_ending_;
};

}  // namespace vistrak
