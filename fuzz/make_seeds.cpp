// Writes the seed corpora under a directory given as the only argument:
// coff/ (a selector byte, then a file from the test generator), cmdfile/
// (command files like those of the tests) and options/ (command lines, one
// word per line). The seeds in fuzz/corpus were made with it:
//     build-fuzz/fuzz/fuzz_seeds fuzz/corpus
#include "support/coffgen.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The corpus directory from the only argument; main sets it before any seed is written, and every
// file goes to root/dir/name.
std::string root;

// Writes the bytes as they are, in binary mode, to root/dir/name. The subdirectory must already
// exist, since fopen does not create one. A failure to open prints the path with the system's
// reason and ends the whole program with status 1, and seeds written before that stay in place.
void put(const std::string &dir, const std::string &name, const std::vector<unsigned char> &bytes) {
    const std::string path = root + "/" + dir + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The seed holds exactly the characters of text, with no terminating NUL and no newline added.
void put_text(const std::string &dir, const std::string &name, const std::string &text) {
    put(dir, name, std::vector<unsigned char>(text.begin(), text.end()));
}

// A file of every layout and byte order with the parts the reader handles:
// optional header, inline and long names, .cinit records, sections without
// data, copy and dummy sections, symbols with auxiliary entries.
coff_builder full(uint16_t magic, bool swapped, bool big) {
    coff_builder b;
    b.magic = magic;
    b.swapped = swapped;
    // The byte-order flag and swapping are set separately. c2_swapped_big sets both, v99_swapped
    // only swaps, and c0_big only sets the flag.
    if (big) b.flags = COFF_F_BIG_ENDIAN;
    b.entry = 0x100;
    b.add_section(".text", 0x100, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
    b.add_section(".data", 0x180, {0xAA, 0xBB, 0xCC});
    b.add_section(".a_long_section_name", 0x1C0, {0x11, 0x22, 0x33, 0x44});
    // .cinit is the fourth section added, so it sits at sections[3], which the no_strtab variant
    // changes; adding a section before it would move that index. Its two records put 3 bytes at
    // 0x200 and 6 bytes at 0x210, in the byte order that big selects.
    b.add_section(".cinit", 0, cinit_table({{0x200, {1, 2, 3}}, {0x210, {4, 5, 6, 7, 8, 9}}}, big),
                  0x10);
    // The section is given 8 bytes but marked no_data, like .cinit in the no_strtab variant, so it
    // stands for a section without file data.
    b.add_section(".bss", 0x300, std::vector<unsigned char>(8)).no_data = true;
    b.add_section(".dsect", 0x400, {0xDD}, 0x01);
    b.add_section(".noload", 0x500, {0xEE}, 0x02);
    b.add_symbol("_c_int00", 0x100);
    b.add_symbol("_main", 0x104);
    b.add_symbol("_a_rather_long_symbol_name", 0x180);
    b.add_symbol(".text", 0x100, 3, 1);
    b.add_symbol("_static", 0x108, 3);
    return b;
}

// Builds eight files and writes each one eight times, prefixed with the selector values 0 to 7.
// That gives 64 seeds in coff/, named by variant and selector, such as c1_5.
void coff_seeds() {
    struct variant {
        const char *name;
        coff_builder b;
    };
    std::vector<variant> variants;
    variants.push_back({"c2", full(0x00C2, false, false)});
    variants.push_back({"c2_swapped_big", full(0x00C2, true, true)});
    variants.push_back({"c1", full(0x00C1, false, false)});
    variants.push_back({"c0_big", full(0x00C0, false, true)});
    variants.push_back({"v99_swapped", full(0x0099, true, false)});
    {
        coff_builder b;
        b.add_section(".text", 0x0, {0x10, 0x20});
        variants.push_back({"minimal", b});
    }
    {
        // Starts from the full c2 file and drops two parts. One is the file data of .cinit; the
        // other is the string table, which in COFF holds the names longer than eight characters,
        // such as .a_long_section_name and _a_rather_long_symbol_name.
        coff_builder b = full(0x00C2, false, false);
        b.sections[3].no_data = true; // .cinit without file data
        b.write_strtab = false;
        variants.push_back({"no_strtab", b});
    }
    {
        coff_builder b;
        // 300 bytes of 0x5A at 0x8000 fill 0x8000 through 0x812B, and the single .cinit record
        // below puts 40 bytes of 7 at 0x9000.
        b.add_section(".text", 0x8000, std::vector<unsigned char>(300, 0x5A));
        b.add_section(".cinit", 0,
                      cinit_table({{0x9000, std::vector<unsigned char>(40, 7)}}, false, false),
                      0x10);
        b.add_symbol("_start", 0x8000);
        variants.push_back({"unterminated_cinit", b});
    }
    for (const variant &v : variants) {
        // Each builder is turned into bytes once, and those bytes are reused for all eight
        // selectors.
        const std::vector<unsigned char> bytes = v.b.bytes();
        for (unsigned sel = 0; sel < 8; ++sel) {
            std::vector<unsigned char> seed(1, static_cast<unsigned char>(sel));
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            put("coff", std::string(v.name) + "_" + std::to_string(sel), seed);
        }
    }
}

void cmdfile_seeds() {
    // Each text goes to cmdfile/ under its name, with no extension. Some texts reach edge cases.
    // comment ends inside an open comment, which lex_reset clears before the next input. errors
    // gives R2 an origin of 0xFFFFFFF0 with length 0x100, whose end, 0xFFFFFFF0 + 0x100 =
    // 0x1000000F0, lies past 32 bits.
    const std::vector<std::pair<const char *, const char *>> files = {
        {"demo", "/* Two 8-bit EPROMs side by side over 16-bit memory. */\n"
                 "-i                      /* Intel hex */\n"
                 "-map demo.map\n"
                 "ROMS\n{\n    PAGE 0:\n"
                 "    EPROM: origin = 0x0000, length = 0x0400, romwidth = 8, memwidth = 16,\n"
                 "           files = { demo_lo.hex demo_hi.hex }\n}\n"
                 "SECTIONS\n{\n    .text\n    .const\n    .cinit\n}\n"},
        {"pages", "-i\n"
                  "ROMS {\n  PAGE 0:\n"
                  "    LOW:  origin = 0x0, length = 0x100, memwidth = 16, romwidth = 8,\n"
                  "          files = { low0.hex low1.hex }\n"
                  "    HIGH: origin = 0x200, length = 0x100, memwidth = 16, romwidth = 16,\n"
                  "          files = { high.hex }\n"
                  "  PAGE 1:\n    P1: o = 0x0, l = 0x80\n}\n"},
        {"image",
         "-image -i -q\n"
         "ROMS {\n"
         "  M8:  origin 0x0  length 8 memwidth 8  romwidth 8  fill 0x11223344 files {m8.hex}\n"
         "  M16: origin 0x10 length 8 memwidth 16 romwidth 16 fill 0x11223344 files "
         "{m16.hex}\n"
         "  M32: origin 0x20 length 8 memwidth 32 romwidth 32 fill 0x11223344 files "
         "{m32.hex}\n}\n"},
        {"sections", "-i -memwidth 16 -romwidth 16 -order MS\n"
                     "SECTIONS { .text: paddr = 0x1000, datawidth = 32\n           .data }\n"},
        {"boot", "-boot -bootorg 0x8000 -e _start -i -q -map prog.map\n"
                 "ROMS { A: o 0x8000 l 0x20 mw 8 files { a.hex }\n"
                 "       B: o 0x8020 l 0x40 mw 8 files { b.hex } }\n"},
        {"boot_marks",
         "SECTIONS { .text .data: boot, .bss(boot) .const: paddr 0x100 datawidth 16 }\n"
         "SECTIONS { a boot b = boot c : boot d(boot) e:boot, x, y: }\n"},
        {"parens", "SECTIONS\n{ .text: paddr = ((0x10)), datawidth = 32 .data paddr 0x20 }\n"},
        {"options", "-a -byte -zero -image -linkerfill -fill 0xFF -olength 4 -datawidth 16\n"
                    "-order LS -e _main -o out.a -exclude .bss -bootsection .text 0x10\n"
                    "-bootorg 0x100 -bootpage 1 -bootstrap=.text -qq -v -s -map m.map\n"
                    "ROMS { R: o 0 l 0x40 } \n"},
        {"errors", "ROMS { R: o 0 l 0x10 w 12 mw 7\n R: o 0 l 0 }\nSECTIONS { .text: paddr }\n"
                   "ROMS { R2: o 0xFFFFFFF0 l 0x100 files { } }\n"},
        {"formats", "-m3 --qv_txt -t -x -b -m1 -m2 -i\nROMS { Q: o 0 l 0x100 romwidth 16 }\n"},
        {"comment", "/* open comment\n across lines */ -i /* and\n"},
        // Origin 0 and length 0 is the whole 4 GiB address space: in image
        // mode a correct but endless fill, which the harness must skip.
        {"whole_space", "-image -i\nROMS { ALL: origin = 0, length = 0 }\n"},
        {"long_line", "-o a_very_long_output_name_that_goes_on_and_on_and_on_and_on_and_on_and"
                      "_on_and_on_and_on_and_on_and_on_and_on_and_on_and_on_and_on_and_on_and_on"
                      "_and_on_and_on_and_on_and_on_and_on_and_on_and_on_and_on_and_on_and_on_and"
                      "_on_and_on_and_on_and_on_and_on_and_on_and_on.hex -i\n"},
    };
    for (const auto &[name, text] : files)
        put_text("cmdfile", name, text);
}

// Each seed lists one command-line word per line, with no trailing newline and no program name.
// names repeats -o to give two output names, and help and version are lone options.
void options_seeds() {
    const std::vector<std::pair<const char *, const char *>> lines = {
        {"intel", "a.out\n-i"},
        {"widths", "-memwidth\n16\n-romwidth\n8\na.out"},
        {"help", "-h"},
        {"version", "--toolversion"},
        {"image", "c.cmd\na.out\n-image\n-fill\n0xFF"},
        {"entry", "-e\n_main\na.out\n-m2"},
        {"map", "-map\nx.map\na.out\n-v"},
        {"exclude", "-exclude\n.data\na.out\n-q"},
        {"boot", "-boot\n-bootorg\n0x400\na.out\n-bootsection\n.text\n0x40"},
        {"order", "-order\nMS\n-datawidth\n16\na.out\n-a"},
        {"zero", "-zero\n-image\nc.cmd\na.out\n-x\n-byte"},
        {"names", "-o\nout1.hex\n-o\nout2.hex\na.out\n-olength\n2"},
        {"qv", "--qv_txt\na.out\n-t\n-b\n-m3"},
    };
    for (const auto &[name, text] : lines)
        put_text("options", name, text);
}

} // namespace

// Takes exactly one argument, otherwise prints the usage and returns 2. The coff, cmdfile and
// options subdirectories must already exist under it. The seeds are written in that order, so a
// missing directory stops the program with the earlier seeds already written.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus directory>\n");
        return 2;
    }
    root = argv[1];
    coff_seeds();
    cmdfile_seeds();
    options_seeds();
    return 0;
}
