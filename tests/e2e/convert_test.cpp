// Conversions end to end: placement, ranges, fill, padding, misplaced data,
// selection and byte order.
#include "fixture.h"
#include "mapfile/expected_map.h"

namespace {

// .text (8 bytes at 0x100), .data (6 bytes at 0x200), .bss without data;
// entry point 0x100.
coff_builder small_program(bool big_endian = false) {
    coff_builder b;
    if (big_endian) b.flags = COFF_F_BIG_ENDIAN;
    b.entry = 0x100;
    b.add_section(".text", 0x100, counting(8, 1));
    b.add_section(".data", 0x200, counting(6, 0x11));
    // .bss has a size but no data, so it makes no output and no Translating line.
    coff_section_def &bss = b.add_section(".bss", 0x300, {});
    bss.no_data = true;
    bss.size = 0x10;
    b.add_symbol("_main", 0x100);
    return b;
}

// .data's 6 bytes are padded to 8, the next multiple of the 4-byte memory width; .text's 8 bytes
// need no padding.
const char *const PAD_WARNING =
    ">> WARNING: section '.data' was padded by 2 bytes to a size of 8 to satisfy the\n"
    "            specified memory width of 4\n";

} // namespace

// With no format option the output is Extended Tektronix over four files, one byte lane each.
// prog.x0 takes bytes 1 and 5 of .text, prog.x1 bytes 2 and 6, and so on. The two padding bytes
// show as 00 in the .data records of prog.x2 and prog.x3.
TEST_F(e2e, DefaultRunWritesFourTektronixLanes) {
    coff(small_program());
    check({"prog.out"},
          {0,
           "Translating prog.out to Extended Tektronix format...\n"
           "   \"prog.out\"   ==> .text\n"
           "   \"prog.out\"   ==> .data\n",
           PAD_WARNING,
           {{"prog.x0", "%126188000001000105\n%1261B8000002001115\n%0E81F800000100\n"},
            {"prog.x1", "%1261A8000001000206\n%1261D8000002001216\n%0E81F800000100\n"},
            {"prog.x2", "%1261C8000001000307\n%126178000002001300\n%0E81F800000100\n"},
            {"prog.x3", "%1261E8000001000408\n%126188000002001400\n%0E81F800000100\n"}}});
}

TEST_F(e2e, BigEndianTargetDataPutsTheLowByteIntoTheFirstFile) {
    coff_builder b = small_program(true);
    // Dropping .data also drops the padding warning, so stderr stays empty.
    b.sections.erase(b.sections.begin() + 1); // .text only
    coff(b);
    // For big-endian data the lanes are reversed: prog.x0 now gets bytes 4 and 8, and prog.x3
    // bytes 1 and 5.
    check({"-q", "prog.out"}, {0,
                               "",
                               "",
                               {{"prog.x0", "%1261E8000001000408\n%0E81F800000100\n"},
                                {"prog.x1", "%1261C8000001000307\n%0E81F800000100\n"},
                                {"prog.x2", "%1261A8000001000206\n%0E81F800000100\n"},
                                {"prog.x3", "%126188000001000105\n%0E81F800000100\n"}}});
}

