// vistrak.trx lines: any bytes as one line are read or refused without a
// fault, and a line read is written again as a line that reads back to the
// same frequencies, flags, modes and tone (the writer's own form, which a
// person may then edit); the tone a description names is never outside the
// standard tones' range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "radio/transmitters.h"

using namespace vistrak::radio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    if (line.find('\n') != std::string_view::npos) return 0;  // one line only
    Transmitter t;
    std::string why;
    if (!read_transmitter_line(line, t, why)) {
        if (why.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const std::string again = transmitter_line(t);
    if (again.size() > longest_transmitter_line) return 0;  // fields past any line
    Transmitter back;
    if (!read_transmitter_line(again, back, why)) std::abort();
    if (back.downlink_low_hz != t.downlink_low_hz || back.downlink_high_hz != t.downlink_high_hz ||
        back.uplink_low_hz != t.uplink_low_hz || back.uplink_high_hz != t.uplink_high_hz ||
        back.inverting != t.inverting || back.alive != t.alive || back.tone_decihz != t.tone_decihz)
        std::abort();
    const int tone = tone_in_description(line);
    if (tone != 0 && (tone < lowest_tone_decihz || tone > highest_tone_decihz)) std::abort();
    std::int64_t hz = 0;
    if (t.downlink_low_hz > 0 &&
        (!read_mhz(mhz_text(t.downlink_low_hz), hz) || hz != t.downlink_low_hz))
        std::abort();
    return 0;
}
