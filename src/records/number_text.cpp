/*
 * Formats numbers through printf into strings.
 */
#include "records/number_text.h"

#include <cstdarg>
#include <cstdio>

namespace vistrak {

std::string printed(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string fixed(double value, int decimals) {
    std::string text = printed("%.*f", decimals, value);
    // -0.04 with one decimal prints "-0.0", which becomes "0.0"; "-0.1" holds another digit and
    // keeps its sign.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

}  // namespace vistrak