TEST_F(e2e, RomsRangesWithGapsAndPages) {
    coff_builder b;
    b.add_section(".a", 0x10, {0xA0, 0xA1, 0xA2, 0xA3});
    // Page 1 makes .c match only the PAGE 1 range, though its address 0x20 also lies inside LOW.
    b.add_section(".c", 0x20, {0xC0, 0xC1}).page = 1;
    b.add_section(".gap", 0x150, {0xEE, 0xEE});
    b.add_section(".b", 0x210, {0xB0, 0xB1, 0xB2, 0xB3});
    coff(b);
    // LOW is a 16-bit memory over two 8-bit files: low0.hex gets the even bytes A0 A2 and low1.hex
    // the odd ones A1 A3. HIGH keeps 16-bit units in one file, written B1 B0 B3 B2. .gap at 0x150
    // lies between LOW and HIGH and is skipped with a warning.
    cmdfile("rom.cmd", "-i\n"
                       "prog.out\n"
                       "ROMS {\n"
                       "  PAGE 0:\n"
                       "    LOW:  origin = 0x0, length = 0x100, memwidth = 16, romwidth = 8,\n"
                       "          files = { low0.hex low1.hex }\n"
                       "    HIGH: origin = 0x200, length = 0x100, memwidth = 16, romwidth = 16,\n"
                       "          files = { high.hex }\n"
                       "  PAGE 1:\n"
                       "    P1:   origin = 0x0, length = 0x100, memwidth = 8, files = { p1.hex }\n"
                       "}\n");
    // Page 0 sections are translated first in address order, then .c from page 1.
    check({"rom.cmd"},
          {0,
           "Translating prog.out to Intel format...\n"
           "   \"prog.out\"   ==> .a\n"
           "   \"prog.out\"   ==> .gap\n"
           "   \"prog.out\"   ==> .b\n"
           "   \"prog.out\"   ==> .c\n",
           ">> WARNING: section '.gap' at 0150h falls in unconfigured memory (skipped)\n",
           {{"low0.hex", ":02001000A0A2AC\n:00000001FF\n"},
            {"low1.hex", ":02001000A1A3AA\n:00000001FF\n"},
            {"high.hex", ":04021000B1B0B3B224\n:00000001FF\n"},
            {"p1.hex", ":02002000C0C15D\n:00000001FF\n"}}});
}

TEST_F(e2e, ImageModeFillsOneTwoAndFourByteMemories) {
    coff_builder b;
    b.add_section(".s8", 0x2, {0xA0, 0xA1});
    b.add_section(".s32", 0x24, {0xB0, 0xB1, 0xB2, 0xB3});
    coff(b);
    // Each range is 8 long and yields one 8-byte record. The fill value covers every byte no
    // section covers, and the layout of its bytes differs with the memory width, as the three
    // records show.
    cmdfile("img.cmd",
            "-image -i -q\n"
            "ROMS {\n"
            "  M8:  origin 0x0  length 8 memwidth 8  romwidth 8  fill 0x11223344 files {m8.hex}\n"
            "  M16: origin 0x10 length 8 memwidth 16 romwidth 16 fill 0x11223344 files {m16.hex}\n"
            "  M32: origin 0x20 length 8 memwidth 32 romwidth 32 fill 0x11223344 files {m32.hex}\n"
            "}\n");
    check({"img.cmd", "prog.out"}, {0,
                                    "",
                                    "",
                                    {{"m8.hex", ":080000004433A0A14433221196\n:00000001FF\n"},
                                     {"m16.hex", ":08001000334411223344112294\n:00000001FF\n"},
                                     {"m32.hex", ":0800200011223344B3B2B1B068\n:00000001FF\n"}}});
}

// .b starts at 0x14, inside .a's 0x10..0x17. .c runs from 0x1F0 across the unconfigured
// 0x100..0x1FF into R1. .d lies beyond both ranges.
TEST_F(e2e, OverlapsAndUnconfiguredMemoryAreReportedOnceEach) {
    coff_builder b;
    b.add_section(".a", 0x10, counting(8, 0xA0));
    b.add_section(".b", 0x14, counting(8, 0xB0));
    b.add_section(".c", 0x1F0, counting(32, 0xC0));
    b.add_section(".d", 0x400, {1, 2});
    coff(b);
    cmdfile("rom.cmd", "ROMS {\n"
                       "  R0: origin 0x0   length 0x100 memwidth 8 files {r0.hex}\n"
                       "  R1: origin 0x200 length 0x100 memwidth 8 files {r1.hex}\n"
                       "}\n");
    // .a is written whole and .b only from 0x18, its bytes B4..B7. Of .c only the 16 bytes from
    // 0x200, D0..DF, survive.
    check({"-i", "-q", "rom.cmd", "prog.out"},
          {0,
           "",
           ">> WARNING: section '.b' at 014h overlaps .a (.b incomplete or skipped)\n"
           ">> WARNING: section '.c' overlaps unconfigured memory at 01f0h (.c incomplete)\n"
           ">> WARNING: section '.d' at 0400h falls in unconfigured memory (skipped)\n",
           {{"r0.hex", ":08001000A0A1A2A3A4A5A6A7CC\n:04001800B4B5B6B70E\n:00000001FF\n"},
            {"r1.hex", ":10020000D0D1D2D3D4D5D6D7D8D9DADBDCDDDEDF76\n:00000001FF\n"}}});
}

