// Command-line walk and the option parser shared with command files.
#include "cmdfile/lexer.h"
#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "paths/fsys.h"
#include "select/select.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

uint32_t opt_value_number;
const char *opt_value_word;

namespace {

// The argument cursor, shared by the walk and the value readers: a value
// reader consumes the word it reads, so the walk never sees it.
char **arg_cursor = nullptr;
int arg_remaining = 0;

// The next command-line word for a value, or null when none is left.
const char *next_arg_word() {
    --arg_remaining;
    if (arg_remaining <= 0 || arg_cursor == nullptr) return nullptr;
    return *++arg_cursor;
}

// Messages show values as the 32-bit signed numbers they are on the target.
long as_long(uint32_t v) {
    return static_cast<long>(static_cast<int32_t>(v));
}

// A width in bits is taken when it is a multiple of 8; a width that is
// negative as a 32-bit number is refused like any other illegal width.
bool width_is_multiple_of_8(uint32_t bits) {
    return static_cast<int32_t>(bits) >= 0 && bits % 8 == 0;
}

std::string lowered(const char *word) {
    std::string s(word);
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void set_format(int format) {
    conv_settings.format = format;
}

void option_entry(bool from_cmdfile) {
    switch (opt_token(from_cmdfile)) {
    case OPT_NUMBER:
        conv_settings.entry_point = opt_value_number;
        conv_settings.has_entry_symbol = false;
        conv_settings.entry_symbol.clear();
        break;
    case OPT_NAME:
        conv_settings.entry_symbol = opt_value_word;
        conv_settings.has_entry_symbol = true;
        conv_settings.entry_point = ALL_ONES;
        break;
    default:
        break;
    }
}

void option_map(bool from_cmdfile) {
    if (!opt_name(from_cmdfile)) {
        diag_message(MSG_WARNING, "no name on -map (ignored)");
        return;
    }
    // Each -map makes its file at once when it does not exist, but nothing is
    // truncated yet: the name may still turn out to be an input or an output
    // of this run, which config_finish refuses before anything is written. An
    // earlier -map's file stays as it was.
    conv_settings.map_name.clear();
    bool created = false;
    if (!fsys_create_if_absent(opt_value_word, created)) {
        diag_message(MSG_WARNING, "cannot open map file '%s': %s", opt_value_word,
                     std::strerror(errno));
        return;
    }
    conv_settings.map_name = opt_value_word;
    conv_settings.map_created = created;
}

void option_romwidth(bool from_cmdfile, const char *word) {
    conv_settings.romwidth_given = true;
    conv_settings.romwidth = 1;
    if (!opt_number(from_cmdfile, word)) return;
    if (width_is_multiple_of_8(opt_value_number))
        conv_settings.romwidth = static_cast<int>(opt_value_number / 8);
    else
        diag_message(MSG_WARNING, "illegal romwidth of %ld, using romwidth=8",
                     as_long(opt_value_number));
}

void option_memwidth(bool from_cmdfile, const char *word) {
    conv_settings.memwidth = 4;
    if (!opt_number(from_cmdfile, word)) return;
    if (opt_value_number > 32)
        diag_message(MSG_WARNING, "memwidth(%ld) is greater than target width(%d)",
                     as_long(opt_value_number), 32);
    if (width_is_multiple_of_8(opt_value_number))
        conv_settings.memwidth = static_cast<int>(opt_value_number / 8);
    else
        diag_message(MSG_WARNING, "illegal memwidth of %ld, using memwidth=%d",
                     as_long(opt_value_number), 32);
}

void option_datawidth(bool from_cmdfile, const char *word) {
    conv_settings.datawidth = 1;
    if (!opt_number(from_cmdfile, word)) return;
    // A data width of 0 would make byte ordering step through groups of no
    // bytes; it is refused like the other illegal widths.
    if (opt_value_number != 0 && width_is_multiple_of_8(opt_value_number))
        conv_settings.datawidth = static_cast<int>(opt_value_number / 8);
    else
        diag_message(MSG_WARNING, "illegal datawidth of %ld, using datawidth=%d",
                     as_long(opt_value_number), 8);
}

void option_olength(bool from_cmdfile, const char *word) {
    if (!opt_number(from_cmdfile, word)) return;
    conv_settings.olength = static_cast<int32_t>(opt_value_number);
    if (conv_settings.olength < 1) {
        diag_message(MSG_WARNING, "illegal value %ld for -olength, using 1",
                     as_long(opt_value_number));
        conv_settings.olength = 1;
    }
}

void option_order(bool from_cmdfile) {
    if (opt_word(from_cmdfile)) {
        char c = opt_value_word[0];
        if (c == 'M' || c == 'm') {
            conv_settings.order = ORDER_MS;
            return;
        }
        if (c == 'L' || c == 'l') {
            conv_settings.order = ORDER_LS;
            return;
        }
    }
    diag_message(MSG_ERROR, "invalid -order option: specify MS or LS");
}

void option_bootorg(bool from_cmdfile) {
    switch (opt_token(from_cmdfile)) {
    case OPT_NUMBER:
        conv_settings.bootorg = opt_value_number;
        break;
    case OPT_NAME:
        diag_message(MSG_WARNING, "illegal -bootorg value (ignored)");
        break;
    default:
        diag_message(MSG_WARNING, "illegal value on -bootorg (ignored)");
        break;
    }
}

void option_bootsection(bool from_cmdfile, const char *word) {
    if (!opt_word(from_cmdfile)) return;
    conv_settings.bootsection_name = opt_value_word;
    conv_settings.has_bootsection_name = true;
    if (opt_number(from_cmdfile, word)) conv_settings.bootsection_addr = opt_value_number;
}

void option_fill(bool from_cmdfile, const char *word) {
    if (opt_number(from_cmdfile, word)) conv_settings.fill = opt_value_number;
}

void option_zero(bool, const char *) {
    conv_settings.zero = true;
}

// The formats whose options also fix both widths at 8 bits: their records
// carry bytes, not words.
void set_byte_format(int format) {
    set_format(format);
    conv_settings.romwidth = 1;
    conv_settings.memwidth = 1;
}

// One row of the option table: the option as typed after its '-' (lowered),
// and what it does. A handler reads its own value, from the command line or
// from the command file the option came from; word is the option as typed,
// for messages.
struct option_row {
    const char *name;
    void (*apply)(bool from_cmdfile, const char *word);
};

const option_row option_table[] = {
    // Formats.
    {"a", [](bool, const char *) { set_format(FMT_ASCII_HEX); }},
    {"b", [](bool, const char *) { set_byte_format(FMT_BINARY); }},
    {"i", [](bool, const char *) { set_format(FMT_INTEL); }},
    {"m", [](bool, const char *) { set_format(FMT_MOTOROLA); }},
    {"m1", [](bool, const char *) { set_format(FMT_MOTOROLA_S1); }},
    {"m2", [](bool, const char *) { set_format(FMT_MOTOROLA_S2); }},
    {"m3", [](bool, const char *) { set_format(FMT_MOTOROLA_S3); }},
    {"t", [](bool, const char *) { set_format(FMT_QV_TAGGED); }},
    {"x", [](bool, const char *) { set_format(FMT_TEKTRONIX); }},
    {"-qv_txt", [](bool, const char *) { set_byte_format(FMT_QV_TXT); }},
    // Messages, help and version.
    {"h", [](bool, const char *) { print_usage(true); }},
    {"q", [](bool, const char *) { conv_settings.quiet = 1; }},
    {"qq", [](bool, const char *) { conv_settings.quiet = 2; }},
    {"-toolversion", [](bool, const char *) { print_tool_version(); }},
    // Output and map files.
    {"o",
     [](bool from_cmdfile, const char *) {
         if (opt_name(from_cmdfile))
             add_out_name(opt_value_word);
         else
             diag_message(MSG_WARNING, "no name on -o (ignored)");
     }},
    {"map", [](bool from_cmdfile, const char *) { option_map(from_cmdfile); }},
    // What is converted and how the image is filled.
    {"e", [](bool from_cmdfile, const char *) { option_entry(from_cmdfile); }},
    {"image", [](bool, const char *) { conv_settings.image = true; }},
    {"linkerfill", [](bool, const char *) { conv_settings.linkerfill = true; }},
    {"zero", option_zero},
    {"z", option_zero},
    {"byte", [](bool, const char *) { conv_settings.byte_mode = true; }},
    {"exclude",
     [](bool from_cmdfile, const char *) {
         if (opt_word(from_cmdfile))
             exclude_add(opt_value_word);
         else
             diag_message(MSG_WARNING, "exclude section not specified");
     }},
    {"fill", option_fill},
    {"f", option_fill},
    // Widths, order and record length.
    {"romwidth", option_romwidth},
    {"memwidth", option_memwidth},
    {"datawidth", option_datawidth},
    {"order", [](bool from_cmdfile, const char *) { option_order(from_cmdfile); }},
    {"olength", option_olength},
    // Boot table.
    {"boot", [](bool, const char *) { conv_settings.boot = true; }},
    {"bootorg", [](bool from_cmdfile, const char *) { option_bootorg(from_cmdfile); }},
    {"bootpage",
     [](bool from_cmdfile, const char *word) {
         if (opt_number(from_cmdfile, word))
             conv_settings.bootpage = static_cast<int32_t>(opt_value_number);
     }},
    {"bootsection", option_bootsection},
};

const option_row *find_option(const std::string &opt) {
    for (const option_row &row : option_table)
        if (opt == row.name) return &row;
    return nullptr;
}

// --binary and --words: the generic format in bytes or in 16-bit words; a
// -romwidth given explicitly (before or after) wins over the implied width.
void set_generic_format(int romwidth) {
    set_format(FMT_GENERIC);
    if (!conv_settings.romwidth_given) conv_settings.romwidth = romwidth;
}

// Words written with two dashes on the command line (one after the '-' that
// the caller strips). Only the letter after the dashes counts: --binary,
// --b and --bytes are the same option.
bool parse_dash_option(const std::string &opt) {
    if (opt == "-help") print_usage(true);
    switch (opt[1]) {
    case 'b':
        set_generic_format(1);
        return true;
    case 'w':
        set_generic_format(2);
        return true;
    case 'd':
        set_format(FMT_DEBUG);
        return true;
    case 'v':
        ++conv_settings.verbose;
        return true;
    case 's':
        ++conv_settings.symtrace;
        return true;
    default:
        return false;
    }
}

} // namespace

void walk_arguments(int argc, char **argv) {
    arg_cursor = argv;
    arg_remaining = argc - 1;
    if (arg_remaining <= 0) print_usage(false);
    int input_words = 0;
    while (arg_remaining > 0) {
        const char *word = *++arg_cursor;
        if (word[0] == '-') {
            parse_option(word + 1, false);
        } else {
            add_input_file(word);
            ++input_words;
        }
        --arg_remaining;
    }
    if (input_words == 0) print_usage(false);
}

void parse_option(const char *word, bool from_cmdfile) {
    static const char bootstrap_prefix[] = "bootstrap=";
    const std::size_t bootstrap_len = sizeof bootstrap_prefix - 1;
    std::string opt = lowered(word);
    if (const option_row *row = find_option(opt)) {
        row->apply(from_cmdfile, word);
        return;
    }
    // The section name keeps the case it was typed in.
    if (opt.compare(0, bootstrap_len, bootstrap_prefix) == 0) {
        conv_settings.bootstrap_section = word + bootstrap_len;
        conv_settings.has_bootstrap_section = true;
        return;
    }
    if (!opt.empty() && opt[0] == '-' && parse_dash_option(opt)) return;
    diag_message(MSG_WARNING, "invalid option: -%s", word);
}

bool opt_word(bool from_cmdfile) {
    bool found;
    if (from_cmdfile) {
        found = lex_word();
    } else {
        const char *arg = next_arg_word();
        found = arg != nullptr && lex_from_string(arg, true) != 0;
    }
    if (found) opt_value_word = lex_value.text;
    return found;
}

bool opt_name(bool from_cmdfile) {
    if (from_cmdfile) return opt_word(true);
    const char *arg = next_arg_word();
    if (arg == nullptr || std::strspn(arg, " \t") == std::strlen(arg)) return false;
    // Taken as typed: a blank in a file name is part of it, and cutting the
    // word there would write to another file.
    opt_value_word = string_pool_add(arg, std::strlen(arg));
    return true;
}

opt_kind opt_token(bool from_cmdfile) {
    int token;
    if (from_cmdfile) {
        token = lex_token();
    } else {
        const char *arg = next_arg_word();
        token = arg != nullptr ? lex_from_string(arg, false) : TOK_EOF;
    }
    if (token == NUMBER) {
        opt_value_number = lex_value.number;
        return OPT_NUMBER;
    }
    if (token == NAME) {
        opt_value_word = lex_value.text;
        return OPT_NAME;
    }
    return OPT_NEITHER;
}

bool opt_number(bool from_cmdfile, const char *option_word) {
    if (opt_token(from_cmdfile) == OPT_NUMBER) return true;
    diag_message(MSG_WARNING, "invalid value for -%s option (ignored)", option_word);
    return false;
}

void add_out_name(const char *name) {
    conv_settings.out_names.emplace_back(name);
}
