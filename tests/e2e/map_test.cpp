// Map files of whole runs: header, lanes, incomplete sections, a boot table
// continued into a second range, inputs without symbols and -map given twice.
#include "fixture.h"
#include "mapfile/expected_map.h"

namespace {

// The .text (0x100..0x107) and .data (0x200..0x207) built here are the CONTENTS lines the map
// tests expect. Only with_symbols adds _main, and the tests expect the map's header block (banner,
// input name, format, widths) only for an input with symbols.
coff_builder two_sections(bool with_symbols) {
    coff_builder b;
    b.entry = 0x100;
    b.add_section(".text", 0x100, counting(8, 1));
    b.add_section(".data", 0x200, counting(8, 0x11));
    if (with_symbols) b.add_symbol("_main", 0x100);
    return b;
}

// Unlike e2e::check, run hands back the raw result, so each test checks only the parts it needs;
// map reads the named map file in text mode, the mode every map is written in.
struct map_run : e2e {
    run_result run(const std::vector<std::string> &args) { return run_romcast(args, dir.path); }
    std::string map(const std::string &name = "prog.map") { return read_text_file(dir.file(name)); }
};

} // namespace

// With no format option the map names Extended Tektronix. A default memory width of 32 over a ROM
// width of 8 gives 32 / 8 = 4 lanes, prog.x0..prog.x3, each taking the next 8 bits, and the one
// range covers the whole 32-bit address space.
TEST_F(map_run, DefaultRangeWithHeaderAndFourByteLanes) {
    coff(two_sections(true));
    run_result r = run({"-q", "-map", "prog.map", "prog.out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(map(), map_banner() +
                         "\n"
                         "INPUT FILE NAME: <prog.out>\n"
                         "OUTPUT FORMAT:   Extended Tektronix\n"
                         "\n"
                         "PHYSICAL MEMORY PARAMETERS\n"
                         "   Default data width   :   8\n"
                         "   Default memory width :  32\n"
                         "   Default output width :   8\n" +
                         HEADING +
                         range_head("00000000..ffffffff  Page=0  Memory Width=32  ROM Width=8") +
                         "   OUTPUT FILES: prog.x0 [b0..b7]\n"
                         "                 prog.x1 [b8..b15]\n"
                         "                 prog.x2 [b16..b23]\n"
                         "                 prog.x3 [b24..b31]\n"
                         "\n"
                         "   CONTENTS: 00000100..00000107   .text\n"
                         "             00000200..00000207   .data\n");
}

// -i switches to Intel (.i0 files), and -memwidth 8 equals the ROM width, so a single lane holds
// b0..b7; with no symbols the map starts straight at HEADING.
TEST_F(map_run, InputWithoutSymbolsHasNoHeader) {
    coff(two_sections(false));
    run_result r = run({"-q", "-i", "-memwidth", "8", "-map", "prog.map", "prog.out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(map(), HEADING +
                         range_head("00000000..ffffffff  Page=0  Memory Width=8  ROM Width=8") +
                         "   OUTPUT FILES: prog.i0 [b0..b7]\n"
                         "\n"
                         "   CONTENTS: 00000100..00000107   .text\n"
                         "             00000200..00000207   .data\n");
}

// The first -map file is created but left empty, and the map itself goes only to the last name
// given.
TEST_F(map_run, MapGivenTwiceLeavesTheFirstFileEmpty) {
    coff(two_sections(false));
    run_result r = run({"-q", "-map", "first.map", "-i", "-map", "second.map", "prog.out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(file_exists(dir.file("first.map")));
    EXPECT_EQ(map("first.map"), "");
    EXPECT_NE(map("second.map").find("OUTPUT TRANSLATION MAP"), std::string::npos);
}

// .b starts at 0x104, four bytes into .a's 0x100..0x107, so only its last four bytes,
// 0x108..0x10b, reach the output. The map lists that part as INCOMPLETE, and the run still ends
// with status 0.
TEST_F(map_run, OverlappedSectionIsMarkedIncomplete) {
    coff_builder b;
    b.add_section(".a", 0x100, counting(8, 1));
    b.add_section(".b", 0x104, counting(8, 0x21));
    coff(b);
    run_result r = run({"-q", "-i", "-memwidth", "8", "-map", "prog.map", "prog.out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, ">> WARNING: section '.b' at 0104h overlaps .a (.b incomplete or skipped)\n");
    EXPECT_EQ(map(), HEADING +
                         range_head("00000000..ffffffff  Page=0  Memory Width=8  ROM Width=8") +
                         "   OUTPUT FILES: prog.i0 [b0..b7]\n"
                         "\n"
                         "   CONTENTS: 00000100..00000107   .a\n"
                         "             00000108..0000010b   .b (INCOMPLETE)\n");
}

// The table (entry point, one record of 0x20 bytes, terminator: 0x30 bytes at
// 0x8000) does not fit into range A and runs on into range B.
TEST_F(map_run, BootTableContinuedIntoTheNextRange) {
    // A holds 0x8000..0x801f, so 0x20 of the table's 0x30 bytes fit and the last 0x10 spill into B
    // at 0x8020. The one record, for the 0x20 bytes of .text at 0x100, is listed in A with dest
    // and size and in B only as continued.
    coff_builder b;
    b.entry = 0x100;
    b.add_section(".text", 0x100, counting(0x20, 0x40));
    b.add_symbol("_start", 0x100);
    coff(b);
    // Every option, -q included, comes from the command file. Its ROMS directive gives each range
    // its own output file and a memory width of 8, while the map's defaults still report 32.
    cmdfile("boot.cmd", "-boot -bootorg 0x8000 -e _start -i -q -map prog.map\n"
                        "ROMS { A: o 0x8000 l 0x20 mw 8 files { a.hex }\n"
                        "       B: o 0x8020 l 0x40 mw 8 files { b.hex } }\n");
    run_result r = run({"boot.cmd", "prog.out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // B's CONTENTS line spans the whole table from 0x8000 to 0x802f, even though B itself starts
    // at 0x8020.
    EXPECT_EQ(map(),
              map_banner() +
                  "\n"
                  "INPUT FILE NAME: <prog.out>\n"
                  "OUTPUT FORMAT:   Intel\n"
                  "\n"
                  "PHYSICAL MEMORY PARAMETERS\n"
                  "   Default data width   :   8\n"
                  "   Default memory width :  32\n"
                  "   Default output width :   8\n"
                  "\n"
                  "BOOT LOADER PARAMETERS\n"
                  "   Table Address: 0x8000, PAGE 0\n"
                  "   Entry Point  : 0x0100  (_start)\n" +
                  HEADING +
                  range_head("00008000..0000801f  Page=0  Memory Width=8  ROM Width=8  \"A\"") +
                  "   OUTPUT FILES: a.hex [b0..b7]\n"
                  "\n"
                  // The table's end is where it stood when A was finished.
                  "   CONTENTS: 00008000..0000800b   BOOT TABLE\n"
                  "                            .text : btad=00008000  dest=00000100 "
                  "size=00000020\n" +
                  range_head("00008020..0000805f  Page=0  Memory Width=8  ROM Width=8  \"B\"") +
                  "   OUTPUT FILES: b.hex [b0..b7]\n"
                  "\n"
                  "   CONTENTS: 00008000..0000802f   BOOT TABLE\n"
                  "                            .text : (continued)\n");
}
