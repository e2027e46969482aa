// The converter's files and messages.
#include "output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vistrak::tle {

// Carries the converter's text in and out: an input is read in pieces under a size cap, the result
// is gathered in a buffer and passed on in blocks, and messages go to standard error with control
// characters replaced. InputFile::open comes before any read, and read_rest joins what the caller
// has already read to what is left. Output::write feeds pass_on, which makes the temporary file
// when it first needs one; finish must come last, since it alone puts the file in place and
// reports a failed write. The warning counts are shared by the whole process, so the summary
// belongs after the last warning.
std::string printable(const std::string& s, std::size_t limit) {
    std::string out;
    for (char c : s) {
        if (out.size() >= limit) break;
        unsigned char u = static_cast<unsigned char>(c);
        // The tests use the unsigned value: where char is signed, UTF-8 bytes from 0x80 up would
        // be negative and turn into '?'.
        out += c == '\t' ? ' ' : (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return out;
}

namespace {

constexpr int warning_kinds = 6;
int warning_counts[warning_kinds] = {};  // by WarningKind

}  // namespace

bool take_warning(WarningKind kind) {
    // Counts before comparing, so the 20th warning of a kind is still printed and the 21st is only
    // counted.
    return ++warning_counts[static_cast<int>(kind)] <= warnings_in_full;
}

void print_warning_summary() {
    // Indexed by WarningKind, so the order here must follow the enum and warning_kinds must grow
    // with it. Kinds from renamed on are called notes below.
    const char* what[warning_kinds] = {
        "warnings of names shared by several sets (the names are kept as the naming rules give "
        "them; --name gives a set a name of its own, --select converts only the sets you name)",
        "warnings of old elements (--select converts only the sets you name)",
        "warnings of --name or --beacon keys that matched no set written",
        "warnings about the input files",
        "notes of sets written under their catalogue numbers, their names being taken (--name "
        "gives a set a name of its own)",
        "notes of sets that share an orbit (vistrak lists their passes as one)",
    };
    for (int k = 0; k < warning_kinds; ++k) {
        // 23 counted warnings leave 3 to report; 20 or fewer give zero or less and no line.
        const int unprinted = warning_counts[k] - warnings_in_full;
        if (unprinted > 0)
            std::fprintf(stderr, "vistrak-tle: %s: %d more %s not shown\n",
                         k >= static_cast<int>(WarningKind::renamed) ? "note" : "warning",
                         unprinted, what[k]);
    }
}

void print_message(const Message& m) {
    // The severity is tested first, so errors never use up the count of warnings.
    if (m.severity == Severity::warning && !take_warning(WarningKind::input)) return;
    // Appended piece by piece: ":" + std::to_string(...) makes g++ 12 -O3
    // warn with -Wrestrict inside std::string.
    std::string where = printable(m.file, 200);
    if (m.line > 0) {
        where += ':';
        where += std::to_string(m.line);
    }
    if (m.line > 0 && m.column > 0) {
        where += ':';
        where += std::to_string(m.column);
    }
    std::fprintf(stderr, "%s: %s: %s\n", where.c_str(),
                 m.severity == Severity::error ? "error" : "warning",
                 printable(m.text, 400).c_str());
    if (!m.source.empty()) {
        std::fprintf(stderr, "    %s\n", printable(m.source, 200).c_str());
        // Column 5 pads with four blanks before the caret. printable() puts one character for each
        // byte, so columns still line up; 201 is just past the last of the 200 kept.
        if (m.column > 0 && m.column <= 201) std::fprintf(stderr, "    %*s^\n", m.column - 1, "");
    }
}

namespace {

std::string too_large_reason() {
    return std::string("larger than ") + max_input_text +
           ", the most vistrak-tle reads from one input";
}

}  // namespace

InputFile::~InputFile() {
    if (file_ && file_ != stdin) std::fclose(file_);
}

bool InputFile::open(const std::string& name, std::string& reason) {
    file_ = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (!file_) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st;
    // Pipes, devices and files that report size 0 keep an expected size of 0; for them the cap is
    // enforced in read().
    if (fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<std::uintmax_t>(st.st_size) > max_input_bytes) {
            reason = too_large_reason();
            return false;
        }
        expected_ = static_cast<std::size_t>(st.st_size);
    }
    return true;
}

bool InputFile::read(char* into, std::size_t size, std::size_t& got, std::string& reason) {
    // A short count means either the end or an error; only ferror() tells them apart.
    got = std::fread(into, 1, size, file_);
    total_ += got;
    if (std::ferror(file_)) {
        reason = std::strerror(errno);
        return false;
    }
    if (total_ > max_input_bytes) {
        reason = too_large_reason();
        return false;
    }
    return true;
}

bool read_rest(InputFile& input, std::string_view first, std::string& data, std::string& reason) {
    // A regular file goes into one buffer of its size, with zeroed room
    // after it for the JSON reader; anything else grows as it comes.
    const std::size_t expected = std::max(input.expected_size(), first.size());
    data.assign(expected + input_room, '\0');
    if (!first.empty()) std::memcpy(data.data(), first.data(), first.size());
    std::size_t size = first.size();
    std::size_t got = 0;
    if (expected > size) {
        if (!input.read(data.data() + size, expected - size, got, reason)) return false;
        size += got;
    }
    // Shrinking keeps the capacity, so the zeroed room stays behind the text.
    data.resize(size);
    // With 100 bytes in `first` and a file of 1000, the read above asks for 900; fewer means the
    // end. A full count goes on to the loop, which picks up whatever was added since the size was
    // taken.
    if (size < expected) return true;  // the end came first
    char buf[65536];
    do {
        if (!input.read(buf, sizeof buf, got, reason)) {
            // Swapping with an empty string gives the memory back, which clear() need not do.
            std::string().swap(data);
            return false;
        }
        data.append(buf, got);
    } while (got == sizeof buf);
    return true;
}

Output::Output(const std::string& path, bool replace) : path_(path), replace_(replace) {
    if (path_.empty()) file_ = stdout;
    buffer_.reserve(buffer_chars + 256);  // a line more: appended() passes it on after
}

Output::~Output() {
    if (!temp_.empty()) {
        if (file_) std::fclose(file_);
        unlink(temp_.c_str());
    }
}

bool Output::open_file() {
    // Made beside the target because rename() and link() work only within one file system.
    std::string temp = path_ + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        reason_ = std::string("cannot make a temporary file beside it: ") + std::strerror(errno);
        return false;
    }
    temp_ = name.data();
    // The mask can be read only by setting it, hence the second call. mkstemp() makes the file
    // 0600; with a mask of 022 it becomes 0644, like an ordinarily created file.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file_ = fdopen(fd, "w");
    if (!file_) {
        reason_ = std::strerror(errno);
        // No stream owns the descriptor yet. temp_ stays set, so the file is still removed later.
        close(fd);
        return false;
    }
    return true;
}

