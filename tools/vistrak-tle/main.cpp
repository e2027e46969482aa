// vistrak-tle: converts published element sets (TLE, 3LE, OMM as JSON, CSV,
// XML or KVN) into element lines of vistrak.dat, or into a whole vistrak.dat.
//
// Exit status: 0 every set converted, 1 any set or file refused (the good sets
// are still written), 2 usage error.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "assembly.h"
#include "clock/station_zone.h"
#include "downloads.h"
#include "options.h"
#include "output.h"
#include "transmitters.h"
#include "update.h"

namespace vistrak::tle {

namespace {

// What stands at a name, for messages: "a folder", "a device", ...
const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Whether -o may write where it names; `problem` says why not. Only a
// regular file is ever replaced (with --force): through a symbolic link,
// the file it points to is written, never the link itself. A dangling link,
// a folder, a device, and a file that is also an input are refused, with
// or without --force. o.output becomes the path of the file written.
bool output_allowed(Options& o, std::string& problem) {
    const std::string shown = printable(o.output, 200);
    if (o.output.back() == '/') {
        problem = "-o " + shown + " ends in '/', which names a folder; -o needs a file name";
        return false;
    }
    struct stat link_info;
    if (lstat(o.output.c_str(), &link_info) != 0) return true;  // a new file
    struct stat info;
    if (stat(o.output.c_str(), &info) != 0) {
        problem = "-o " + shown + " is a symbolic link to nothing (" + std::strerror(errno) +
                  "); remove it or name another file";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = "-o " + shown + " is " + kind_of(info.st_mode) +
                  ", not a regular file; vistrak-tle writes only regular files";
        return false;
    }
    for (const Input& in : o.inputs) {
        struct stat input_info;
        const std::string name = in.name == "-" ? "/dev/stdin" : in.name;
        if (in.is_url || stat(name.c_str(), &input_info) != 0) continue;
        if (input_info.st_dev == info.st_dev && input_info.st_ino == info.st_ino) {
            problem = "-o " + shown + " is the input " + printable(in.name, 200) +
                      "; writing it would lose the sets it holds: name another file";
            return false;
        }
    }
    if (!o.force) {
        problem = shown + " exists; use --force to replace it";
        return false;
    }
    if (S_ISLNK(link_info.st_mode)) {
        // Replace the file the link points to, not the link.
        char* target = realpath(o.output.c_str(), nullptr);
        if (target == nullptr) {
            problem = "-o " + shown + ": " + std::strerror(errno);
            return false;
        }
        o.output = target;
        std::free(target);
    }
    return true;
}

// The station of --station against the computer's time zone on the
// conversion date (noon UTC): a longitude typed east-positive, or a fixed
// correction that the zone does not match, gets a note on standard error.
void note_station_zone(const Options& o) {
    double longitude = 0.0;
    char correction[16] = {};
    if (std::sscanf(o.station_line.c_str(), "%*s %lf %*s %*s %15s", &longitude, correction) != 2)
        return;
    std::tm noon{};
    noon.tm_year = o.now.year - 1900;
    noon.tm_mon = o.now.month - 1;
    noon.tm_mday = o.now.day;
    noon.tm_hour = 12;
    const std::time_t instant = timegm(&noon);
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr) return;
    const bool from_zone = std::strcmp(correction, "auto") == 0;
    const std::string note = station_zone_note(
        longitude, from_zone, from_zone ? 0 : std::atoi(correction), local.tm_gmtoff);
    if (!note.empty()) std::fprintf(stderr, "vistrak-tle: %s\n", note.c_str());
}

// The whole program; returns the exit status. Only this function decides it.
int run(int argc, char** argv) {
    CommandLine line = read_command_line(argc, argv);
    switch (line.request) {
        case Request::bad_argument:
            std::fprintf(stderr, "vistrak-tle: %s\nTry 'vistrak-tle --help'.\n",
                         line.problem.c_str());
            return exit_usage;
        case Request::help:
        case Request::version:
            std::fputs(line.request == Request::help ? usage_text : version_text, stdout);
            return std::fflush(stdout) == 0 ? exit_ok : exit_refused;
        case Request::run:
            break;
    }
    Options& o = line.options;
    // The names hams know, before any set is named.
    SatelliteList satellites;
    if (!o.satellites.empty()) {
        std::string text, reason;
        if (!read_whole(o.satellites, o.satellites_is_url, o.limits, text, reason) ||
            !satellites.read(text, reason)) {
            std::fprintf(stderr,
                         "vistrak-tle: error: --satellites %s: %s (a list of satellites in JSON, "
                         "as the SatNOGS DB gives it)\n",
                         printable(o.satellites, 200).c_str(), printable(reason, 400).c_str());
            return exit_usage;
        }
    }
    const SatelliteList* known = o.satellites.empty() ? nullptr : &satellites;
    if (!o.output.empty()) {
        std::string problem;
        if (!output_allowed(o, problem)) {
            std::fprintf(stderr, "vistrak-tle: %s\n", problem.c_str());
            return exit_usage;
        }
    }

    bool any_url = false;
    for (const Input& in : o.inputs) any_url = any_url || in.is_url;
    std::int64_t now = 0;
    if (any_url) {
        std::string problem;
        if (!download_clock(now, problem)) {
            std::fprintf(stderr, "vistrak-tle: %s\n", problem.c_str());
            return exit_usage;
        }
    }
    if (!o.update.empty()) return run_update(o, known, now);
    if (o.whole_file) note_station_zone(o);

    // Downloads into a file: no address twice within two hours, and an
    // unchanged one leaves the file as it is. A file made of one address
    // alone asks for its sets only when they have changed.
    Downloads downloads;
    if (any_url)
        downloads = plan_downloads(o.inputs, o.output, o.force_fetch, o.inputs.size() == 1, now);
    if (!downloads.waiting.empty()) {
        for (std::size_t k = 0; k < downloads.waiting.size(); ++k)
            std::fprintf(stderr, "vistrak-tle: %s\n", waiting_text(downloads, o.inputs, k).c_str());
        std::fprintf(stderr, "vistrak-tle: %s kept as it is, %s\n",
                     printable(o.output, 200).c_str(), file_sets_age(o.output, o.now).c_str());
        return exit_ok;
    }

    // The transmitters, before any set is given its beacon: a set that no
    // --beacon names takes its first alive downlink (a --beacon given
    // comes later in the list and wins).
    TransmitterList transmitters;
    bool transmitters_refused = false;
    std::string trx_path;
    if (!o.transmitters.empty()) {
        trx_path = transmitter_path(o.output);
        struct stat info;
        if (!o.force && lstat(trx_path.c_str(), &info) == 0) {
            std::fprintf(stderr, "vistrak-tle: %s exists; use --force to replace it\n",
                         printable(trx_path, 200).c_str());
            return exit_usage;
        }
        std::string text, reason;
        if (!read_whole(o.transmitters, o.transmitters_is_url, o.limits, text, reason)) {
            std::fprintf(stderr, "vistrak-tle: error: --transmitters %s: %s\n",
                         printable(o.transmitters, 200).c_str(), printable(reason, 400).c_str());
            transmitters_refused = true;
        } else {
            transmitters = read_transmitter_list(text, printable(o.transmitters, 200));
        }
        for (const std::string& problem : transmitters.problems)
            std::fprintf(stderr, "%s\n", problem.c_str());
        transmitters_refused = transmitters_refused || !transmitters.problems.empty();
        std::vector<Assignment> from_list;
        for (const auto& [catalogue, list] : transmitters.by_catalogue) {
            const std::string beacon = beacon_of(list);
            if (beacon.empty()) continue;
            Assignment a;
            a.key.is_catalogue = true;
            a.key.catalogue = catalogue;
            a.key.text = std::to_string(catalogue);
            a.value = beacon;
            a.used = true;  // never warned of: the list speaks of many satellites
            from_list.push_back(std::move(a));
        }
        o.beacons.insert(o.beacons.begin(), from_list.begin(), from_list.end());
    }
    std::vector<std::pair<std::int64_t, std::string>> names_written;

    // The lines go out as the sets are read, unless --select orders them
    // or --station puts comments on all of them before the first line.
    Output out(o.output, o.force);
    LineMaker lines(o.names, o.beacons, o.now, o.whole_file, out, expected_sets(o.inputs), known);
    if (!o.transmitters.empty()) lines.keep_names_written(&names_written);
    const bool direct = !o.select_given && !o.whole_file;
    Inputs in = read_sets(o.inputs, o.limits, direct ? &lines : nullptr,
                          downloads.validators.empty() ? nullptr : &downloads.validators);
    bool refused = in.refused;
    std::vector<std::size_t> every_input(o.inputs.size());
    for (std::size_t i = 0; i < every_input.size(); ++i) every_input[i] = i;
    if (any_url) {
        // An address that is not modified, or one that could not be
        // fetched, leaves an existing file as it is: a file made without its
        // sets would lose them.
        bool unchanged = false, failed = false;
        for (std::size_t i = 0; i < o.inputs.size(); ++i) {
            if (!o.inputs[i].is_url) continue;
            if (in.answers[i].not_modified) {
                unchanged = true;
                std::fprintf(stderr, "vistrak-tle: %s\n",
                             not_modified_text(o.inputs[i], in.answers[i]).c_str());
            } else if (!in.read[i]) {
                failed = true;
            }
        }
        const bool file_there = !o.output.empty() && access(o.output.c_str(), F_OK) == 0;
        if ((unchanged || failed) && file_there) {
            std::fprintf(stderr, "vistrak-tle: %s kept as it is, %s\n",
                         printable(o.output, 200).c_str(), file_sets_age(o.output, o.now).c_str());
            if (failed) return exit_refused;
            return remember_downloads(downloads, o.inputs, every_input, in, o.output)
                       ? exit_ok
                       : exit_refused;
        }
        if (unchanged) {
            std::fprintf(stderr,
                         "vistrak-tle: error: the server has nothing new since this computer's "
                         "last download, and there is no file of its sets to keep%s\n",
                         o.output.empty() ? " (-o FILE keeps them and remembers the downloads)"
                                          : "; try again in two hours");
            return exit_refused;
        }
    }
    std::vector<std::size_t> chosen;
    if (o.select_given) {
        std::vector<Assignment> given;
        chosen = select_sets(in.sets, o.select, refused, known, &o.names, &given);
        // Before the user's own --name, so that no set named by both loses hers.
        o.names.insert(o.names.begin(), given.begin(), given.end());
    }
    const std::vector<std::size_t>* order = o.select_given ? &chosen : nullptr;
    if (!direct) {
        const std::size_t count = order ? order->size() : in.sets.size();
        for (std::size_t k = 0; k < count; ++k) lines.add(in.sets[order ? (*order)[k] : k]);
    }
    lines.print_messages();
    refused = refused || lines.refused();
    warn_unused(o.names, o.beacons);
    print_warning_summary();
    if (!check_count(lines.entries())) return exit_refused;
    if (o.whole_file) write_whole_file(o, in.sources, in.sets, order, lines.entries(), out, known);
    if (!out.finish()) return exit_refused;
    if (any_url && !remember_downloads(downloads, o.inputs, every_input, in, o.output))
        return exit_refused;
    if (!o.transmitters.empty()) {
        std::string reason;
        if (!write_transmitter_file(trx_path, transmitters, names_written, o.transmitters,
                                    reason)) {
            std::fprintf(stderr, "vistrak-tle: error: %s: %s\n", printable(trx_path, 200).c_str(),
                         reason.c_str());
            return exit_refused;
        }
    }
    return refused || transmitters_refused ? exit_refused : exit_ok;
}

}  // namespace

}  // namespace vistrak::tle

int main(int argc, char** argv) {
    // A closed pipe on standard output (vistrak-tle ... | head -1) shows as
    // a failed write, which ends the program quietly, rather than killing it.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return vistrak::tle::run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("vistrak-tle: error: out of memory; convert fewer or smaller inputs at a time\n",
                   stderr);
        return vistrak::tle::exit_refused;
    }
}
