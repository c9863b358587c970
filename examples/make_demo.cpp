// Writes demo.out, the example input of the quick start: a small linked COFF
// file built with the same generator the tests use.
#include "support/coffgen.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 1;
    }
    coff_builder b;
    b.entry = 0x0000;
    // Reset vector and a little code.
    std::vector<unsigned char> text;
    for (unsigned i = 0; i < 40; ++i) text.push_back(static_cast<unsigned char>(0x10 + i));
    b.add_section(".text", 0x0000, text);
    // Constant data: a version string.
    std::string banner = "demo v1.0";
    b.add_section(".const", 0x0100,
                  std::vector<unsigned char>(banner.begin(), banner.end() + 1));
    // Initialized variables: unpacked from the autoinitialization table.
    b.add_section(".cinit", 0x0300,
                  cinit_table({{0x0200, {0xAA, 0xBB, 0xCC, 0xDD}}, {0x0208, {0x01, 0x02}}}, false),
                  0x10 /* copy section */);
    b.add_section(".bss", 0x0200, std::vector<unsigned char>(16)).no_data = true;
    b.add_symbol("_c_int00", 0x0000);
    b.add_symbol("_main", 0x0010);
    b.write(argv[1]);
    return 0;
}
