// File-system services the converter needs beyond ISO C streams: file
// identity, link resolution, temporary files beside a target, atomic
// replacement, and the standard descriptors at start-up. One platform source
// implements this header (fsys_posix.cpp, or the Windows one), chosen by CMake.
//
// Every function that can fail returns false (or null) and leaves the
// system's reason in errno, so callers report it with strerror(errno).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// What a name refers to, after following symbolic links.
enum fsys_kind {
    FSYS_ABSENT,    // nothing (also a dangling link: its target is absent)
    FSYS_REGULAR,   // a regular file: replaced through a temporary file
    FSYS_DIRECTORY, // never written
    FSYS_SPECIAL,   // device, FIFO, socket...: written in place
};

// Identity of an existing file: equal identities are the same file, however
// it was named (links, "./", different spellings of a directory).
struct fsys_id {
    uint64_t dev = 0;
    uint64_t ino = 0;
    bool operator==(const fsys_id &) const = default;
};

// Kind of what name refers to. A failure other than "does not exist" (for
// example a directory on the way that cannot be searched) counts as absent;
// the later open then reports the real reason.
fsys_kind fsys_kind_of(const std::string &name);

// Identity of the file name refers to (links followed). False when there is
// no such file.
bool fsys_identify(const std::string &name, fsys_id &id);

// The directory part of name as the platform spells it ("." when none), for
// identifying where a file that does not exist yet would be created.
std::string fsys_dir_of(const std::string &name);

// The last part of name, after its directory.
std::string fsys_base_of(const std::string &name);

// The name that finally receives data written "to name": for a symbolic link
// (or a chain of them) the final target, so that the link itself survives a
// replacement; name itself otherwise. A dangling link yields its absent target.
std::string fsys_resolve_links(const std::string &name);

// Creates a new file that did not exist before, beside target (same
// directory, so that fsys_replace is a rename within one file system), and
// opens it for writing in text or binary mode. Its permission bits are those
// of target when target exists, otherwise those a new file gets (0666 less
// the umask on POSIX). temp_name receives its name. Null on failure.
std::FILE *fsys_create_temp(const std::string &target, bool binary, std::string &temp_name);

// Puts the closed file temp in place of target in one step: a reader sees
// either the old target or the complete new one, never a mix.
bool fsys_replace(const std::string &temp, const std::string &target);

// Removes a file name (of a closed file).
bool fsys_remove(const std::string &name);

// Creates name as an empty file if nothing exists under it; leaves an existing
// file untouched (never truncates, never opens a FIFO or device). created
// tells whether this call made the file.
bool fsys_create_if_absent(const std::string &name, bool &created);

// Makes sure the three standard streams have something behind them: a
// descriptor 0, 1 or 2 that is closed at start-up is opened on the null
// device, so that no file the program opens later takes its place (a warning
// would otherwise land in an output file). Call first thing in main.
void fsys_guard_std_streams();
