// Fuzz target: the station and element file. Each input is written as
// vistrak.dat in a private folder and read the way start-up reads it; every
// set that loads is then propagated, its look angles computed and its row
// printed (continuous output, to nowhere), so that whatever the reader lets
// through also reaches the orbit model and the report. Nothing may crash,
// hang, leak or trip a sanitizer.
#include <cstddef>
#include <cstdint>

#include "clock/clock.h"
#include "console/console.h"
#include "driver/run.h"
#include "elements/elements.h"
#include "fuzz_support.h"
#include "orbit/table.h"
#include "records/records.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vistrak::fuzz::enter_private_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vistrak;
    fuzz::write_file(element_file_name, data, size);

    reset_program();
    local_clock_source = fuzz::fixed_local_clock;
    streams.out = fuzz::null_output();
    streams.err = fuzz::null_output();

    std::FILE* file = read_station();
    if (file == nullptr) return 0;
    setup_station();
    settings.realtime = 1;
    advance_clock();
    build_sidereal_table();
    if (read_element_sets(file)) {
        settings.realtime = 0;  // prediction mode: the fixed clock, stepped
        settings.paged = 0;     // no page prompt: nothing is read
        for (int pass = 0; pass < 3; ++pass) {
            advance_clock();
            for (std::int16_t slot = 1; slot < element_table.next_slot; ++slot) {
                compute_pass(slot);
                print_pass_line(slot);
            }
        }
    }
    std::fclose(file);
    return 0;
}
