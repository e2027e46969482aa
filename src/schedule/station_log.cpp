/*
 * Keeps a log of passes as one JSON object per line. log_line turns a LoggedPass into such a line,
 * newline included, and append_log_line adds it to the end of a file and syncs it. The two share
 * no state; the caller carries the line from one to the other, and a failure comes back as false
 * with a message in problem.
 */
#include "schedule/station_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "clock/date_text.h"
#include "passes/json_writer.h"
#include "records/number_text.h"

namespace vistrak::schedule {

// Keys with no value are written as null instead of being left out, so the fixed part of each line
// has the same keys in the same order.
std::string log_line(const LoggedPass& p) {
    std::string line = "{";
    const auto field = [&line](const char* name, const std::string& value) {
        // A length above 1 means something already follows the opening brace, so the first field
        // gets no comma.
        if (line.size() > 1) line += ",";
        line += json_escaped(name) + ":" + value;
    };
    const auto time = [](double utc_s) { return json_escaped(iso_utc(utc_s)); };
    const auto text_or_null = [](const std::string& t) {
        return t.empty() ? std::string("null") : json_escaped(t);
    };
    const auto range = [](double low, double high) {
        // Written as a negation so that NaN gives null along with zero and negative values. Only
        // the low end is tested; 145800000 and 145900000 give [145800000,145900000].
        if (!(low > 0.0)) return std::string("null");
        // Built piece by piece: g++ 12 at -O3 warns (-Wrestrict) of an
        // overlap that cannot happen in "[" + text.
        std::string pair = "[";
        pair += printed("%.0f", low);
        pair += ',';
        pair += printed("%.0f", high);
        return pair + "]";
    };
    field("satellite", json_escaped(p.satellite));
    field("catalogue", p.catalogue >= 0 ? std::to_string(p.catalogue) : "null");
    field("priority", std::to_string(p.priority));
    field("rise", time(p.rise_utc_s));
    field("culmination", time(p.culmination_utc_s));
    field("set", time(p.set_utc_s));
    field("max_elevation", printed("%.3f", p.max_elevation_deg));
    field("skipped", p.skipped ? "true" : "false");
    field("reason", text_or_null(p.reason));
    field("work_from", p.skipped ? "null" : time(p.work_from_utc_s));
    field("work_to", p.skipped ? "null" : time(p.work_to_utc_s));
    // work_from and work_to are the span the schedule set; these two are the span recorded as
    // worked, and depend on a flag of their own.
    field("worked_from", p.worked ? time(p.worked_from_utc_s) : "null");
    field("worked_to", p.worked ? time(p.worked_to_utc_s) : "null");
    field("transmitter", text_or_null(p.transmitter));
    field("downlink_hz", range(p.downlink_low_hz, p.downlink_high_hz));
    field("uplink_hz", range(p.uplink_low_hz, p.uplink_high_hz));
    // A negative status gives null even if the program ran.
    field("program_status",
          p.program_ran && p.program_status >= 0 ? std::to_string(p.program_status) : "null");
    field("program_end", text_or_null(p.program_end));
    std::string troubles = "[";
    for (std::size_t i = 0; i < p.troubles.size(); ++i) {
        if (i > 0) troubles += ',';
        troubles += json_escaped(p.troubles[i]);
    }
    field("troubles", troubles + "]");
    // Goes in unescaped, so it must already be valid JSON members such as "a":1,"b":2, with no
    // comma at either end.
    if (!p.more_fields.empty()) line += "," + p.more_fields;
    return line + "}\n";
}

// The whole line goes out in one write in append mode. problem is set only on failure.
bool append_log_line(const std::string& path, const std::string& line, std::string& problem) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        problem = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    ssize_t wrote;
    // A write that returns -1 with EINTR has written nothing, so repeating it cannot double the
    // line.
    do {
        wrote = write(fd, line.data(), line.size());
    } while (wrote < 0 && errno == EINTR);
    bool ok = wrote == static_cast<ssize_t>(line.size());
    if (!ok) {
        // errno is read only when write returned -1, since a short count does not set it, and
        // before lseek or ftruncate can change it.
        problem = std::string("cannot write ") + path + ": " +
                  (wrote < 0 ? std::strerror(errno) : "the disc took part of a line");
        // A part written is taken back, so that the file holds whole lines.
        if (wrote > 0) {
            // If 120 bytes of a 200-byte line reach a file of 1000, the end is 1120 and the file
            // is cut back to 1000. This relies on those bytes still being the last in the file.
            const off_t end = lseek(fd, 0, SEEK_END);
            if (end >= wrote && ftruncate(fd, end - wrote) != 0) problem += " (a part is left)";
        }
    } else if (fsync(fd) != 0 && errno != EINVAL) {
        problem = std::string("cannot write ") + path + ": " + std::strerror(errno);
        ok = false;
    }
    close(fd);
    return ok;
}

}  // namespace vistrak::schedule
