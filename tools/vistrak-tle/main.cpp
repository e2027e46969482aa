// vistrak-tle: converts published element sets (TLE, 3LE, OMM as JSON, CSV,
// XML or KVN) into element lines of vistrak.dat, or into a whole vistrak.dat.
//
// Exit status: 0 every set converted, 1 any set or file refused (the good sets
// are still written), 2 usage error.
#include <sys/stat.h>

#include <cstdio>

#include "assembly.h"
#include "options.h"
#include "output.h"

namespace vistrak::tle {

namespace {

// The whole program; returns the exit status. Only this function decides it.
int run(int argc, char** argv) {
    Options o;
    try {
        o = parse_options(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "vistrak-tle: %s\nTry 'vistrak-tle --help'.\n", e.text.c_str());
        return exit_usage;
    }
    if (o.help) {
        std::fputs(usage_text, stdout);
        return std::fflush(stdout) == 0 ? exit_ok : exit_refused;
    }
    struct stat st;
    if (!o.output.empty() && !o.force && stat(o.output.c_str(), &st) == 0) {
        std::fprintf(stderr, "vistrak-tle: %s exists; use --force to replace it\n",
                     o.output.c_str());
        return exit_usage;
    }

    Inputs in = read_sets(o.inputs, o.limits);
    bool refused = in.refused;
    std::vector<SourceSet> sets =
        o.select_given ? select_sets(in.sets, o.select, refused) : std::move(in.sets);
    std::vector<NamedSet> named = name_sets(std::move(sets), o.names, o.beacons);
    std::vector<Entry> entries = element_entries(named, o.now, refused);
    warn_unused(o.names, o.beacons);
    if (!check_count(entries)) return exit_refused;
    std::string text = assemble(o, in.sources, entries);
    if (!write_result(o.output, o.force, text)) return exit_refused;
    return refused ? exit_refused : exit_ok;
}

}  // namespace

}  // namespace vistrak::tle

int main(int argc, char** argv) { return vistrak::tle::run(argc, argv); }
