// The converter's files and messages: reading its inputs whole, writing the
// result to standard output or into place by way of a temporary file, and
// the messages on standard error.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "tle_core.h"

namespace vistrak::tle {

// Bytes that would upset a console or a vistrak.dat line become '?', a tab
// a blank; at most `limit` characters are kept.
std::string printable(const std::string& s, std::size_t limit);

// The kinds of warning, each counted on its own. Past the first
// warnings_in_full of one kind the rest are counted, not printed, and one
// summary line at the end says how many there were and what helps; errors
// are always printed in full.
enum class WarningKind {
    shared_name,
    old_elements,
    unused_key,
    input,
    renamed,     // a note: a taken name, the set written under its catalogue number
    same_orbit,  // a note: a set of an earlier set's orbit
};
inline constexpr int warnings_in_full = 20;

// Counts a warning of the kind; true while it is to be printed.
bool take_warning(WarningKind kind);

// One line on standard error for each kind with warnings left unprinted.
void print_warning_summary();

// "file:line:column: error: text" on standard error, then the source line
// and a caret under the column when there are both.
void print_message(const Message& m);

// Bytes readable after the end of what read_input reads, for the JSON
// reader (at least simdjson's padding).
inline constexpr std::size_t input_room = 64;

// The most read from one input: 256 MiB, far above the whole public
// catalogue (some 50,000 sets, under 30 MB as OMM JSON). A larger input, or
// one without an end (/dev/zero, /dev/urandom), is refused once the cap is
// passed, before more memory is taken.
inline constexpr std::size_t max_input_bytes = std::size_t{256} << 20;
inline constexpr const char* max_input_text = "256 MiB";

// One input read piece by piece: a file, or standard input for "-".
class InputFile {
  public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();
    // Opens it; a regular file larger than the cap is refused here, before
    // anything is read. False and a reason on failure.
    bool open(const std::string& name, std::string& reason);
    // The size of a regular file; 0 when it is not known beforehand.
    std::size_t expected_size() const { return expected_; }
    // Reads up to `size` bytes into `into`, fewer only at the end. False
    // and a reason when reading fails or the input passes the cap.
    bool read(char* into, std::size_t size, std::size_t& got, std::string& reason);

  private:
    std::FILE* file_ = nullptr;
    std::size_t expected_ = 0;
    std::size_t total_ = 0;
};

// Reads the rest of an input whole into data, after the `first` bytes
// already read, with input_room bytes of capacity after it: one buffer of
// the file's size for a regular file. False and a reason on failure.
bool read_rest(InputFile& input, std::string_view first, std::string& data, std::string& reason);

// The converted text on its way out, written as it is made: to standard
// output, or to a temporary file in the folder of `path` that takes its
// place once all is written (with `replace`; without it an existing file
// is left alone and the output fails). The temporary file is made at the
// first write, so that a conversion that writes nothing leaves nothing.
class Output {
  public:
    Output(const std::string& path, bool replace);  // empty path: standard output
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();  // removes a temporary file not put in place
    void write(std::string_view text);
    // The text not yet passed on, to append to in place; appended() after.
    std::string& text() { return buffer_; }
    void appended() {
        if (buffer_.size() >= buffer_chars) pass_on();
    }
    static constexpr std::size_t buffer_chars = std::size_t{64} << 10;  // handed on at once
    // All written and, for a file, in its place; false with a message on
    // standard error when not.
    bool finish();

  private:
    bool open_file();
    void pass_on();  // the buffer to the file

    std::string path_;
    bool replace_;
    std::FILE* file_ = nullptr;  // standard output, or the temporary file once made
    std::string temp_;           // the temporary file's name, while it exists
    bool failed_ = false;
    int error_ = 0;       // errno of the first failed write
    std::string reason_;  // why the temporary file could not be made
    std::string buffer_;  // written, not yet passed on
};

}  // namespace vistrak::tle
