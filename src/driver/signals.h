// Fatal signals: the report, the removal of temporary output files, status 2.
// One platform source implements this header (signals_posix.cpp, or the
// Windows one), chosen by CMake.
//
// A handler may run in the middle of any library call, holding any lock, so
// it does only what is safe there: it composes its report in static storage,
// writes it with one system write to standard error, removes the temporary
// files registered below and ends the process with status 2. It never touches
// a stdio stream or the heap (flushing a stream could wait forever on the
// lock of the very write it interrupted).
#pragma once

#include <cstddef>

// Installs on_fatal_signal for SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGTERM and
// SIGINT, in that order, and ignores the signals that would otherwise end the
// process silently on a write (a pipe whose reader quit, the file size
// limit), so that those arrive as write errors with a message.
void install_signal_handlers();

// The report of a fatal signal, then the temporaries go and the process ends
// with status 2. Reads prog_name at the time of the signal.
[[noreturn]] void on_fatal_signal(int sig);

// Composes the report of sig into buf (at most cap bytes: a program name too
// long for it is cut) and returns its length. Touches neither the heap nor a
// stream, so a handler may call it.
std::size_t sig_compose_report(int sig, char *buf, std::size_t cap);

// Slots for the names of temporary files that a fatal signal removes.
constexpr int SIG_TEMP_SLOTS = 16;
// Registers name in slot; the caller keeps the text alive and unchanged until
// sig_forget_temp(slot). Safe against a signal arriving at any point.
void sig_remember_temp(int slot, const char *name);
void sig_forget_temp(int slot);

// Defers SIGINT and SIGTERM while held, so that creating a temporary file and
// registering its name happen as one step for a handler. Not nested.
void sig_hold();
void sig_release();
