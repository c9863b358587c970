// The run sequence of romcast: shared state, the command line, the memory
// configuration, the one conversion, the exit status, and the safety net of
// signal handlers and the catch-all guard around it all.
#include "driver/driver.h"
#include "driver/settings.h"
#include "driver/signals.h"

#include "cmdfile/lexer.h"
#include "coff/coff.h"
#include "diag/diag.h"
#include "image/image.h"
#include "mapfile/mapfile.h"
#include "memcfg/memcfg.h"
#include "output/output.h"
#include "paths/fsys.h"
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
    map_finish();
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
    fsys_guard_std_streams();
    install_signal_handlers();
    if (argc > 0 && argv[0]) prog_name = argv[0];
    int status = run_guarded(run_conversion, argc, argv);
    if (!diag_check_stdout()) status = 1;
    return status;
}