// .x covers 0xF8..0x107: bytes 0x30..0x37 land at the end of R0 and 0x38..0x3F at the start of R1,
// with no warning since every byte falls in a range.
TEST_F(e2e, SectionRunsOnIntoTheAdjacentRange) {
    coff_builder b;
    b.add_section(".x", 0xF8, counting(16, 0x30));
    coff(b);
    cmdfile("rom.cmd", "ROMS {\n"
                       "  R0: origin 0x0   length 0x100 memwidth 8 files {r0.hex}\n"
                       "  R1: origin 0x100 length 0x100 memwidth 8 files {r1.hex}\n"
                       "}\n");
    check({"-i", "-q", "rom.cmd", "prog.out"},
          {0,
           "",
           "",
           {{"r0.hex", ":0800F800303132333435363764\n:00000001FF\n"},
            {"r1.hex", ":0801000038393A3B3C3D3E3F1B\n:00000001FF\n"}}});
}

TEST_F(e2e, ExcludedSectionsAreNotConverted) {
    coff_builder b;
    b.add_section(".text", 0x0, {1, 2, 3});
    b.add_section(".debug_info", 0x10, {9, 9});
    b.add_section("my.tab", 0x20, {8, 8});
    b.add_symbol("_start", 0x0); // the long section name needs the string table
    coff(b);
    // .debug_info matches the prefix pattern and my.tab the suffix pattern, so only .text is
    // converted and listed.
    check({"-b", "-exclude", ".debug*", "-exclude", "*.tab", "prog.out"},
          {0,
           "Translating prog.out to Binary format...\n"
           "   \"prog.out\"   ==> .text\n",
           "",
           {{"prog.b0", text({1, 2, 3})}}});
}

TEST_F(e2e, SectionsDirectiveWithPaddrAndDatawidth) {
    coff_builder b;
    b.add_section(".text", 0x100, counting(8, 1));
    b.add_section(".data", 0x200, {0x11, 0x12});
    b.add_section(".other", 0x300, {0x77});
    coff(b);
    // Only listed sections are converted, so .other is dropped; paddr moves .text from 0x100 to
    // 0x1000.
    cmdfile("sect.cmd", "-i -memwidth 16 -romwidth 16 -order MS\n"
                        "SECTIONS { .text: paddr = 0x1000, datawidth = 32\n"
                        "           .data }\n");
    // With datawidth 32 and order MS, each 4-byte word of .text comes out reversed, 04 03 02 01 08
    // 07 06 05, while .data's two bytes keep their order. .data comes first, being at the lower
    // address.
    check({"sect.cmd", "prog.out"},
          {0,
           "Translating prog.out to Intel format...\n"
           "   \"prog.out\"   ==> .data\n"
           "   \"prog.out\"   ==> .text\n",
           "",
           {{"prog.i0", ":020200001112D9\n:081000000403020108070605C4\n:00000001FF\n"}}});
}

