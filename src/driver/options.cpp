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
    case 1:
        conv_settings.entry_point = opt_value_number;
        conv_settings.has_entry_symbol = false;
        conv_settings.entry_symbol.clear();
        break;
    case 2:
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
    case 1:
        conv_settings.bootorg = opt_value_number;
        break;
    case 2:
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

// Options of one character, tested before every other form.
bool parse_letter_option(char letter, bool from_cmdfile) {
    switch (letter) {
    case 'a':
        set_format(8);
        return true;
    case 'b':
        set_format(10);
        conv_settings.romwidth = 1;
        conv_settings.memwidth = 1;
        return true;
    case 'e':
        option_entry(from_cmdfile);
        return true;
    case 'h':
        print_usage(true);
    case 'i':
        set_format(1);
        return true;
    case 'm':
        set_format(2);
        return true;
    case 'o':
        if (opt_name(from_cmdfile))
            add_out_name(opt_value_word);
        else
            diag_message(MSG_WARNING, "no name on -o (ignored)");
        return true;
    case 'q':
        conv_settings.quiet = 1;
        return true;
    case 't':
        set_format(6);
        return true;
    case 'x':
        set_format(7);
        return true;
    default:
        return false;
    }
}

// Whole-word options; word is the option as typed, for messages.
bool parse_word_option(const std::string &opt, const char *word, bool from_cmdfile) {
    if (opt == "qq") {
        conv_settings.quiet = 2;
    } else if (opt == "-toolversion") {
        print_tool_version();
    } else if (opt == "m1") {
        set_format(3);
    } else if (opt == "m2") {
        set_format(4);
    } else if (opt == "m3") {
        set_format(5);
    } else if (opt == "-qv_txt") {
        set_format(11);
        conv_settings.romwidth = 1;
        conv_settings.memwidth = 1;
    } else if (opt == "image") {
        conv_settings.image = true;
    } else if (opt == "linkerfill") {
        conv_settings.linkerfill = true;
    } else if (opt == "zero" || opt == "z") {
        conv_settings.zero = true;
    } else if (opt == "byte") {
        conv_settings.byte_mode = true;
    } else if (opt == "boot") {
        conv_settings.boot = true;
    } else if (opt == "exclude") {
        if (opt_word(from_cmdfile))
            exclude_add(opt_value_word);
        else
            diag_message(MSG_WARNING, "exclude section not specified");
    } else if (opt == "bootsection") {
        option_bootsection(from_cmdfile, word);
    } else if (opt == "fill" || opt == "f") {
        if (opt_number(from_cmdfile, word)) conv_settings.fill = opt_value_number;
    } else if (opt == "romwidth") {
        option_romwidth(from_cmdfile, word);
    } else if (opt == "memwidth") {
        option_memwidth(from_cmdfile, word);
    } else if (opt == "datawidth") {
        option_datawidth(from_cmdfile, word);
    } else if (opt == "olength") {
        option_olength(from_cmdfile, word);
    } else if (opt == "order") {
        option_order(from_cmdfile);
    } else if (opt == "bootorg") {
        option_bootorg(from_cmdfile);
    } else {
        return false;
    }
    return true;
}

// Words written with two dashes on the command line (one after the '-' that
// the caller strips).
bool parse_dash_option(const std::string &opt) {
    if (opt == "-help") print_usage(true);
    switch (opt[1]) {
    case 'b':
        set_format(9);
        if (!conv_settings.romwidth_given) conv_settings.romwidth = 1;
        return true;
    case 'w':
        set_format(9);
        if (!conv_settings.romwidth_given) conv_settings.romwidth = 2;
        return true;
    case 'd':
        set_format(0);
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
    if (opt.size() == 1 && parse_letter_option(opt[0], from_cmdfile)) return;
    if (parse_word_option(opt, word, from_cmdfile)) return;
    if (opt.compare(0, bootstrap_len, bootstrap_prefix) == 0) {
        conv_settings.bootstrap_section = word + bootstrap_len;
        conv_settings.has_bootstrap_section = true;
        return;
    }
    if (opt == "map") {
        option_map(from_cmdfile);
        return;
    }
    if (opt == "bootpage") {
        if (opt_number(from_cmdfile, word))
            conv_settings.bootpage = static_cast<int32_t>(opt_value_number);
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

int opt_token(bool from_cmdfile) {
    int token;
    if (from_cmdfile) {
        token = lex_token();
    } else {
        const char *arg = next_arg_word();
        token = arg != nullptr ? lex_from_string(arg, false) : TOK_EOF;
    }
    if (token == NUMBER) {
        opt_value_number = lex_value.number;
        return 1;
    }
    if (token == NAME) {
        opt_value_word = lex_value.text;
        return 2;
    }
    return 0;
}

bool opt_number(bool from_cmdfile, const char *option_word) {
    if (opt_token(from_cmdfile) == 1) return true;
    diag_message(MSG_WARNING, "invalid value for -%s option (ignored)", option_word);
    return false;
}

void add_out_name(const char *name) {
    conv_settings.out_names.emplace_back(name);
}
