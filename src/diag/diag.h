// Diagnostics: the one message operation, the loader error report, traces and
// checked allocation.
#pragma once

#include <cstddef>
#include <cstdio>

enum {
    MSG_INFO = 1,
    MSG_WARNING = 2,
    MSG_ERROR = 3,
    MSG_FATAL = 4,
    MSG_INTERNAL = 5,
};

// Highest severity among the messages actually written; 0 at start.
extern int worst_severity;

// Writes one diagnostic to stderr with its origin prefix, severity word and
// 80-column layout. Does not return for MSG_FATAL and MSG_INTERNAL.
void diag_message(int severity, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Lays out head and text as diag_message does; exposed so the layout can be
// tested without a process exit.
void diag_layout(std::FILE *stream, const char *head, const char *text);

// Reports load_error as MSG_FATAL when its code has a message; returns otherwise.
void report_load_error();

// Trace output of the COFF reader and the image builder: plain printf to stdout.
void trace_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Ends the process with status. Every end of the converter (fatal messages,
// usage, version, the few faults that write their own text) passes through
// here, so that a host running the converter in its own process can take
// over the end.
// Open output files are abandoned (their temporaries removed) and standard
// output is checked first: a failure there makes a status 0 into 1.
[[noreturn]] void diag_exit(int status);
// Flushes standard output; on failure reports "cannot write standard output:
// %s" as an error and returns false. Programs call it before ending.
bool diag_check_stdout();
// Null in the program. When set, diag_exit calls it first; a host that must
// survive the end (the fuzz targets) throws from it. If it returns, the
// process ends as usual.
extern void (*diag_exit_hook)(int status);

// Allocation that never returns empty-handed: "out of memory" is fatal.
void *chk_malloc(std::size_t size);
