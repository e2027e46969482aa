// The command line of a run of vistrak, read from words as a shell would
// pass them after the program's name.
#pragma once

#include <string>
#include <vector>

#include "driver/options.h"

namespace test_support {

inline vistrak::CommandLine command_line(std::vector<std::string> args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("vistrak"));
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return vistrak::read_command_line(static_cast<int>(argv.size()) - 1, argv.data());
}

}  // namespace test_support
