// Runs a program in a folder of its own with given standard input and extra
// environment, and collects its exit status and both output streams.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace vistrak::tle::testing {

using TempDir = vistrak_test::TempFolder;

struct Outcome {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out, err;
};

// Runs program with args in folder cwd; stdin_text is its standard input;
// env holds "NAME=value" entries added to the environment.
inline Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                           const std::string& cwd, const std::string& stdin_text = "",
                           const std::vector<std::string>& env = {}) {
    TempDir io;
    io.write("in", stdin_text);
    Outcome o;
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        int in = open(io.file("in").c_str(), O_RDONLY);
        int out = open(io.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(io.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        o.status = WEXITSTATUS(status);
    o.out = io.read("out");
    o.err = io.read("err");
    return o;
}

}  // namespace vistrak::tle::testing
