// Windows side of the file-system services.
#include "paths/fsys.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

// errno for the Win32 error of the last failed call, so that callers report
// it with strerror like every other failure.
int errno_of_last_error() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DIRECTORY:
        return EISDIR;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

// A handle for reading the attributes of what name refers to (a directory
// too), or INVALID_HANDLE_VALUE.
HANDLE open_for_query(const std::string &name) {
    return CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Volume serial number and file index: the identity the system itself gives
// a file, whatever name or spelling of a directory led to it.
bool id_of_handle(HANDLE h, fsys_id &id) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) {
        errno = errno_of_last_error();
        return false;
    }
    id.dev = info.dwVolumeSerialNumber;
    id.ino = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

// Position of the character after the directory part of name (0 when none).
std::size_t base_start(const std::string &name) {
    std::size_t at = name.find_last_of("/\\:");
    return at == std::string::npos ? 0 : at + 1;
}

} // namespace

fsys_kind fsys_kind_of(const std::string &name) {
    HANDLE h = open_for_query(name);
    if (h == INVALID_HANDLE_VALUE) return FSYS_ABSENT;
    fsys_kind kind = FSYS_SPECIAL;
    if (GetFileType(h) == FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(h, &info))
            kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FSYS_DIRECTORY
                                                                      : FSYS_REGULAR;
        else
            kind = FSYS_REGULAR;
    }
    CloseHandle(h);
    return kind;
}

bool fsys_identify(const std::string &name, fsys_id &id) {
    HANDLE h = open_for_query(name);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_of_last_error();
        return false;
    }
    bool ok = GetFileType(h) == FILE_TYPE_DISK && id_of_handle(h, id);
    CloseHandle(h);
    return ok;
}

std::string fsys_dir_of(const std::string &name) {
    std::size_t start = base_start(name);
    if (start == 0) return ".";
    // "c:" alone is the current directory of drive c; "\" and "c:\" are roots.
    if (name[start - 1] == ':') return name.substr(0, start) + ".";
    std::string dir = name.substr(0, start - 1);
    if (dir.empty() || dir.back() == ':') dir += name[start - 1];
    return dir;
}

std::string fsys_base_of(const std::string &name) {
    return name.substr(base_start(name));
}

// Symbolic links need a privilege on Windows and are rarely met in build
// trees; a name is taken as it is.
std::string fsys_resolve_links(const std::string &name) {
    return name;
}

std::FILE *fsys_create_temp(const std::string &target, bool binary, std::string &temp_name) {
    std::size_t start = base_start(target);
    std::string prefix = target.substr(0, start);
    std::string base = target.substr(start);

    static unsigned long counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        ++counter;
        std::string name = prefix + "." + base + "." + std::to_string(GetCurrentProcessId()) +
                           "." + std::to_string(counter) + ".tmp";
        // _O_EXCL: never write into a file someone else made.
        int fd = _open(name.c_str(),
                       _O_WRONLY | _O_CREAT | _O_EXCL | _O_NOINHERIT |
                           (binary ? _O_BINARY : _O_TEXT),
                       _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::FILE *fp = _fdopen(fd, binary ? "wb" : "w");
        if (!fp) {
            int saved = errno;
            _close(fd);
            _unlink(name.c_str());
            errno = saved;
            return nullptr;
        }
        temp_name = name;
        return fp;
    }
    errno = EEXIST;
    return nullptr;
}

bool fsys_replace(const std::string &temp, const std::string &target) {
    if (MoveFileExA(temp.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = errno_of_last_error();
    return false;
}

bool fsys_remove(const std::string &name) {
    if (DeleteFileA(name.c_str())) return true;
    errno = errno_of_last_error();
    return false;
}

bool fsys_create_if_absent(const std::string &name, bool &created) {
    created = false;
    switch (fsys_kind_of(name)) {
    case FSYS_DIRECTORY:
        errno = EISDIR;
        return false;
    case FSYS_ABSENT:
        break;
    default:
        return true;
    }
    int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        // Made by someone else in between: it exists, which is all we need.
        return errno == EEXIST;
    }
    _close(fd);
    created = true;
    return true;
}

// A program started without standard handles (from a GUI, or with them
// closed) has streams that write nowhere; give them the null device so that
// no file opened later is taken for one of them.
void fsys_guard_std_streams() {
    struct {
        std::FILE *stream;
        const char *mode;
    } streams[] = {{stdin, "r"}, {stdout, "w"}, {stderr, "w"}};
    for (const auto &s : streams) {
        int fd = _fileno(s.stream);
        if (fd >= 0 && _get_osfhandle(fd) != -1) continue;
        (void)std::freopen("NUL", s.mode, s.stream);
    }
}
