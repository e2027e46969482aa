/*
 * Turns pointing, position and stop requests into command lines for a LineClient and reads the
 * answers back into a position, an accepted target and error texts. point(), read_back() and
 * stop() only queue a command; its result shows after a later update(), which passes each answer
 * through take(). Answers and messages then pile up until the caller takes them.
 */
#include "hamlib/rotctld.h"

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
    // strtod() also accepts "nan" and "inf", which are no usable angles. value is written only
    // once the whole line has passed.
    if (end == start || !std::isfinite(number)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    value = number;
    return true;
}

}  // namespace

std::string point_command(double azimuth_deg, double elevation_deg) {
    // Rounded first, so that a value just below zero is written "0.00".
    auto two = [](double value) {
        // -0.004 rounds to -0.0, which equals 0.0 but would print as "-0.00"; the next line
        // replaces it with plain zero.
        double rounded = std::round(value * 100.0) / 100.0;
        return rounded == 0.0 ? 0.0 : rounded;
    };
    char text[64];
    std::snprintf(text, sizeof text, "P %.2f %.2f", two(azimuth_deg), two(elevation_deg));
    return text;
}

RotctldClient::RotctldClient(Endpoint endpoint, Timing timing)
    : line_("rotator", std::move(endpoint), timing) {}

void RotctldClient::update(double now_s, double wait_s) {
    line_.update(now_s, wait_s);
    while (auto answer = line_.take_answer()) {
        take(*answer);
        // Moved only after take() has read it. Messages about lost commands thus come before the
        // notice of the failure that lost them.
        answers_.push_back(std::move(*answer));
    }
    for (std::string& notice : line_.take_notices()) messages_.push_back(std::move(notice));
}

bool RotctldClient::point(double now_s, double azimuth_deg, double elevation_deg) {
    if (!line_.send(now_s, point_command(azimuth_deg, elevation_deg))) return false;
    // Counts commands that were queued, whether or not an answer comes.
    ++sent_;
    return true;
}

bool RotctldClient::read_back(double now_s) {
    // A successful "p" answer is two bare lines, azimuth then elevation, with no RPRT line to end
    // it.
    if (!line_.send(now_s, "p", 2)) return false;
    ++sent_;
    return true;
}

bool RotctldClient::stop(double now_s) {
    if (!line_.send(now_s, "S")) return false;
    ++sent_;
    return true;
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

// The command text kept in the answer tells what was asked. A lost answer gives a message but
// leaves the error count and last_error_ alone.
void RotctldClient::take(const Answer& answer) {
    if (answer.lost) {
        messages_.push_back("rotator: '" + answer.command + "' got no answer");
        return;
    }
    if (!answer.ok()) {
        ++errors_;
        last_error_ = "rotator: '" + answer.command + "' answered RPRT " +
                      std::to_string(answer.status) + " (" + report_text(answer.status) + ")";
        messages_.push_back(last_error_);
        return;
    }
    // A good answer to any command clears the last error, not just one to the command that failed.
    last_error_.clear();
    if (answer.command == "p") {
        // Read into a local first, so that an answer with one bad line leaves the previous
        // position whole.
        RotatorPosition read;
        if (answer.lines.size() >= 2 && read_number(answer.lines[0], read.azimuth_deg) &&
            read_number(answer.lines[1], read.elevation_deg)) {
            position_ = read;
        } else {
            ++errors_;
            last_error_ = "rotator: 'p' answered with no position";
            messages_.push_back(last_error_);
        }
        return;
    }
    if (answer.command.size() > 2 && answer.command[0] == 'P') {
        RotatorPosition target;
        // Searching from index 2 skips the blank after "P". In "P 12.50 30.00" it finds index 7,
        // giving "12.50" and "30.00", so accepted_ holds the rounded values that were sent.
        std::size_t space = answer.command.find(' ', 2);
        if (space != std::string::npos &&
            read_number(answer.command.substr(2, space - 2), target.azimuth_deg) &&
            read_number(answer.command.substr(space + 1), target.elevation_deg))
            accepted_ = target;
    }
}

}  // namespace vistrak::hamlib
