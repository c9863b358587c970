// The COFF reader through a whole conversion: the first byte picks one of a
// few option sets, the rest is the input file. Headers, string table,
// symbols, section data and .cinit records all come from the input.
#include "harness.h"

#include <cstring>

namespace {

// A small memory configuration: image mode over two ranges with lanes, the
// sections placed by name, a boot table.
const char ranges_cmd[] = "-image\n"
                          "-fill 0x5A5A\n"
                          "ROMS {\n"
                          "  PAGE 0:\n"
                          "  LO: origin = 0x0, length = 0x200, romwidth = 8, memwidth = 16,\n"
                          "      files = { lo0.x lo1.x }\n"
                          "  HI: o = 0x1000, l = 0x100\n"
                          "}\n"
                          "SECTIONS { .text: paddr = 0x40 .data .cinit }\n";

const char boot_cmd[] = "-boot -bootorg 0x2000 -e _c_int00\n"
                        "ROMS { B: o = 0x2000, l = 0x400, files = { boot.x } }\n";

const std::vector<std::vector<std::string>> setups = {
    {"-i", "-map", "prog.map", "-v", "-s"},
    {"-m3", "-romwidth", "16", "-memwidth", "16", "-e", "_c_int00"},
    {"-a", "-byte", "-order", "MS", "-datawidth", "16"},
    {"-x", "ranges.cmd", "-map", "prog.map"},
    {"-t", "-linkerfill", "-zero"},
    {"-m1", "boot.cmd", "-v"},
    {"--qv_txt", "-exclude", "*.bss"},
    {"-b", "-memwidth", "8", "-olength", "3"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    fuzz_begin(data, size);
    std::vector<std::string> words = setups[data[0] % setups.size()];
    fuzz_write_file("ranges.cmd", reinterpret_cast<const uint8_t *>(ranges_cmd),
                    std::strlen(ranges_cmd));
    fuzz_write_file("boot.cmd", reinterpret_cast<const uint8_t *>(boot_cmd), std::strlen(boot_cmd));
    fuzz_write_file("prog.out", data + 1, size - 1);
    words.push_back("prog.out");
    fuzz_run(words);
    fuzz_end();
    return 0;
}
