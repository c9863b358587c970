// The global conversion settings and the run-wide state they start with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

// Not given: addresses and values.
constexpr uint32_t ALL_ONES = 0xFFFFFFFFu;

struct conv_settings_t {
    int format = 7;              // index into out_formats
    int romwidth = 1;            // bytes
    bool romwidth_given = false;
    int memwidth = 4;            // bytes
    int datawidth = 1;           // bytes
    int order = 0;               // 0 not given, 1 LS, 2 MS
    bool image = false;
    bool linkerfill = false;
    bool zero = false;
    bool byte_mode = false;
    bool boot = false;
    uint32_t fill = 0;
    uint32_t entry_point = ALL_ONES;
    bool has_entry_symbol = false;
    std::string entry_symbol;
    uint32_t bootorg = ALL_ONES;
    int32_t bootpage = 0;
    bool has_bootstrap_section = false;
    std::string bootstrap_section;
    bool has_bootsection_name = false;
    std::string bootsection_name;
    uint32_t bootsection_addr = ALL_ONES;
    int32_t olength = 20;
    int quiet = 0;
    int verbose = 0;
    int symtrace = 0;
    // The map: named (and created when absent) by -map; opened for writing
    // only once config_finish has checked it against the inputs and outputs.
    std::string map_name;     // empty: no map
    bool map_created = false; // -map made the file (it did not exist before)
    std::FILE *map_file = nullptr;
    std::deque<std::string> out_names;
    int boot_align = 4;
};

enum { ORDER_LS = 1, ORDER_MS = 2 };

extern conv_settings_t conv_settings;

// Program name as invoked (first command-line word).
extern const char *prog_name;

// Gives conv_settings and the shared run state of every module its start value.
void set_defaults();
