/*
 * Turns rotctld's answer lines into ranges and positions and keeps one rotator's state in step
 * with its connection. Control runs through update(): it moves the line client on, hands each
 * finished answer to take(), which files it as range, position, accepted target or trouble, and
 * then asks a new connection for its range. point() leans on that order, since it refuses until
 * the range question is settled. Texts for the user gather in messages_ until take_messages()
 * empties it.
 */
#include "hamlib/rotctld.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vistrak::hamlib {

namespace {

// A number of a "p" answer line: "12.50", or the extended form's
// "Azimuth: 12.50". False when the line holds no number.
bool read_number(const std::string& line, double& value) {
    std::size_t colon = line.find(':');
    std::string text = colon == std::string::npos ? line : line.substr(colon + 1);
    const char* start = text.c_str();
    char* end = nullptr;
    double number = std::strtod(start, &end);
    // strtod() also reads "nan" and "inf", which would slip through later range comparisons, so
    // only finite values pass.
    if (end == start || !std::isfinite(number)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Only blanks may follow the number: "12.50 " passes, "12.50x" does not.
    if (*end != '\0') return false;
    value = number;
    return true;
}

}  // namespace

std::string point_command(double azimuth_deg, double elevation_deg) {
    // Rounded first, so that a value just below zero is written "0.00".
    auto two = [](double value) {
        double rounded = std::round(value * 100.0) / 100.0;
        // Negative zero equals 0.0, so this swaps it for the positive one: -0.004 rounds to -0.0
        // and leaves as 0.0.
        return rounded == 0.0 ? 0.0 : rounded;
    };
    char text[64];
    std::snprintf(text, sizeof text, "P %.2f %.2f", two(azimuth_deg), two(elevation_deg));
    return text;
}

bool read_dump_state(const std::vector<std::string>& lines, RotatorRange& range) {
    if (lines.size() < 2) return false;
    long version = 0;
    {
        const std::string& first = lines[0];
        const char* end = first.data() + first.size();
        auto [at, error] = std::from_chars(first.data(), end, version);
        // The whole first line must be the version; an empty line, or digits with anything after
        // them, is refused.
        if (error != std::errc() || at != end || version < 0) return false;
    }
    double values[4];
    bool found[4] = {false, false, false, false};
    static const char* const keys[4] = {"min_az=", "max_az=", "min_el=", "max_el="};
    if (version == 0) {
        // The numbers bare, after the version and the model.
        if (lines.size() < 6) return false;
        for (int k = 0; k < 4; ++k) found[k] = read_number(lines[2 + k], values[k]);
    } else {
        // Named lines may come in any order and unknown ones are skipped. rfind() at position 0
        // tests for a prefix, all four keys are 7 characters long, and the first readable value
        // for a key stays.
        for (std::size_t i = 2; i < lines.size(); ++i)
            for (int k = 0; k < 4; ++k)
                if (lines[i].rfind(keys[k], 0) == 0 && !found[k])
                    found[k] = read_number(lines[i].substr(7), values[k]);
    }
    for (bool f : found)
        if (!f) return false;
    // Equal limits are refused too, so a range of 0 to 0 counts as no range.
    if (!(values[0] < values[1]) || !(values[2] < values[3])) return false;
    range = {values[0], values[1], values[2], values[3]};
    return true;
}

bool read_position(const std::vector<std::string>& lines, RotatorPosition& position) {
    // Filled in a local first, so the caller's position stays as it was when the second line is
    // bad.
    RotatorPosition read;
    if (lines.size() != 2 || !read_number(lines[0], read.azimuth_deg) ||
        !read_number(lines[1], read.elevation_deg))
        return false;
    position = read;
    return true;
}

RotctldClient::RotctldClient(Endpoint endpoint, Timing timing)
    : line_("rotator", std::move(endpoint), timing) {}

void RotctldClient::update(double now_s, double wait_s) {
    line_.update(now_s, wait_s);
    // Answers are drained before the new-connection check, because a lost "\dump_state" sets
    // dump_state_lost_, which that check reads.
    while (auto answer = line_.take_answer()) {
        take(*answer);
        answers_.push_back(std::move(*answer));
    }
    if (line_.connected() && line_.connections_made() != connection_seen_) {
        // A new connection, maybe to another rotator: its range first.
        connection_seen_ = line_.connections_made();
        range_.reset();
        range_state_ = RangeState::none;
        // The question is skipped for one connection after it was lost: lost on connection 1, not
        // asked on 2 (the state stays none, so point() may send), asked again on 3. Otherwise a
        // daemon that never answers it would lose each connection to the answer timeout.
        if (!dump_state_lost_ && line_.send(now_s, "\\dump_state", 0, "done"))
            range_state_ = RangeState::asking;
        dump_state_lost_ = false;
    }
    for (std::string& notice : line_.take_notices()) messages_.push_back(std::move(notice));
}

bool RotctldClient::point(double now_s, double azimuth_deg, double elevation_deg) {
    if (!range_settled()) return false;
    if (range_) {
        // The command as it goes, two decimals, inside the range.
        RotatorPosition aim;
        const std::string command = point_command(azimuth_deg, elevation_deg);
        // The limits are checked on the rounded text, as the rotator will read it: with a maximum
        // of 90, 90.004 goes out as 90.00, while 90.006 becomes 90.01 and is refused.
        if (std::sscanf(command.c_str(), "P %lf %lf", &aim.azimuth_deg, &aim.elevation_deg) != 2 ||
            aim.azimuth_deg < range_->az_min_deg || aim.azimuth_deg > range_->az_max_deg ||
            aim.elevation_deg < range_->el_min_deg || aim.elevation_deg > range_->el_max_deg) {
            line_.troubles().trouble(
                "P", "positions outside the rotator's range not sent",
                "rotator: '" + command + "' not sent: outside the rotator's range");
            for (std::string& n : line_.take_notices()) messages_.push_back(std::move(n));
            return false;
        }
    }
    // Going out is not acceptance: accepted_ changes only when take() sees the good answer.
    if (!line_.send(now_s, point_command(azimuth_deg, elevation_deg))) return false;
    ++sent_;
    return true;
}

bool RotctldClient::read_back(double now_s) {
    if (!line_.send(now_s, "p", 2)) return false;
    ++sent_;
    return true;
}

bool RotctldClient::stop(double now_s) {
    if (!line_.send(now_s, "S")) return false;
    ++sent_;
    return true;
}

void RotctldClient::finish() {
    // Closing the troubles writes their counts as notices, so the notices must be collected
    // afterwards.
    line_.troubles().finish();
    for (std::string& notice : line_.take_notices()) messages_.push_back(std::move(notice));
}

std::vector<std::string> RotctldClient::take_messages() {
    std::vector<std::string> taken;
    taken.swap(messages_);
    return taken;
}

std::vector<Answer> RotctldClient::take_answers() {
    std::vector<Answer> taken;
    taken.swap(answers_);
    return taken;
}

void RotctldClient::take(const Answer& answer) {
    // The first word keys the troubles: "P 10.00 20.00" gives "P"; without a space find() returns
    // npos and the whole command is taken.
    const std::string word = answer.command.substr(0, answer.command.find(' '));
    if (answer.command == "\\dump_state") {
        if (answer.lost) {
            // The state may stay at asking here, since the next connection sets it anew in
            // update().
            dump_state_lost_ = true;
            return;
        }
        RotatorRange read;
        if (answer.ok() && read_dump_state(answer.lines, read)) {
            range_ = read;
            range_state_ = RangeState::known;
            // last_range_ outlives a reconnect, unlike range_, so the same rotator coming back
            // with the same limits is not counted again.
            if (!last_range_ || !(*last_range_ == read)) ++ranges_read_;
            last_range_ = read;
        } else {
            // None also settles the question, so point() then sends without checking limits.
            range_state_ = RangeState::none;
            line_.troubles().trouble(word, "answers to '\\dump_state' with no range",
                                     "rotator: '\\dump_state' gave no range; the rotator is "
                                     "used without a range of its own");
        }
        return;
    }
    // A lost command is told with the connection's failure.
    if (answer.lost) return;
    if (!answer.ok()) {
        ++errors_;
        last_error_ = "rotator: '" + answer.command + "' answered RPRT " +
                      std::to_string(answer.status) + " (" + report_text(answer.status) + ")";
        line_.troubles().trouble(word, answer_trouble(answer.status, word), last_error_);
        return;
    }
    last_error_.clear();
    if (answer.command == "p") {
        RotatorPosition read;
        if (read_position(answer.lines, read)) {
            position_ = read;
            line_.troubles().fine(word);
        } else {
            ++errors_;
            last_error_ = "rotator: 'p' answered with no position";
            line_.troubles().trouble(word, "answers to 'p' with no position", last_error_);
        }
        return;
    }
    // Also closes an out-of-range trouble from point(), which is kept under the same "P".
    line_.troubles().fine(word);
    // The answer carries no angles, so the target is read from the command itself: in "P 123.45
    // 67.80" the second space is at index 8, giving "123.45" and "67.80".
    if (answer.command.size() > 2 && answer.command[0] == 'P') {
        RotatorPosition target;
        std::size_t space = answer.command.find(' ', 2);
        if (space != std::string::npos &&
            read_number(answer.command.substr(2, space - 2), target.azimuth_deg) &&
            read_number(answer.command.substr(space + 1), target.elevation_deg))
            accepted_ = target;
    }
}

}  // namespace vistrak::hamlib
