// Numbers as the lists and views show them: printf formats into a string,
// and fixed decimals that never show a minus sign on a value that rounds
// to zero ("-0.0" is "0.0").
#pragma once

#include <string>

namespace vistrak {

// The text of a printf format, at most 511 bytes (longer text is cut).
std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

// fixed
//   Given:    value     any finite number
//             decimals  digits after the point, 0 or more
//   Returned: (value)   "%.*f" of it, without the minus sign when every
//                       digit shown is zero
std::string fixed(double value, int decimals);

}  // namespace vistrak
