// Fuzz target: the pass list. The input is the option values and the
// element file together: its first six lines are the values of --from,
// --hours, --horizon, --min-elevation, --track and --model (an empty line
// leaves that option out), the seventh says the form ("json", "ical",
// "csv" or "text"),
// and the rest is vistrak.dat; the seeds hold one fixed element file of
// every kind of orbit, which the fuzzer mutates with the values. Checked
// beyond "no crash, hang, leak or sanitizer report": the run ends with a
// status of the documented ones; a JSON list parses as JSON; a calendar's
// lines each end in CR LF, hold at most 75 octets and are valid UTF-8 on
// their own; no number of any form is nan or inf.
//
// A legal job can be large (720 hours of a track point every second); so
// that each input stays within the per-input time, a period of more than
// 48 hours is cut to 48 and a track step below 5 s raised to 5 in the
// values that read as numbers, and the element file is cut after its 40th
// line. Every other value goes to the program as the input gives it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "elements/elements.h"
#include "fuzz_support.h"
#include "passes/json_writer.h"
#include "records/records.h"

namespace {

// A value that reads whole as a number, and that number.
bool number_of(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

// No numeric token of the text list is nan or inf: the words the printf
// family writes for them, standing alone.
bool text_has_non_finite(std::string_view text) {
    for (const char* word : {"nan", "inf"}) {
        for (std::size_t at = text.find(word); at != std::string_view::npos;
             at = text.find(word, at + 1)) {
            const char before = at == 0 ? ' ' : text[at - 1];
            const char after = at + 3 < text.size() ? text[at + 3] : ' ';
            const bool alone_before = before == ' ' || before == '-' || before == '+';
            const bool alone_after = after == ' ' || after == '\n';
            if (alone_before && alone_after) return true;
        }
    }
    return false;
}

// Every number of a parsed document is finite.
bool json_all_finite(const nlohmann::json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_array() || value.is_object()) {
        for (const auto& item : value)
            if (!json_all_finite(item)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vistrak::fuzz::enter_private_folder();
    setenv("VISTRAK_CLOCK", "2026-12-22 12:00:00", 1);
    setenv("TZ", "UTC", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vistrak;
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The seven lines of values, then the file.
    std::vector<std::string> values;
    std::size_t at = 0;
    while (values.size() < 7) {
        const std::size_t end = input.find('\n', at);
        if (end == std::string::npos) return 0;  // not an input of this form
        values.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    for (const std::string& v : values)
        if (v.find('\0') != std::string::npos) return 0;  // no argument holds NUL
    // The pass list reads every set of the file: past the first 40 lines a
    // long file only multiplies the same work (and the list's size), so it
    // is cut there.
    std::string file = input.substr(at);
    std::size_t cut = 0;
    for (int line = 0; line < 40 && cut != std::string::npos; ++line) {
        cut = file.find('\n', cut);
        if (cut != std::string::npos) ++cut;
    }
    if (cut != std::string::npos) file.resize(cut);
    fuzz::write_file(element_file_name, reinterpret_cast<const std::uint8_t*>(file.data()),
                     file.size());

    double number = 0.0;
    if (number_of(values[1], number) && number > 48.0) values[1] = "48";
    if (number_of(values[4], number) && number < 5.0) values[4] = "5";
    const bool json = values[6] == "json";
    const bool ical = values[6] == "ical";
    const bool csv = values[6] == "csv";

    std::vector<std::string> args = {"vistrak", "--passes"};
    const char* const names[] = {"--from",          "--hours", "--horizon",
                                 "--min-elevation", "--track", "--model"};
    for (int i = 0; i < 6; ++i) {
        if (values[static_cast<std::size_t>(i)].empty()) continue;
        args.push_back(names[i]);
        args.push_back(values[static_cast<std::size_t>(i)]);
    }
    if (json) args.push_back("--json");
    if (ical) args.push_back("--ical");
    if (csv) args.push_back("--csv");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    if (out == nullptr) std::abort();
    reset_program();
    streams.in = std::fopen("/dev/null", "r");
    streams.out = out;
    streams.err = fuzz::null_output();
    const int status = vistrak_main(static_cast<int>(argv.size() - 1), argv.data());
    std::fclose(streams.in);
    std::fclose(out);
    const std::string listed(text != nullptr ? text : "", length);
    std::free(text);

    // A good run, a bad element file or a refused value: nothing else.
    if (status != exit_normal && status != exit_element_file && status != exit_usage) std::abort();
    if (status != exit_normal) return 0;
    if (json) {
        if (!nlohmann::json::accept(listed)) std::abort();
        if (!json_all_finite(nlohmann::json::parse(listed))) std::abort();
    } else if (text_has_non_finite(listed)) {
        std::abort();
    }
    if (ical) {
        for (std::size_t line_at = 0; line_at < listed.size();) {
            const std::size_t end = listed.find("\r\n", line_at);
            if (end == std::string::npos || end - line_at > 75) std::abort();
            const std::string line = listed.substr(line_at, end - line_at);
            if (line.find('\n') != std::string::npos || valid_utf8(line) != line) std::abort();
            line_at = end + 2;
        }
    }
    return 0;
}
