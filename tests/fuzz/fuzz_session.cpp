// Fuzz target: a whole session of vistrak. The input is standard input, the
// answers to the page prompt and the menu; the element file and the clock
// are fixed and the output goes nowhere. A counted run of a few passes
// keeps every session finite even where the answers switch to continuous
// output, and the end of the input ends it at any question.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "driver/run.h"
#include "elements/elements.h"
#include "fuzz_support.h"
#include "records/records.h"

namespace {

// Three satellites: low near-circular, eccentric, and a slow high one.
constexpr const char* session_file =
    "|Fuzz station\n"
    "51.5 0.12 45.0 LONDON 0\n"
    "ISS 126 350.5 51.64 200.1 0.0005 100.0 260.0 15.5 0.0001 50000 145.800\n"
    "MOLNIYA 126 349.25 63.4 80.0 0.72 270.0 10.0 2.006 0.000001 9000 1000.000\n"
    "AO-07 125 300.0 101.9 30.0 0.0012 200.0 160.0 12.536 -0.0000003 230000 145.975\n";

// Passes of every session: at most 3 rows each.
char passes_argument[] = "25";
char interval_option[] = "--interval";
char no_pause[] = "0";
char program_name[] = "vistrak";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vistrak::fuzz::enter_private_folder();
    vistrak::fuzz::write_file(vistrak::element_file_name,
                              reinterpret_cast<const std::uint8_t*>(session_file),
                              std::strlen(session_file));
    setenv("VISTRAK_CLOCK", "2026-12-22 12:00:00", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vistrak;
    // fmemopen takes no empty buffer: an empty input is /dev/null.
    std::vector<char> answers(data, data + size);
    std::FILE* in = size > 0 ? fmemopen(answers.data(), size, "r") : std::fopen("/dev/null", "r");
    if (in == nullptr) std::abort();

    reset_program();
    streams.in = in;
    streams.out = fuzz::null_output();
    streams.err = fuzz::null_output();
    // No realtime pause between the passes: each input runs at full speed.
    char* argv[] = {program_name, interval_option, no_pause, passes_argument, nullptr};
    int status = vistrak_main(4, argv);
    std::fclose(in);
    // The element file and the clock are good and /dev/null takes every
    // byte: any status but a normal end is a fault.
    if (status != exit_normal) std::abort();
    return 0;
}
