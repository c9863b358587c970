// Checked output files: a file under its final name is complete, or the run
// failed and left the name as it was.
//
// A regular file (or a new name) is written to a temporary file beside it and
// renamed onto the name only after every write, the flush and the close
// succeeded; an existing special file (a device, a FIFO) is written in place.
// A symbolic link keeps being a link: its final target gets the contents.
// Every write error is fatal with a message naming the file and the system's
// reason, and every early end of the process removes the temporaries.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

enum outfile_role {
    OUTFILE_HEX, // "cannot open/write output file '%s': %s"
    OUTFILE_MAP, // "cannot write map file '%s': %s"
};

struct outfile {
    std::FILE *fp = nullptr; // open stream; null when not open
    std::string name;        // as the user gave it (messages)
    std::string target;      // the file that receives the contents
    std::string temp;        // temporary being written; empty when written in place
    outfile_role role = OUTFILE_HEX;
    int slot = -1; // position among the open files
};

// Opens f for name: text or binary mode. False (errno set) when it cannot be
// opened; the caller reports that in its own words.
bool outfile_open(outfile &f, const std::string &name, bool binary, outfile_role role);

// The one way bytes reach an output file: all n bytes are written, or the run
// ends with "cannot write ... '%s': %s".
void outfile_write(outfile &f, const void *data, std::size_t n);

// Ends the run with the write-error message for f if its stream has seen an
// error (for streams written with stdio calls directly).
void outfile_check(outfile &f);

// Flushes, closes and puts the file under its name; any failure is fatal.
void outfile_finish(outfile &f);
// The same for files that belong together (the lanes of a range): all are
// closed first, then all are put under their names in one step for a fatal
// signal, so that an interrupted run leaves either all old or all new files.
void outfile_finish_set(outfile *const *files, int n);

// Closes f without keeping anything: its temporary is removed. For early ends.
void outfile_abandon(outfile &f);

// Abandons every open output file; every early end of the run calls this.
void outfile_abandon_all();

// The write-error message for f with the system's reason err; does not return.
[[noreturn]] void outfile_fail(outfile &f, int err);
