// A console session against temporary files: scripted answers on
// streams.in, streams.out and streams.err captured for exact comparison.
// No terminal and no real clock take part.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "clock/clock.h"
#include "console/console.h"
#include "driver/run.h"
#include "files.h"
#include "records/records.h"

namespace vistrak::testing {

class ConsoleSession : public ::testing::Test {
  protected:
    void SetUp() override {
        open_session();
        set_up_case();
    }
    void TearDown() override { close_session(); }

    // What a fixture adds to every case, after the session is open.
    virtual void set_up_case() {}

    // Starts one case of a table afresh: the program's initial state, new
    // empty streams, the clock at its session value, the fixture's own.
    void fresh_case() {
        close_session();
        open_session();
        set_up_case();
    }

    // The whole of standard input for the session.
    void answers(const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), in_);
        std::rewind(in_);
    }

    std::string out_text() { return contents(out_); }
    std::string err_text() { return contents(err_); }

    // Loads an element set into the next slot; returns its slot number.
    static int add_set(const char* name, double beacon = 0.0) {
        int slot = element_table.next_slot++;
        ElementSet& set = element_table.sets[slot];
        std::snprintf(set.name, sizeof set.name, "%s", name);
        set.epoch_year = 126;
        set.beacon = beacon;
        return slot;
    }

    // Makes standard output and standard error one file, to see the order.
    void share_out_and_err() { streams.err = out_; }

    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;

  private:
    static std::string contents(std::FILE* f) {
        std::fflush(f);
        std::rewind(f);
        std::string text = test_support::rest_of(f);
        std::fseek(f, 0, SEEK_END);
        return text;
    }

    void open_session() {
        reset_program();
        in_ = std::tmpfile();
        out_ = std::tmpfile();
        err_ = std::tmpfile();
        ASSERT_TRUE(in_ && out_ && err_);
        streams.in = in_;
        streams.out = out_;
        streams.err = err_;
        // 5 January 1988, 03:07:09 UTC: "05-Jan-88" and "03:07:09".
        sim_clock = Clock{1988, 1, 5, 3, 7, 9};
    }

    void close_session() {
        streams = Streams{};
        for (std::FILE*& f : {std::ref(in_), std::ref(out_), std::ref(err_)}) {
            if (f) std::fclose(f);
            f = nullptr;
        }
        reset_program();
    }
};

// The menu screen, written out from its layout: each status text already
// padded by hand to 16 columns, then the four menu line texts.
inline std::string menu_screen(const char* mode16, const char* print16, const char* select16,
                               const char* output16, const char* to_mode, const char* to_print,
                               const char* to_select, const char* to_output) {
    return std::string("\n\n\t\t\t Current selections:\n") + "\nMode is..." + mode16 +
           "  Print..." + print16 + "  Select.." + select16 + "\n" + "Output is." + output16 +
           "\n" + "\n\n\t\t\tVistrak menu -\n\n" + "\t\t1   - Mode to " + to_mode + "\n" +
           "\t\t2   - Print " + to_print + "\n" + "\t\t3   - Select " + to_select + "\n" +
           "\t\t4   - Print current element data for satelites\n" +
           "\t\t5   - Change output mode to " + to_output + "\n" + "\n\t\t0 - Quit.\n\n" +
           "Enter number for desired function ([ENTER] to continue) : ";
}

// The screen with the settings at their start values.
inline const std::string default_screen =
    menu_screen("realtime        ", "all calculations", "all satelites   ", "paged           ",
                "prediction", "when in view", "satelite of interest", "continuous");

inline const std::string menu_leave = "\n\n";
inline const std::string closing = "\n\nVisTrak: done.\n\n";

}  // namespace vistrak::testing
