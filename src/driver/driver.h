// The converter driver: run sequence, command-line options, input files and
// conversion start, usage and version texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// --- run sequence ---
// install_signal_handlers and on_fatal_signal:
#include "driver/signals.h"
// Steps 4 to 14 of the run; returns the exit status. main() wraps it in the
// catch-all guard.
int run_conversion(int argc, char **argv);
// The two halves of run_conversion, for hosts that look at the configuration
// before converting (the fuzz targets): the command line and the memory
// configuration; then the conversion, returning the exit status.
void run_configure(int argc, char **argv);
int run_convert();
// The whole program as main() runs it (signal handlers, guard, run).
int romcast_main(int argc, char **argv);
// The catch-all guard: runs run(argc, argv); an escaped exception gets the
// segmentation-fault report (status 2), as a memory fault does.
int run_guarded(int (*run)(int, char **), int argc, char **argv);

// --- options ---
void walk_arguments(int argc, char **argv);
void parse_option(const char *word, bool from_cmdfile);
void add_out_name(const char *name);
// Value readers; the last value read is in opt_value_number / opt_value_word.
extern uint32_t opt_value_number;
extern const char *opt_value_word;
bool opt_word(bool from_cmdfile);
// A file name (-o, -map): from the command line the whole next word as typed;
// from a command file a word as opt_word reads it. False for no word, or one
// that is empty or only blanks.
bool opt_name(bool from_cmdfile);
// Returns 1 for a number, 2 for a name, 0 for neither.
int opt_token(bool from_cmdfile);
bool opt_number(bool from_cmdfile, const char *option_word);

// --- input files and conversion start ---
extern std::FILE *coff_file;       // the open input COFF file, or null
extern std::string coff_name;      // empty when none
extern std::FILE *cmd_file;        // the command file being parsed, or null
extern const char *cmd_name;       // its name, or null
void add_input_file(const char *name);
int start_conversion();
void check_output_format();
void resolve_order();
uint32_t bytes_to_units(uint32_t nbytes, int width);

// --- usage, banner, version ---
void print_banner(std::FILE *stream);
[[noreturn]] void print_usage(bool full);
[[noreturn]] void print_tool_version();

// Names of every input file opened this run (the COFF file and each command
// file), so that no output file may overwrite one of them.
extern std::vector<std::string> input_file_names;

// --- build constants ---
extern const char romcast_title[];      // "Varnel COFF/Hex Converter"
extern const char romcast_version[];    // v<major>.<minor>.<patch>
extern const char romcast_build_code[]; // a letter and five digits
extern const char romcast_build_number[]; // generated when the program is built
