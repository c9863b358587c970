// POSIX side of the fatal-signal handling.
#include "driver/signals.h"

#include "driver/settings.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

std::atomic<const char *> temp_names[SIG_TEMP_SLOTS];
static_assert(std::atomic<const char *>::is_always_lock_free, "a handler may read these");

const int handled_signals[] = {SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGTERM, SIGINT};

// Room for the report with a program name of any sensible length; a longer
// name is cut rather than written past the end.
char report[8192];
std::size_t report_len;

void write_all(int fd, const char *data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

// A hardware fault of the program itself (an illegal instruction or a
// division by zero, not a signal sent to it) is caught by the guard and so
// reported like every other unexpected fault: as a segmentation fault.
extern "C" void fatal_signal_entry(int sig, siginfo_t *info, void *) {
    if (info && info->si_code > 0 && (sig == SIGILL || sig == SIGFPE)) sig = SIGSEGV;
    on_fatal_signal(sig);
}

sigset_t async_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void on_fatal_signal(int sig) {
    report_len = sig_compose_report(sig, report, sizeof report);
    write_all(STDERR_FILENO, report, report_len);
    for (auto &slot : temp_names)
        if (const char *temp = slot.load()) ::unlink(temp);
    ::_exit(2);
}

void install_signal_handlers() {
    for (int sig : handled_signals) {
        struct sigaction action = {};
        action.sa_sigaction = fatal_signal_entry;
        action.sa_flags = SA_SIGINFO;
        // One report at a time: a second signal waits until the first has
        // ended the process.
        sigemptyset(&action.sa_mask);
        for (int other : handled_signals)
            sigaddset(&action.sa_mask, other);
        sigaction(sig, &action, nullptr);
    }
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

void sig_remember_temp(int slot, const char *name) {
    temp_names[slot].store(name);
}

void sig_forget_temp(int slot) {
    temp_names[slot].store(nullptr);
}

void sig_hold() {
    sigset_t set = async_signals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void sig_release() {
    sigset_t set = async_signals();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}
