// The run sequence of romcast: shared state, the command line, the memory
// configuration, the one conversion, the exit status, and the safety net of
// signal handlers and the catch-all guard around it all.
#include "driver/driver.h"
#include "driver/settings.h"

#include "cmdfile/lexer.h"
#include "coff/coff.h"
#include "diag/diag.h"
#include "image/image.h"
#include "mapfile/mapfile.h"
#include "memcfg/memcfg.h"
#include "output/output.h"
#include "select/select.h"
#include "symtab/sym.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

conv_settings_t conv_settings;
const char *prog_name = "romcast";

void set_defaults() {
    conv_settings = conv_settings_t{};
    worst_severity = 0;
    coff_file = nullptr;
    coff_name.clear();
    cmd_file = nullptr;
    cmd_name = nullptr;
    input_file_names.clear();
    memcfg_reset();
    select_reset();
    image_reset();
    output_reset();
    mapfile_reset();
    coff_reset();
}

[[noreturn]] void on_fatal_signal(int sig) {
    const char *name = prog_name ? prog_name : "romcast";
    if (sig == SIGTERM) {
        std::fprintf(stderr, "[%s received a terminate signal]\n", name);
        std::fflush(nullptr);
        std::_Exit(2);
    }
    const char *what;
    switch (sig) {
    case SIGILL:
        what = "executed an illegal instruction";
        break;
    case SIGFPE:
        what = "received a floating point exception";
        break;
    case SIGSEGV:
        what = "experienced a segmentation fault";
        break;
    case SIGABRT:
        what = "aborted";
        break;
    default:
        what = "experienced a fatal internal fault";
        break;
    }
    std::fprintf(stderr, "\nINTERNAL ERROR: %s %s\n", name, what);
    std::fflush(nullptr);
    std::fputs("This is a serious problem.  Please contact Customer\n"
               "Support with this message and a copy of the input file\n"
               "and help us to continue to make the tools more robust.\n\n",
               stderr);
    std::fflush(nullptr);
    // Streams are flushed; skip exit handlers, which may not be safe after a fault.
    std::_Exit(2);
}

namespace {

// A hardware fault of the program itself (an illegal instruction or a
// division by zero, not a signal sent to it) is caught by the guard and so
// reported like every other unexpected fault: as a segmentation fault.
extern "C" void fatal_signal_entry(int sig, siginfo_t *info, void *) {
    if (info && info->si_code > 0 && (sig == SIGILL || sig == SIGFPE)) sig = SIGSEGV;
    on_fatal_signal(sig);
}

} // namespace

void install_signal_handlers() {
    for (int sig : {SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGTERM, SIGINT}) {
        struct sigaction action = {};
        action.sa_sigaction = fatal_signal_entry;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
}

int run_conversion(int argc, char **argv) {
    run_configure(argc, argv);
    return run_convert();
}

void run_configure(int argc, char **argv) {
    set_defaults();
    lex_init_classes();
    sym_clear();
    walk_arguments(argc, argv);
    if (!coff_file) diag_message(MSG_FATAL, "no input files");
    config_finish();
}

int run_convert() {
    if (worst_severity > MSG_WARNING) diag_message(MSG_FATAL, "errors prevent conversion");

    // A loader code without a message is not fatal: what was written so far
    // is still finished, and the run fails.
    bool load_failed = false;
    if (!load_coff_file()) {
        report_load_error();
        load_failed = true;
    }
    if (coff_file) std::fclose(coff_file);
    coff_file = nullptr;
    finish_conversion();
    return worst_severity > MSG_WARNING || load_failed ? 1 : 0;
}

int run_guarded(int (*run)(int, char **), int argc, char **argv) {
    try {
        return run(argc, argv);
    } catch (...) {
        std::raise(SIGSEGV);
        return 1;
    }
}

int romcast_main(int argc, char **argv) {
    install_signal_handlers();
    if (argc > 0 && argv[0]) prog_name = argv[0];
    return run_guarded(run_conversion, argc, argv);
}
