// Writing picture files into the folder of --svg: the folder is made when
// missing, files of the pictures' names are replaced, and nothing else in
// it is touched. Each picture is written whole into a temporary file of the
// same folder and renamed into place, so that a reader sees the old picture
// or the new one, never a part; a full disk leaves the old one as it was;
// a hard link at the name keeps the file it shares (the name gets a file of
// its own). A symbolic link or a special file where a picture goes is
// refused rather than written through.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "pictures/pictures.h"

namespace vistrak {

namespace {

std::string reason(int error) { return std::strerror(error); }

// mkdir -p: every missing folder along the path, from the top down.
std::string make_folders(const std::string& folder) {
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        struct stat info;
        if (::stat(part.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return "cannot make the folder " + folder + ": " + part + " is not a folder";
            continue;
        }
        if (errno != ENOENT) return "cannot make the folder " + folder + ": " + reason(errno);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            return "cannot make the folder " + part + ": " + reason(errno);
        }
    }
    return "";
}

// The temporary file being written, for the signal handler: removed when
// SIGINT or SIGTERM ends the program half way. Empty while none.
char temporary_path[4096];

extern "C" void remove_temporary_and_end(int signal_number) {
    if (temporary_path[0] != '\0') ::unlink(temporary_path);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// The handler of SIGINT and SIGTERM while a picture is written, and the
// program's own handlers back afterwards.
class TemporaryGuard {
  public:
    TemporaryGuard() {
        temporary_path[0] = '\0';
        struct sigaction action {};
        action.sa_handler = remove_temporary_and_end;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &old_int_);
        ::sigaction(SIGTERM, &action, &old_term_);
    }
    ~TemporaryGuard() {
        ::sigaction(SIGINT, &old_int_, nullptr);
        ::sigaction(SIGTERM, &old_term_, nullptr);
        temporary_path[0] = '\0';
    }
    // The file the handler removes from now on, named before it is made.
    static void name(const std::string& path) {
        if (path.size() < sizeof temporary_path)
            std::memcpy(temporary_path, path.c_str(), path.size() + 1);
    }
    TemporaryGuard(const TemporaryGuard&) = delete;
    TemporaryGuard& operator=(const TemporaryGuard&) = delete;

  private:
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
};

// Every byte of text into fd; "" or the reason it failed.
std::string write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return reason(errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
    return "";
}

}  // namespace

std::string prepare_picture_folder(const std::string& folder) {
    if (folder.empty()) return "the picture folder name is empty";
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0) {
        if (errno == ENOTDIR) {
            return "cannot write pictures into " + folder + ": part of the path is not a folder";
        }
        if (errno != ENOENT) return "cannot use the folder " + folder + ": " + reason(errno);
        if (std::string made = make_folders(folder); !made.empty()) return made;
    } else if (!S_ISDIR(info.st_mode)) {
        return "cannot write pictures into " + folder + ": it is not a folder";
    }
    return "";
}

std::string write_picture(const std::string& folder, const std::string& name,
                          const std::string& text) {
    if (std::string problem = prepare_picture_folder(folder); !problem.empty()) return problem;
    const std::string slash = folder.back() == '/' ? "" : "/";
    const std::string path = folder + slash + name;
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            return "refusing to write " + path + ": it is a symbolic link";
        }
        if (!S_ISREG(info.st_mode)) {
            return "refusing to write " + path + ": it is not a regular file";
        }
    }
    // A name of its own in the same folder (the rename stays on one file
    // system), made with O_EXCL so that nothing else is ever opened, and
    // known to the signal handler before the file exists.
    const TemporaryGuard guard;
    static unsigned long made = 0;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = folder + slash + "." + name + "." + std::to_string(::getpid()) + "." +
                    std::to_string(++made);
        TemporaryGuard::name(temporary);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return "cannot write " + path + ": " + reason(errno);
    // The permissions an ordinary new file gets: 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::string failure;
    if (::fchmod(fd, 0666 & ~mask) != 0) failure = reason(errno);
    if (failure.empty()) failure = write_all(fd, text);
    if (failure.empty() && ::fsync(fd) != 0) failure = reason(errno);
    if (::close(fd) != 0 && failure.empty()) failure = reason(errno);
    if (failure.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) failure = reason(errno);
    if (!failure.empty()) {
        ::unlink(temporary.c_str());
        return "cannot write " + path + ": " + failure;
    }
    return "";
}

}  // namespace vistrak
