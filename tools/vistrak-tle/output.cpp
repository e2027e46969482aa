// The converter's files and messages.
#include "output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vistrak::tle {

std::string printable(const std::string& s, std::size_t limit) {
    std::string out;
    for (char c : s) {
        if (out.size() >= limit) break;
        unsigned char u = static_cast<unsigned char>(c);
        out += c == '\t' ? ' ' : (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return out;
}

namespace {

int warning_counts[4] = {0, 0, 0, 0};  // by WarningKind

}  // namespace

bool take_warning(WarningKind kind) {
    return ++warning_counts[static_cast<int>(kind)] <= warnings_in_full;
}

void print_warning_summary() {
    const char* what[4] = {
        "of names shared by several sets (the names are kept as the naming rules give them; "
        "--name gives a set a name of its own, --select converts only the sets you name)",
        "of old elements (--select converts only the sets you name)",
        "of --name or --beacon keys that matched no set written",
        "about the input files",
    };
    for (int k = 0; k < 4; ++k) {
        const int unprinted = warning_counts[k] - warnings_in_full;
        if (unprinted > 0)
            std::fprintf(stderr, "vistrak-tle: warning: %d more warnings %s not shown\n", unprinted,
                         what[k]);
    }
}

void print_message(const Message& m) {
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
        if (m.column > 0 && m.column <= 201) std::fprintf(stderr, "    %*s^\n", m.column - 1, "");
    }
}

bool read_input(const std::string& name, std::string& data, std::string& reason) {
    std::FILE* f = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    // A regular file is read into one buffer of its size, with zeroed room
    // after it for the JSON reader; anything else grows as it comes.
    const std::string too_large = std::string("larger than ") + max_input_text +
                                  ", the most vistrak-tle reads from one input";
    struct stat st;
    std::size_t expected = 0;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<std::uintmax_t>(st.st_size) > max_input_bytes) {
            reason = too_large;
            if (f != stdin) std::fclose(f);
            return false;
        }
        expected = static_cast<std::size_t>(st.st_size);
    }
    data.assign(expected + input_room, '\0');
    std::size_t size = std::fread(data.data(), 1, expected, f);
    data.resize(size);
    bool over = false;
    if (size == expected && !std::ferror(f)) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            if (data.size() + n > max_input_bytes) {
                over = true;
                break;
            }
            data.append(buf, n);
        }
    }
    bool failed = std::ferror(f) != 0;
    if (failed) reason = std::strerror(errno);
    if (over) {
        reason = too_large;
        std::string().swap(data);
    }
    if (f != stdin) std::fclose(f);
    return !failed && !over;
}

bool write_file(const std::string& path, const std::string& text, bool replace,
                std::string& reason) {
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        reason = std::string("cannot make a temporary file beside it: ") + std::strerror(errno);
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* f = fdopen(fd, "w");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = f && std::fflush(f) == 0 && ok;
    if (ok) ok = fsync(fileno(f)) == 0;
    if (!ok) reason = std::strerror(errno);
    if (f) {
        if (std::fclose(f) != 0 && ok) {
            reason = std::strerror(errno);
            ok = false;
        }
    } else {
        close(fd);
    }
    if (ok && replace) {
        if (std::rename(name.data(), path.c_str()) != 0) {
            reason = std::strerror(errno);
            ok = false;
        }
    } else if (ok) {
        // link() refuses an existing name, so a file that appeared meanwhile survives.
        if (link(name.data(), path.c_str()) != 0) {
            reason =
                errno == EEXIST ? "it exists (use --force to replace it)" : std::strerror(errno);
            ok = false;
        }
    }
    if (!ok || !replace) unlink(name.data());
    return ok;
}

bool write_result(const std::string& path, bool replace, const std::string& text) {
    if (path.empty()) {
        errno = 0;
        bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        if (std::fflush(stdout) != 0 || !ok) {
            // A reader that closed the pipe has met no error worth a message;
            // the status still says that not all was written.
            if (errno != EPIPE)
                std::fprintf(stderr, "vistrak-tle: error: writing standard output failed: %s\n",
                             std::strerror(errno));
            return false;
        }
        return true;
    }
    std::string reason;
    if (!write_file(path, text, replace, reason)) {
        std::fprintf(stderr, "vistrak-tle: error: cannot write %s: %s\n", path.c_str(),
                     reason.c_str());
        return false;
    }
    return true;
}

}  // namespace vistrak::tle
