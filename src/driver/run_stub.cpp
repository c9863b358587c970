// Placeholder until the module lands; delete when real sources define these.
#include "driver/driver.h"
#include "driver/settings.h"
#include <cstdlib>
conv_settings_t conv_settings;
const char *prog_name = "romcast";
// Leaves conv_settings at the member initializers of conv_settings_t, for example format 7 and
// memwidth 4 bytes.
void set_defaults() {}
void install_signal_handlers() {}
void on_fatal_signal(int) { std::exit(2); }
int run_conversion(int, char **) { return 0; }
int romcast_main(int, char **) { return 0; }
void print_banner(std::FILE *) {}
// Exits with status 1 whether or not the full text was asked for, and writes nothing.
void print_usage(bool) { std::exit(1); }
void print_tool_version() { std::exit(0); }
const char romcast_title[] = "Varnel COFF/Hex Converter";
const char romcast_version[] = "v1.0.0";
const char romcast_build_code[] = "A00001";
