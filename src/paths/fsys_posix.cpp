// POSIX side of the file-system services.
#include "paths/fsys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// Longest chain of links followed; the system's own limit (ELOOP) is similar.
constexpr int LINK_DEPTH_MAX = 40;

bool stat_name(const std::string &name, struct stat &st) {
    return ::stat(name.c_str(), &st) == 0;
}

fsys_id id_of(const struct stat &st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Closes and removes a temporary that could not be made ready; the caller
// reports the errno of the step that failed, not that of the clean-up.
std::FILE *abandon_temp(int fd, const std::string &name) {
    int saved = errno;
    ::close(fd);
    ::unlink(name.c_str());
    errno = saved;
    return nullptr;
}

} // namespace

fsys_kind fsys_kind_of(const std::string &name) {
    struct stat st;
    if (!stat_name(name, st)) return FSYS_ABSENT;
    if (S_ISREG(st.st_mode)) return FSYS_REGULAR;
    if (S_ISDIR(st.st_mode)) return FSYS_DIRECTORY;
    return FSYS_SPECIAL;
}

bool fsys_identify(const std::string &name, fsys_id &id) {
    struct stat st;
    if (!stat_name(name, st)) return false;
    id = id_of(st);
    return true;
}

std::string fsys_dir_of(const std::string &name) {
    std::size_t slash = name.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

std::string fsys_base_of(const std::string &name) {
    std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string fsys_resolve_links(const std::string &name) {
    std::string path = name;
    std::vector<char> buf(PATH_MAX + 1);
    for (int depth = 0; depth < LINK_DEPTH_MAX; ++depth) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) return path;
        std::string target(buf.data(), static_cast<std::size_t>(n));
        // A relative target is relative to the directory holding the link.
        if (!target.empty() && target[0] != '/') {
            std::size_t slash = path.find_last_of('/');
            if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
        }
        path = target;
    }
    // A loop of links: leave it to the open to report ELOOP on the name itself.
    return name;
}

std::FILE *fsys_create_temp(const std::string &target, bool binary, std::string &temp_name) {
    // Hidden name beside the target; O_EXCL makes sure we never write into a
    // file someone else made (another run, or a planted link).
    std::size_t slash = target.find_last_of('/');
    std::string prefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    struct stat old;
    bool keep_mode = stat_name(target, old) && S_ISREG(old.st_mode);

    static unsigned long counter = 0;
    bool short_name = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        ++counter;
        // A name near the system's limit leaves no room for the additions:
        // then the temporary gets a short name of its own.
        std::string name = prefix + "." + (short_name ? std::string("romcast") : base) + "." +
                           std::to_string(::getpid()) + "." + std::to_string(counter) + ".tmp";
        // 0666: the kernel applies the umask, as for any new file.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            if (errno == ENAMETOOLONG && !short_name) {
                short_name = true;
                continue;
            }
            return nullptr;
        }
        if (keep_mode && ::fchmod(fd, old.st_mode & 07777) != 0) return abandon_temp(fd, name);
        std::FILE *fp = ::fdopen(fd, binary ? "wb" : "w");
        if (!fp) return abandon_temp(fd, name);
        temp_name = name;
        return fp;
    }
    errno = EEXIST;
    return nullptr;
}

bool fsys_replace(const std::string &temp, const std::string &target) {
    return ::rename(temp.c_str(), target.c_str()) == 0;
}

bool fsys_remove(const std::string &name) {
    return ::unlink(name.c_str()) == 0;
}

bool fsys_create_if_absent(const std::string &name, bool &created) {
    created = false;
    struct stat st;
    if (stat_name(name, st)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        return true;
    }
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Made by someone else in between: it exists, which is all we need.
        if (errno == EEXIST) return true;
        return false;
    }
    ::close(fd);
    created = true;
    return true;
}

void fsys_guard_std_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open returns the lowest free descriptor, which is this one.
        int null_fd = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null_fd >= 0 && null_fd != fd) ::close(null_fd);
    }
}
