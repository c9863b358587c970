// Input files, command files and the start of the conversion.
#include "driver/input.h"

#include "cmdfile/grammar.h"
#include "cmdfile/lexer.h"
#include "coff/coff.h"
#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"
#include "output/output.h"
#include "paths/paths.h"
#include "select/select.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Set by the first input whose first two bytes pass the COFF version test; any later COFF input
// gets a warning and is closed.
std::FILE *coff_file;
std::string coff_name;
std::FILE *cmd_file;
const char *cmd_name;
std::vector<std::string> input_file_names;

namespace {

std::string cmd_name_text; // owns the text cmd_name points to
bool format_checked;

} // namespace

void input_reset() {
    if (coff_file) std::fclose(coff_file);
    coff_file = nullptr;
    coff_name.clear();
    cmd_file = nullptr;
    cmd_name = nullptr;
    cmd_name_text.clear();
    input_file_names.clear();
    format_checked = false;
}

void add_input_file(const char *name) {
    // Names longer than 255 characters are taken whole: cutting them would
    // open a different file.
    std::string work = name;
    add_extension(work, ".out", false);

    std::FILE *f = std::fopen(work.c_str(), "rb");
    if (!f)
        diag_message(MSG_FATAL, "cannot open input file '%s': %s", work.c_str(),
                     std::strerror(errno));
    // Recorded before the type test, so even a file that is then ignored can never be overwritten
    // by an output of this run.
    input_file_names.push_back(work);
    unsigned char b[2];
    if (std::fread(b, 1, 2, f) != 2)
        diag_message(MSG_FATAL, "cannot read input file %s", work.c_str());

    // The reader's own version-word test, in either header byte order.
    const bool is_coff = coff_is_version_word(static_cast<uint16_t>(b[0] | b[1] << 8)) ||
                         coff_is_version_word(static_cast<uint16_t>(b[1] | b[0] << 8));
    if (is_coff) {
        if (coff_file) {
            diag_message(MSG_WARNING, "multiple COFF files: %s ignored", work.c_str());
            std::fclose(f);
            return;
        }
        coff_name = work;
        // The two probe bytes were consumed, and the loader reads the file from its start.
        std::rewind(f);
        coff_file = f;
        return;
    }
    // Neither COFF nor text: a leading byte with its top bit set is refused, so 0x7F 0x80 is
    // ignored while "-o" (0x2D 0x6F) goes on as a command file.
    if ((b[0] | b[1]) & 0x80) {
        diag_message(MSG_WARNING, "illegal input file type: %s ignored", work.c_str());
        std::fclose(f);
        return;
    }
    std::fclose(f);
    // cmd_file is non-null only while a command file is being parsed, so a command file named
    // inside another one is skipped.
    if (cmd_file) {
        diag_message(MSG_WARNING, "nested command file: %s ignored", work.c_str());
        return;
    }
    cmd_name_text = work;
    cmd_name = cmd_name_text.c_str();
    cmd_file = std::fopen(work.c_str(), "r");
    if (!cmd_file) {
        // It was readable a moment ago; report it like any unopenable input.
        const int err = errno;
        // Cleared first so that the fatal message carries the plain prefix, not this file's name
        // and line.
        cmd_name = nullptr;
        diag_message(MSG_FATAL, "cannot open input file '%s': %s", work.c_str(),
                     std::strerror(err));
    }
    // The lexer starts fresh for this file; the parse reads its options and names, with cmd_name
    // giving each message its file and line prefix.
    lex_reset();
    parse_command_file();
    // All three are cleared afterwards, so later inputs and messages no longer see a command file.
    std::fclose(cmd_file);
    cmd_file = nullptr;
    cmd_name = nullptr;
    cmd_name_text.clear();
}

void check_output_format() {
    // The checks run once; input_reset re-arms them.
    if (format_checked) return;
    format_checked = true;
    const conv_settings_t &s = conv_settings;
    switch (s.format) {
    case FMT_QV_TAGGED:
        // Only a -romwidth given explicitly and not 2 bytes (16 bits) is refused; the default
        // width passes.
        if (s.romwidth_given && s.romwidth != 2)
            diag_message(MSG_FATAL, "QV-Tagged format must have a ROM width of 16 bits");
        break;
    case FMT_BINARY:
        if (s.memwidth != 1)
            diag_message(MSG_FATAL, "Binary format must have a memory width of 8 bits");
        break;
    case FMT_QV_TXT:
        if (s.romwidth != 1 && s.memwidth != 1)
            diag_message(MSG_FATAL, "QV-TXT format does not support -romwidth, -memwidth");
        break;
    default:
        break;
    }
}

void resolve_order() {
    // An order not given follows the COFF file: big-endian gives ORDER_MS, otherwise ORDER_LS.
    if (conv_settings.order == ORDER_NOT_GIVEN)
        conv_settings.order = coff_big_endian ? ORDER_MS : ORDER_LS;
}

uint32_t bytes_to_units(uint32_t nbytes, int) {
    return nbytes;
}

// The format is checked and boot data and sections prepared before the order is resolved; with no
// converted section the run ends fatally here, so a return is always 1.
int start_conversion() {
    check_output_format();
    boot_prepare();
    select_sections();
    resolve_order();
    if (converted_count == 0)
        diag_message(MSG_FATAL, "no initialized sections in %s", coff_name.c_str());
    if (conv_settings.quiet == 0)
        std::printf("Translating %s to %s format...\n", coff_name.c_str(),
                    out_formats[conv_settings.format].name);
    // With ROM ranges present, conversion starts in the first one.
    if (!rom_ranges.empty()) cur_range = rom_ranges.front();
    return 1;
}
