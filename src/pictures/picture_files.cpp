// Writing picture files into the folder of --svg: the folder is made when
// missing, files of the pictures' names are replaced, and nothing else in
// it is touched. A link or a special file where a picture goes is refused
// rather than written through.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

std::string write_picture(const std::string& folder, const std::string& name,
                          const std::string& text) {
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

    const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            return "refusing to write " + path + ": it is a symbolic link";
        }
        if (!S_ISREG(info.st_mode)) {
            return "refusing to write " + path + ": it is not a regular file";
        }
    }
    // O_NOFOLLOW and the check after opening close the gap between the look
    // above and the open; O_NONBLOCK keeps a FIFO from holding the program.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return "cannot write " + path + ": " + reason(errno);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return "refusing to write " + path + ": it is not a regular file";
    }
    std::string failure;
    if (::ftruncate(fd, 0) != 0) failure = reason(errno);
    std::size_t done = 0;
    while (failure.empty() && done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            failure = reason(errno);
        } else {
            done += static_cast<std::size_t>(wrote);
        }
    }
    if (::close(fd) != 0 && failure.empty()) failure = reason(errno);
    return failure.empty() ? "" : "cannot write " + path + ": " + failure;
}

}  // namespace vistrak