TEST_F(e2e, CinitRecordsAreUnpackedIntoTheirVariables) {
    struct row {
        std::size_t size;
        bool nonzero_tail;
        int status;
    };
    const row rows[] = {{28, false, 0}, {30, false, 0}, {32, false, 0},
                        {34, false, 1}, {36, false, 0}, {36, true, 1}};
    for (const row &r : rows) {
        scratch_dir run_dir;
        // Two records, 6 bytes for 0x10 and 4 bytes for 0x16, so a good run fills .bss with the
        // ten bytes 1..10 at 0x10..0x19, which is what prog.b0 must hold.
        bytes_t table = cinit_table({{0x10, counting(6, 1)}, {0x16, counting(4, 7)}}, false,
                                    r.size == 36 && !r.nonzero_tail);
        // Cuts or zero-pads the table to the row's size.
        table.resize(r.size, 0);
        // Makes the bytes from offset 32 on not all zero.
        if (r.nonzero_tail) table[32] = 1;
        coff_builder b;
        b.add_section(".cinit", 0x900, table, STYP_COPY);
        coff_section_def &bss = b.add_section(".bss", 0x10, {});
        bss.no_data = true;
        bss.size = 0x10;
        b.write(run_dir.file("prog.out"));
        // Each row runs directly in its own directory rather than through check, since rows differ
        // in status and in the files left behind.
        run_result res = run_romcast({"-b", "prog.out"}, run_dir.path);
        SCOPED_TRACE("size " + std::to_string(r.size));
        EXPECT_EQ(res.status, r.status);
        EXPECT_EQ(res.out, "Translating prog.out to Binary format...\n"
                           "   \"prog.out\"   ==> .cinit\n");
        EXPECT_EQ(res.err, r.status ? ">> FATAL ERROR: error reading COFF file (aborting)\n" : "");
        // Records in front of a cut-off header are unpacked; a run that then
        // fails leaves no output file behind, since it was never finished.
        if (r.status == 0)
            EXPECT_EQ(read_file(run_dir.file("prog.b0")), text(counting(10, 1)));
        else
            EXPECT_EQ(list_files(run_dir.path), std::vector<std::string>{"prog.out"});
    }
}

TEST_F(e2e, MissingEntrySymbolStillWritesTheOutput) {
    coff(small_program());
    // The missing -e symbol is an error and gives status 1, yet prog.i0 is written with both
    // sections. A memory width of 8 leaves .data unpadded, as a 6-byte record.
    check({"-q", "-e", "nosuch", "-memwidth", "8", "-i", "prog.out"},
          {1,
           "",
           ">>   ERROR: Requested boot table entry point symbol 'nosuch' not found\n\n",
           {{"prog.i0", ":080100000102030405060708D3\n:0602000011121314151683\n:00000001FF\n"}}});
}

TEST_F(e2e, ImageModeMapShowsSectionsAndFill) {
    coff_builder b;
    b.add_section(".a", 0x10, counting(16, 0xA0));
    b.add_section(".b", 0x40, counting(16, 0x30));
    coff(b);
    // Image mode with a map: the map lists the fill runs around the sections up to the range's end
    // at 0xff.
    cmdfile("img.cmd",
            "-image -i -q -map prog.map\n"
            "ROMS { R: origin 0x0 length 0x100 memwidth 8 fill 0xFFFFFFFF files {r.hex} }\n");
    // The hex file covers all 0x100 bytes of R in eight 32-byte records, with FF wherever no
    // section is.
    check(
        {"img.cmd", "prog.out"},
        {0,
         "",
         "",
         {{"prog.map",
           HEADING + range_head("00000000..000000ff  Page=0  Memory Width=8  ROM Width=8  \"R\"") +
               "   OUTPUT FILES: r.hex [b0..b7]\n"
               "\n"
               "   CONTENTS: 00000000..0000000f   FILL = ffffffff\n"
               "             00000010..0000001f   .a\n"
               "             00000020..0000003f   FILL = ffffffff\n"
               "             00000040..0000004f   .b\n"
               "             00000050..000000ff   FILL = ffffffff\n"},
          {"r.hex", ":20000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFA0A1A2A3A4A5A6A7A8A9AAABACADAEAF78\n"
                    ":20002000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE0\n"
                    ":20004000303132333435363738393A3B3C3D3E3FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF38\n"
                    ":20006000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFA0\n"
                    ":20008000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF80\n"
                    ":2000A000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF60\n"
                    ":2000C000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF40\n"
                    ":2000E000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF20\n"
                    ":00000001FF\n"}}});
}
