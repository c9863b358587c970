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

void put(const char *text) {
    while (*text && report_len < sizeof report)
        report[report_len++] = *text++;
}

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

const char *describe(int sig) {
    switch (sig) {
    case SIGILL:
        return "executed an illegal instruction";
    case SIGFPE:
        return "received a floating point exception";
    case SIGSEGV:
        return "experienced a segmentation fault";
    case SIGABRT:
        return "aborted";
    default:
        return "experienced a fatal internal fault";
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
    const char *name = prog_name ? prog_name : "romcast";
    report_len = 0;
    if (sig == SIGTERM) {
        put("[");
        put(name);
        put(" received a terminate signal]\n");
    } else {
        put("\nINTERNAL ERROR: ");
        put(name);
        put(" ");
        put(describe(sig));
        put("\nThis is a serious problem.  Please contact Customer\n"
            "Support with this message and a copy of the input file\n"
            "and help us to continue to make the tools more robust.\n\n");
    }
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
