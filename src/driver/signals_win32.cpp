// Windows side of the fatal-signal handling. The C runtime delivers SIGINT
// (Ctrl-C) on a thread of its own and resets a handler to the default before
// calling it; hardware faults reach no signal handler of ours unless the
// unhandled-exception filter below passes them on.
#include "driver/signals.h"

#include "driver/settings.h"

#include <windows.h>

#include <io.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstddef>

namespace {

std::atomic<const char *> temp_names[SIG_TEMP_SLOTS];
static_assert(std::atomic<const char *>::is_always_lock_free, "a handler may read these");

const int handled_signals[] = {SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGTERM, SIGINT};

// Held: SIGINT and SIGTERM wait in `deferred` until sig_release. One atomic
// state, so that a Ctrl-C on its own thread is never lost between the two.
enum : int { FREE, HELD, HELD_PENDING };
std::atomic<int> hold_state{FREE};
std::atomic<int> deferred{0};

// One report at a time: a second fault or Ctrl-C waits for the first to end
// the process.
std::atomic<bool> reporting{false};

char report[8192];
std::size_t report_len;

// Set while the system dispatches a hardware fault of the program itself; the
// C runtime start-up then calls the SIGSEGV, SIGILL or SIGFPE handler.
std::atomic<bool> hardware_fault{false};

LONG WINAPI note_hardware_fault(EXCEPTION_POINTERS *info) {
    switch (info->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_STACK_OVERFLOW:
        hardware_fault.store(true);
        break;
    default:
        break;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// A hardware fault of the program itself (an illegal instruction or a
// division by zero, not a signal raised) is caught like every other
// unexpected fault and so reported as a segmentation fault.
extern "C" void fatal_signal_entry(int sig) {
    if (hardware_fault.load() && (sig == SIGILL || sig == SIGFPE)) sig = SIGSEGV;
    if (sig == SIGINT || sig == SIGTERM) {
        deferred.store(sig);
        int held = HELD;
        if (hold_state.compare_exchange_strong(held, HELD_PENDING)) {
            std::signal(sig, fatal_signal_entry);
            return;
        }
    }
    on_fatal_signal(sig);
}

// A fault that no handler of the C runtime took.
LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS *) {
    on_fatal_signal(SIGSEGV);
}

} // namespace

void on_fatal_signal(int sig) {
    bool first = false;
    if (!reporting.compare_exchange_strong(first, true))
        for (;;)
            Sleep(INFINITE);
    report_len = sig_compose_report(sig, report, sizeof report);
    // Standard error is a text-mode descriptor: its line ends become CR LF,
    // like those of every other message.
    const char *data = report;
    std::size_t left = report_len;
    while (left > 0) {
        int w = _write(2, data, static_cast<unsigned>(left));
        if (w <= 0) break;
        data += w;
        left -= static_cast<std::size_t>(w);
    }
    for (auto &slot : temp_names)
        if (const char *temp = slot.load()) DeleteFileA(temp);
    // Not ExitProcess, whose detach of the C runtime would flush the stdio
    // streams that the interrupted code may be in the middle of.
    TerminateProcess(GetCurrentProcess(), 2);
    std::_Exit(2);
}

void install_signal_handlers() {
    for (int sig : handled_signals)
        std::signal(sig, fatal_signal_entry);
    AddVectoredExceptionHandler(1, note_hardware_fault);
    SetUnhandledExceptionFilter(on_unhandled_exception);
    // No error dialog box for a fault: the report above is the user's message.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

void sig_remember_temp(int slot, const char *name) {
    temp_names[slot].store(name);
}

void sig_forget_temp(int slot) {
    temp_names[slot].store(nullptr);
}

void sig_hold() {
    hold_state.store(HELD);
}

void sig_release() {
    if (hold_state.exchange(FREE) == HELD_PENDING) on_fatal_signal(deferred.load());
}
