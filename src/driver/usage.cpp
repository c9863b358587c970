// The texts romcast writes about itself: banner, usage and version report.
#include "driver/driver.h"
#include "driver/settings.h"

#include "diag/diag.h"

#include <cstdio>
#include <cstdlib>

// The banner and the version report both print these three strings; the title's length sets how
// much padding comes before the version.
const char romcast_title[] = "Varnel COFF/Hex Converter";
const char romcast_version[] = "v1.0.0";
const char romcast_build_code[] = "A00001";

namespace {

// The banner's title and notice columns.
constexpr int BANNER_FIELD = 40;

const char notice_left[] = "Copyright (c) 2026";
const char notice_right[] = "Varnel Systems";

// "%-*.*s" left-aligns the title in a 40-column field and cuts a longer one at 40, so the version
// always starts at column 41: the 25-character title gets 15 spaces. The version and build code
// follow with no space between them.
void print_title_and_version(std::FILE *stream) {
    std::fprintf(stream, "%-*.*s", BANNER_FIELD, BANNER_FIELD, romcast_title);
    std::fprintf(stream, "%s%s", romcast_version, romcast_build_code);
    std::fputs("\n", stream);
}

} // namespace

void print_banner(std::FILE *stream) {
    print_title_and_version(stream);
    // The notice uses the same field, so notice_right lines up under the version: the 18-character
    // notice_left gets 22 spaces of padding.
    std::fprintf(stream, "%-*.*s%s\n", BANNER_FIELD, BANNER_FIELD, notice_left, notice_right);
}

// Writes the banner and usage line to standard output, adds the option list only when full is
// true, then ends through diag_exit with status 1 either way.
void print_usage(bool full) {
    print_banner(stdout);
    std::printf("\n");
    std::printf("Usage: %s [-options | -h] filename\n", prog_name);
    std::printf("\n");
    if (full) {
        std::fputs("Options:\n"
                   " -@<file>      Read commands from 'file'\n"
                   " -q            Quiet Operation\n"
                   " -e<addr>      Specify entrypoint address or symbol name\n"
                   " -o<file>      Specify output file names\n"
                   " -image        Select image mode\n"
                   " -linkerfill   Include linker fill sections in images\n"
                   " -zero         Zero based addressing\n"
                   " -fill<x>      Specify fill value\n"
                   " -romwidth<x>  Specify rom width\n"
                   " -memwidth<x>  Specify memory width\n"
                   " -datawidth<x> Specify data width\n"
                   " -order        Specify data ordering (endianness)\n"
                   " -bootorg<adr> Specify origin address or symbol of boot table ROM\n"
                   " -map<file>    Specify map file name\n"
                   "\n"
                   "Output Format Specification:\n"
                   " -a            Output ASCII hex format\n"
                   " -i            Output Intel hex format\n"
                   " -m[1|2|3]     Output Motorola S hex format\n"
                   " -t            Output QV-Tagged hex format\n"
                   " -x            Output Extended Tektronix hex format\n"
                   " --qv_txt      Output QV-TXT hex format\n"
                   "\n"
                   "            See the User's guide for additional information\n"
                   "            and target specific options.\n"
                   "\n",
                   stdout);
    }
    diag_exit(1); // flushes and checks standard output
}

void print_tool_version() {
    print_title_and_version(stdout);
    // The build number is a separate value from romcast_build_code, which the line above already
    // prints after the version.
    std::printf("Build Number %s\n", romcast_build_number);
    diag_exit(0); // flushes and checks standard output
}
