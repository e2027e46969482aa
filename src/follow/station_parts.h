// The parts of the station as the follow loop drives them: the rotator
// (RotatorDriver over rotctld) and the radio (radio::RadioDriver over
// rigctld), each made from its settings in the run's setup.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "follow/follow_part.h"
#include "follow/follow_setup.h"
#include "follow/rotator_driver.h"
#include "radio/radio_driver.h"

namespace vistrak::follow {

class RotatorPart final : public FollowPart {
  public:
    explicit RotatorPart(RotatorSettings settings) : driver_(std::move(settings)) {}
    void tick(const FollowTick& t) override;
    void service(double real_s) override;
    void add_poll(std::vector<pollfd>& fds) const override;
    double seconds_to_deadline(double real_s) const override;
    std::string status_line(double real_s) const override;
    std::vector<std::string> take_messages() override;
    bool settled() const override { return parked_; }
    std::string log_fields() const override;
    void finish(double real_s) override;

  private:
    RotatorDriver driver_;
    std::string status_ = "rotator: starting", plan_;
    std::vector<std::string> messages_;
    bool parked_ = false;
};

// The radio. Its keys: + and - move the point in the passband by ten
// steps, [ and ] by 1 kHz, t goes on to the satellite's next transmitter.
class RadioPart final : public FollowPart {
  public:
    // downlink_hz, uplink_hz: where the transmitter is worked, at the
    // satellite (working_frequencies).
    RadioPart(radio::RadioSettings settings, const radio::Transmitter& t, double downlink_hz,
              double uplink_hz)
        : lead_s_(settings.lead_s), driver_(std::move(settings), t, downlink_hz, uplink_hz) {}
    // The satellite's transmitters, for the key that steps through them;
    // picked the one worked.
    void keep_transmitters(std::vector<radio::Transmitter> list, std::size_t picked);
    void tick(const FollowTick& t) override;
    void service(double real_s) override;
    void add_poll(std::vector<pollfd>& fds) const override;
    double seconds_to_deadline(double real_s) const override;
    std::string status_line(double real_s) const override;
    std::vector<std::string> take_messages() override;
    bool settled() const override { return driver_.settled(); }
    void finish(double real_s) override;
    void key(int key) override;
    bool working(std::size_t& index, double& downlink_hz, double& uplink_hz) const override;

  private:
    double lead_s_;
    radio::RadioDriver driver_;
    std::vector<radio::Transmitter> list_;
    std::size_t picked_ = 0;
    const SkyTrack* track_ = nullptr;
};

// The parts that setup asks for, the rotator first. The radio's settings
// need setup.picked to name a transmitter.
std::vector<std::unique_ptr<FollowPart>> station_parts(const FollowSetup& setup);

}  // namespace vistrak::follow
