// The report text of a fatal signal, shared by the platforms' handlers.
#include "driver/signals.h"

#include "driver/settings.h"

#include <csignal>

namespace {

// Gives the phrase that follows the program name in the report; a signal not listed here, SIGINT
// among them, reads as a fatal internal fault.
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

} // namespace

std::size_t sig_compose_report(int sig, char *buf, std::size_t cap) {
    std::size_t len = 0;
    // Copies up to the NUL or until cap bytes are used; once full, later calls add nothing, so an
    // over-long name cuts the report short and buf gets no terminating NUL.
    auto put = [&](const char *text) {
        while (*text && len < cap)
            buf[len++] = *text++;
    };
    const char *name = prog_name ? prog_name : "romcast";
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
    return len;
}
