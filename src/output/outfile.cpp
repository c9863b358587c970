// Checked output files with temporary names and replacement on success.
#include "output/outfile.h"

#include "diag/diag.h"
#include "driver/signals.h"
#include "paths/fsys.h"

#include <cerrno>
#include <cstring>

namespace {

// The open files, so that an early end can remove every temporary. The slot
// of each is also its slot among the names a fatal signal removes.
outfile *open_files[SIG_TEMP_SLOTS];

int take_slot(outfile &f) {
    for (int i = 0; i < SIG_TEMP_SLOTS; ++i)
        if (!open_files[i]) {
            open_files[i] = &f;
            return i;
        }
    diag_message(MSG_INTERNAL, "too many open output files");
    return -1;
}

void release_slot(outfile &f) {
    if (f.slot < 0) return;
    sig_forget_temp(f.slot);
    open_files[f.slot] = nullptr;
    f.slot = -1;
}

const char *role_word(const outfile &f) {
    return f.role == OUTFILE_MAP ? "map" : "output";
}

} // namespace

bool outfile_open(outfile &f, const std::string &name, bool binary, outfile_role role) {
    f = outfile{};
    f.name = name;
    f.role = role;
    f.target = fsys_resolve_links(name);
    switch (fsys_kind_of(f.target)) {
    case FSYS_DIRECTORY:
        errno = EISDIR;
        return false;
    case FSYS_SPECIAL:
        // A device or FIFO cannot be replaced by renaming; it gets the data itself.
        f.fp = std::fopen(f.target.c_str(), binary ? "wb" : "w");
        if (!f.fp) return false;
        f.slot = take_slot(f);
        return true;
    default:
        break;
    }
    // Held so that a signal never finds a temporary that is not registered.
    sig_hold();
    f.fp = fsys_create_temp(f.target, binary, f.temp);
    int err = errno;
    if (f.fp) {
        f.slot = take_slot(f);
        sig_remember_temp(f.slot, f.temp.c_str());
    }
    sig_release();
    errno = err;
    return f.fp != nullptr;
}

void outfile_fail(outfile &f, int err) {
    diag_message(MSG_FATAL, "cannot write %s file '%s': %s", role_word(f), f.name.c_str(),
                 std::strerror(err));
    diag_exit(1); // not reached: the fatal message ends the run
}

void outfile_write(outfile &f, const void *data, std::size_t n) {
    if (n != 0 && std::fwrite(data, 1, n, f.fp) != n) outfile_fail(f, errno);
}

void outfile_check(outfile &f) {
    if (f.fp && std::ferror(f.fp)) outfile_fail(f, errno ? errno : EIO);
}

namespace {

void close_checked(outfile &f) {
    if (!f.fp) return;
    outfile_check(f);
    if (std::fflush(f.fp) != 0) outfile_fail(f, errno);
    std::FILE *fp = f.fp;
    f.fp = nullptr;
    // The stream is gone even when fclose fails; the temporary is still
    // registered, so the fatal end removes it.
    if (std::fclose(fp) != 0) outfile_fail(f, errno);
}

void put_in_place(outfile &f) {
    if (f.slot < 0) return;
    if (!f.temp.empty() && !fsys_replace(f.temp, f.target)) outfile_fail(f, errno);
    release_slot(f);
}

} // namespace

void outfile_finish(outfile &f) {
    outfile *one = &f;
    outfile_finish_set(&one, 1);
}

void outfile_finish_set(outfile *const *files, int n) {
    for (int i = 0; i < n; ++i)
        close_checked(*files[i]);
    sig_hold();
    for (int i = 0; i < n; ++i) {
        // A failed rename ends the run; the signals stay held only until the
        // process is gone.
        put_in_place(*files[i]);
    }
    sig_release();
}

void outfile_abandon(outfile &f) {
    if (f.fp) std::fclose(f.fp);
    f.fp = nullptr;
    if (!f.temp.empty()) fsys_remove(f.temp);
    release_slot(f);
}

void outfile_abandon_all() {
    for (outfile *f : open_files)
        if (f) outfile_abandon(*f);
}