void Output::write(std::string_view text) {
    buffer_.append(text);
    appended();
}

void Output::pass_on() {
    // A failure is final: the temporary file is not tried again and later text is dropped.
    if (!failed_ && !file_ && !open_file()) failed_ = true;
    if (!failed_) {
        errno = 0;
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            failed_ = true;
            error_ = errno;
        }
    }
    // Emptied after a failure too, so the buffer does not keep growing.
    buffer_.clear();
}

bool Output::finish() {
    pass_on();
    if (path_.empty()) {
        errno = 0;
        if (std::fflush(stdout) != 0 && !failed_) {
            failed_ = true;
            error_ = errno;
        }
        // A reader that closed the pipe has met no error worth a message;
        // the status still says that not all was written.
        if (failed_ && error_ != EPIPE)
            std::fprintf(stderr, "vistrak-tle: error: writing standard output failed: %s\n",
                         std::strerror(error_));
        return !failed_;
    }
    std::string reason = reason_;
    bool ok = !failed_;
    if (file_) {
        if (!failed_) {
            errno = 0;
            // Synced before the file gets its final name, so that name does not point to data
            // still unwritten.
            ok = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
        }
        // Taken before fclose(), which may change errno.
        if (!ok && reason.empty()) reason = std::strerror(failed_ ? error_ : errno);
        if (std::fclose(file_) != 0 && ok) {
            reason = std::strerror(errno);
            ok = false;
        }
        file_ = nullptr;
    }
    if (ok && replace_) {
        if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
            reason = std::strerror(errno);
            ok = false;
        }
    } else if (ok) {
        // link() refuses an existing name, so a file that appeared meanwhile survives.
        if (link(temp_.c_str(), path_.c_str()) != 0) {
            reason =
                errno == EEXIST ? "it exists (use --force to replace it)" : std::strerror(errno);
            ok = false;
        }
    }
    // After link() the file has two names and the temporary one goes; after a successful rename()
    // it is already gone.
    if (!temp_.empty() && (!ok || !replace_)) unlink(temp_.c_str());
    // Tells the destructor that nothing is left to remove.
    temp_.clear();
    if (!ok)
        std::fprintf(stderr, "vistrak-tle: error: cannot write %s: %s\n", path_.c_str(),
                     reason.c_str());
    return ok;
}

}  // namespace vistrak::tle
