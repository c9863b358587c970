// The map file, written from hand-built ranges and SECTIONS entries.
#include "expected_map.h"

#include "coff/coff.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "mapfile/mapfile.h"
#include "memcfg/memcfg.h"
#include "output/output.h"
#include "select/select.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// Each test builds ranges and SECTIONS entries by hand in fixture-owned deques, links them into
// the global rom_ranges and sect_specs lists, calls the map writers and compares the whole file
// with text built from the expected_map.h pieces.
class MapFile : public ::testing::Test {
  protected:
    scratch_dir dir;
    std::string path;
    // These are deques because emplace_back on a std::deque never moves existing elements, so the
    // pointers pushed into rom_ranges and sect_specs, the next links and each spec's scn pointer
    // stay valid as more entries are added.
    std::deque<rom_range> ranges;
    std::deque<sect_spec> specs;
    std::deque<coff_scn> scns;

    // The writers work on globals shared by every test, so all of them are cleared before a new
    // map file is opened. mapfile_reset makes the next range entry begin with HEADING again, as
    // HeadingOnlyOnFirstEntryUntilReset shows.
    void SetUp() override {
        set_defaults();
        conv_settings = conv_settings_t{};
        rom_ranges.clear();
        sect_specs.clear();
        cur_range = nullptr;
        boot_addr = ALL_ONES;
        mapfile_reset();
        // coff_name is what the header prints as INPUT FILE NAME, between angle brackets.
        coff_name = "prog.out";
        path = dir.file("prog.map");
        open_map();
    }

    // A new, empty map file for the next entries.
    void open_map() {
        // A second call closes the previous file and reopens the path with "w", which truncates
        // it, so map_text then sees only what was written after this call. ASSERT_NE here only
        // leaves open_map, so a caller in a loop must check HasFatalFailure itself.
        if (conv_settings.map_file != nullptr) std::fclose(conv_settings.map_file);
        conv_settings.map_file = std::fopen(path.c_str(), "w");
        ASSERT_NE(conv_settings.map_file, nullptr);
    }

    // rom_ranges and sect_specs point into this fixture's deques, which are destroyed with the
    // fixture, so the global lists are emptied here.
    void TearDown() override {
        if (conv_settings.map_file != nullptr) std::fclose(conv_settings.map_file);
        conv_settings.map_file = nullptr;
        rom_ranges.clear();
        sect_specs.clear();
        cur_range = nullptr;
    }

    // Widths in bits, as the user writes them.
    rom_range *add_range(const char *name, uint32_t origin, uint32_t end, int romwidth_bits,
                         int memwidth_bits, uint32_t fill, std::vector<std::string> files,
                         int32_t page = 0) {
        // Widths arrive in bits and are stored in bytes, so 32 becomes memwidth 4. length is end -
        // origin + 1 in uint32_t, so the full range 0..0xFFFFFFFF wraps to 0, which matches the
        // length that DefaultRangeRecord expects for the default range.
        rom_range &r = ranges.emplace_back();
        std::strncpy(r.name, name, RANGE_NAME_MAX);
        r.origin = origin;
        r.end = end;
        r.length = end - origin + 1;
        r.page = page;
        r.romwidth = romwidth_bits / 8;
        r.memwidth = memwidth_bits / 8;
        r.fill_set = true;
        r.fill = fill;
        r.nfiles = static_cast<int32_t>(files.size());
        r.files = std::move(files);
        // The previous range's next is pointed at the new one, so the linked chain and the
        // rom_ranges vector give the same order.
        if (!rom_ranges.empty()) rom_ranges.back()->next = &r;
        rom_ranges.push_back(&r);
        return &r;
    }

    // The section is zeroed, then given the name (at most sizeof s_name bytes) and vaddr as both
    // addresses. The spec's paddr is the load address that the map walk sorts on. start and
    // end_addr are where the data lies in the range, and they are the addresses the CONTENTS lines
    // print.
    sect_spec *add_section(const char *name, uint32_t vaddr, uint32_t size, uint32_t start,
                           uint32_t end_addr, rom_range *range, uint16_t flags = 0) {
        coff_scn &scn = scns.emplace_back();
        std::memset(&scn, 0, sizeof scn);
        std::memcpy(scn.s_name, name, std::min(std::strlen(name), sizeof scn.s_name));
        scn.s_vaddr = vaddr;
        scn.s_paddr = vaddr;
        scn.s_size = size;
        sect_spec &s = specs.emplace_back();
        s.name = name;
        s.scn = &scn;
        s.paddr = vaddr;
        s.start = start;
        s.end_addr = end_addr;
        s.range = range;
        s.flags = flags;
        sect_specs.push_back(&s);
        return &s;
    }

    // Writes the entry of every range in order, as the image builder finishes them.
    void write_ranges() {
        for (rom_range *r : rom_ranges) {
            cur_range = r;
            map_write_range();
        }
        cur_range = nullptr;
    }

    // The map file stays open, so it is flushed before being read back by its path.
    std::string map_text() {
        std::fflush(conv_settings.map_file);
        return read_text_file(path);
    }
};

// ---------------------------------------------------------------- range entries

TEST_F(MapFile, DefaultRangeWithoutContentsSaysSo) {
    // The *DEFAULT* range prints no quoted name on its range line. With no entry placed in it, the
    // body is just NO CONTENTS, without an OUTPUT FILES list.
    add_range("*DEFAULT*", 0, 0xFFFFFFFF, 8, 32, 0,
              {"prog.x00", "prog.x01", "prog.x02", "prog.x03"});
    write_ranges();
    EXPECT_EQ(map_text(),
              HEADING + range_head("00000000..ffffffff  Page=0  Memory Width=32  ROM Width=8") +
                  "   NO CONTENTS\n");
}

// Memory width 32 over 8-bit ROMs gives four lanes: file k holds bits 8k..8k+7, so prog.i03 shows
// [b24..b31].
TEST_F(MapFile, DefaultRangeWithFourByteLanes) {
    rom_range *r = add_range("*DEFAULT*", 0, 0xFFFFFFFF, 8, 32, 0,
                             {"prog.i00", "prog.i01", "prog.i02", "prog.i03"});
    add_section(".text", 0x100, 0x20, 0x100, 0x11F, r);
    add_section(".data", 0x200, 0x8, 0x200, 0x207, r);
    write_ranges();
    EXPECT_EQ(map_text(),
              HEADING + range_head("00000000..ffffffff  Page=0  Memory Width=32  ROM Width=8") +
                  "   OUTPUT FILES: prog.i00 [b0..b7]\n"
                  "                 prog.i01 [b8..b15]\n"
                  "                 prog.i02 [b16..b23]\n"
                  "                 prog.i03 [b24..b31]\n"
                  "\n"
                  "   CONTENTS: 00000100..0000011f   .text\n"
                  "             00000200..00000207   .data\n");
}

TEST_F(MapFile, NamedRangeShowsItsNamePageAndWideLanes) {
    // Memory width 32 over 16-bit ROMs gives two lanes of 16 bits. The page and the quoted range
    // name both appear on the range line.
    rom_range *r = add_range("EPROM1", 0x4000, 0x7FFF, 16, 32, 0, {"lo.hex", "hi.hex"}, 1);
    add_section(".const", 0x4000, 0x100, 0x4000, 0x40FF, r);
    write_ranges();
    EXPECT_EQ(
        map_text(),
        HEADING +
            range_head("00004000..00007fff  Page=1  Memory Width=32  ROM Width=16  \"EPROM1\"") +
            "   OUTPUT FILES: lo.hex [b0..b15]\n"
            "                 hi.hex [b16..b31]\n"
            "\n"
            "   CONTENTS: 00004000..000040ff   .const\n");
}

TEST_F(MapFile, NegativePagePrintsSigned) {
    // A page of -1 prints as a signed number, not as its unsigned 32-bit value.
    add_range("R", 0, 0xFF, 8, 8, 0, {"a.hex"}, -1);
    write_ranges();
    EXPECT_EQ(map_text(),
              HEADING +
                  range_head("00000000..000000ff  Page=-1  Memory Width=8  ROM Width=8  "
                             "\"R\"") +
                  "   NO CONTENTS\n");
}

// In image mode every gap in the range is listed as a FILL line, with the range's fill printed as
// eight hex digits. Here that is 0..0xff before .text, 0x200..0x2ff between the sections and
// 0x400..0xfff after .data.
TEST_F(MapFile, ImageModeShowsFillRunsAroundTwoSections) {
    conv_settings.image = true;
    rom_range *r = add_range("ROM", 0, 0xFFF, 8, 8, 0xFF, {"prog.a00"});
    add_section(".text", 0x100, 0x100, 0x100, 0x1FF, r);
    add_section(".data", 0x300, 0x100, 0x300, 0x3FF, r);
    write_ranges();
    EXPECT_EQ(map_text(), HEADING +
                              range_head("00000000..00000fff  Page=0  Memory Width=8  ROM Width=8  "
                                         "\"ROM\"") +
                              "   OUTPUT FILES: prog.a00 [b0..b7]\n"
                              "\n"
                              "   CONTENTS: 00000000..000000ff   FILL = 000000ff\n"
                              "             00000100..000001ff   .text\n"
                              "             00000200..000002ff   FILL = 000000ff\n"
                              "             00000300..000003ff   .data\n"
                              "             00000400..00000fff   FILL = 000000ff\n");
}

// In image mode a range with no entries lists its output files and stops there: no CONTENTS, no
// fill line and no NO CONTENTS line.
TEST_F(MapFile, ImageModeRangeOfOnlyFillListsFilesOnly) {
    conv_settings.image = true;
    add_range("SPARE", 0x1000, 0x1FFF, 8, 8, 0xFFFFFFFF, {"spare.hex"});
    write_ranges();
    EXPECT_EQ(map_text(), HEADING +
                              range_head("00001000..00001fff  Page=0  Memory Width=8  ROM Width=8  "
                                         "\"SPARE\"") +
                              "   OUTPUT FILES: spare.hex [b0..b7]\n");
}

// .a ends at 0x17f and .b starts at 0x180 and ends at the range end 0x1ff, so no gap is left and
// no FILL line appears.
TEST_F(MapFile, ImageModeSectionsFillingTheRangeNeedNoFillLines) {
    conv_settings.image = true;
    rom_range *r = add_range("R", 0x100, 0x1FF, 8, 8, 0, {"r.hex"});
    add_section(".a", 0x100, 0x80, 0x100, 0x17F, r);
    add_section(".b", 0x180, 0x80, 0x180, 0x1FF, r);
    write_ranges();
    EXPECT_EQ(map_text(), HEADING +
                              range_head("00000100..000001ff  Page=0  Memory Width=8  ROM Width=8  "
                                         "\"R\"") +
                              "   OUTPUT FILES: r.hex [b0..b7]\n"
                              "\n"
                              "   CONTENTS: 00000100..0000017f   .a\n"
                              "             00000180..000001ff   .b\n");
}

// The CONTENTS line prints start..end_addr (0..0x7ff), not the section size 0x1000. The
// SPEC_INCOMPLETE flag appends " (INCOMPLETE)".
TEST_F(MapFile, IncompleteSectionIsMarked) {
    rom_range *r = add_range("SMALL", 0, 0x7FF, 8, 32, 0, {"s0", "s1", "s2", "s3"});
    add_section(".text", 0x0, 0x1000, 0x0, 0x7FF, r, SPEC_INCOMPLETE);
    write_ranges();
    EXPECT_EQ(map_text(),
              HEADING +
                  range_head("00000000..000007ff  Page=0  Memory Width=32  ROM Width=8  "
                             "\"SMALL\"") +
                  "   OUTPUT FILES: s0 [b0..b7]\n"
                  "                 s1 [b8..b15]\n"
                  "                 s2 [b16..b23]\n"
                  "                 s3 [b24..b31]\n"
                  "\n"
                  "   CONTENTS: 00000000..000007ff   .text (INCOMPLETE)\n");
}

TEST_F(MapFile, EntriesOfOtherRangesAreNotListed) {
    rom_range *a = add_range("A", 0, 0xFF, 8, 8, 0, {"a.hex"});
    add_range("B", 0x100, 0x1FF, 8, 8, 0, {"b.hex"});
    add_section(".a", 0x10, 0x10, 0x10, 0x1F, a);
    // .lost has no range and a start of 0xFFFFFFFF, so it appears under neither A nor B.
    add_section(".lost", 0x5000, 0x10, 0xFFFFFFFF, 0, nullptr);
    write_ranges();
    EXPECT_EQ(map_text(), HEADING +
                              range_head("00000000..000000ff  Page=0  Memory Width=8  ROM Width=8  "
                                         "\"A\"") +
                              "   OUTPUT FILES: a.hex [b0..b7]\n"
                              "\n"
                              "   CONTENTS: 00000010..0000001f   .a\n" +
                              range_head("00000100..000001ff  Page=0  Memory Width=8  ROM Width=8  "
                                         "\"B\"") +
                              "   NO CONTENTS\n");
}

TEST_F(MapFile, SectionSpanningTwoRangesIsListedInEachWithItsPart) {
    conv_settings.image = true;
    rom_range *a = add_range("A", 0, 0xFF, 8, 8, 0, {"a.hex"});
    rom_range *b = add_range("B", 0x100, 0x1FF, 8, 8, 0, {"b.hex"});
    sect_spec *text = add_section(".text", 0x80, 0x100, 0x80, 0xFF, a);
    // Each range is written directly instead of through write_ranges, so that the spec can be
    // changed between the two entries. A then shows fill 0..0x7f before .text 0x80..0xff, and B
    // shows .text 0x100..0x17f before fill up to 0x1ff.
    cur_range = a;
    map_write_range();
    text->range = b; // the image builder moves on with the rest of the data
    text->start = 0x100;
    text->end_addr = 0x17F;
    cur_range = b;
    map_write_range();
    EXPECT_EQ(map_text(), HEADING +
                              range_head("00000000..000000ff  Page=0  Memory Width=8  ROM Width=8  "
                                         "\"A\"") +
                              "   OUTPUT FILES: a.hex [b0..b7]\n"
                              "\n"
                              "   CONTENTS: 00000000..0000007f   FILL = 00000000\n"
                              "             00000080..000000ff   .text\n" +
                              range_head("00000100..000001ff  Page=0  Memory Width=8  ROM Width=8  "
                                         "\"B\"") +
                              "   OUTPUT FILES: b.hex [b0..b7]\n"
                              "\n"
                              "   CONTENTS: 00000100..0000017f   .text\n"
                              "             00000180..000001ff   FILL = 00000000\n");
}

// The walk starts at the entry with the lowest load address; an entry placed
// below it is never reached.
TEST_F(MapFile, WalkStartsAtLowestLoadAddress) {
    rom_range *r = add_range("R", 0, 0xFFFF, 8, 8, 0, {"r.hex"});
    // .high has the lowest load address (0x100), so the walk begins there at start 0x200 and moves
    // up to .higher at 0x300. The start of .low, 0x100, lies below the walk's first start, so .low
    // is never listed.
    add_section(".low", 0x9000, 0x10, 0x100, 0x10F, r);
    add_section(".high", 0x100, 0x10, 0x200, 0x20F, r);
    add_section(".higher", 0x8000, 0x10, 0x300, 0x30F, r);
    write_ranges();
    EXPECT_EQ(map_text(), HEADING +
                              range_head("00000000..0000ffff  Page=0  Memory Width=8  ROM Width=8  "
                                         "\"R\"") +
                              "   OUTPUT FILES: r.hex [b0..b7]\n"
                              "\n"
                              "   CONTENTS: 00000200..0000020f   .high\n"
                              "             00000300..0000030f   .higher\n");
}

TEST_F(MapFile, LoadAddressesCompareSigned) {
    rom_range *r = add_range("R", 0, 0xFFFF, 8, 8, 0, {"r.hex"});
    add_section(".pos", 0x00000010, 0x10, 0x100, 0x10F, r);
    // Read as int32_t, 0x80000000 is negative and lower than 0x10. The walk therefore starts at
    // .neg (start 0x200), and .pos, whose start is 0x100, is never reached.
    add_section(".neg", 0x80000000, 0x10, 0x200, 0x20F, r); // lowest as a signed value
    write_ranges();
    EXPECT_EQ(map_text(), HEADING +
                              range_head("00000000..0000ffff  Page=0  Memory Width=8  ROM Width=8  "
                                         "\"R\"") +
                              "   OUTPUT FILES: r.hex [b0..b7]\n"
                              "\n"
                              "   CONTENTS: 00000200..0000020f   .neg\n");
}

TEST_F(MapFile, EntryEndingAtTopOfAddressSpaceEndsTheWalk) {
    conv_settings.image = true;
    rom_range *r = add_range("TOP", 0xFFFFFF00, 0xFFFFFFFF, 8, 8, 0, {"t.hex"});
    // .vec ends at 0xFFFFFFFF, so any next address would wrap to 0. The expected text ends with
    // the .vec line, after a single fill line below it.
    add_section(".vec", 0xFFFFFF80, 0x80, 0xFFFFFF80, 0xFFFFFFFF, r);
    write_ranges();
    EXPECT_EQ(map_text(), HEADING +
                              range_head("ffffff00..ffffffff  Page=0  Memory Width=8  ROM Width=8  "
                                         "\"TOP\"") +
                              "   OUTPUT FILES: t.hex [b0..b7]\n"
                              "\n"
                              "   CONTENTS: ffffff00..ffffff7f   FILL = 00000000\n"
                              "             ffffff80..ffffffff   .vec\n");
}

TEST_F(MapFile, HeadingOnlyOnFirstEntryUntilReset) {
    add_range("A", 0, 0xFF, 8, 8, 0, {"a.hex"});
    write_ranges();
    // Writing the same range twice gives the heading only before the first entry. The file is read
    // whole each time, so after mapfile_reset the expected text still holds the earlier two
    // entries, followed by a second HEADING.
    write_ranges();
    std::string entry =
        range_head("00000000..000000ff  Page=0  Memory Width=8  ROM Width=8  \"A\"") +
        "   NO CONTENTS\n";
    EXPECT_EQ(map_text(), HEADING + entry + entry);
    mapfile_reset();
    write_ranges();
    EXPECT_EQ(map_text(), HEADING + entry + entry + HEADING + entry);
}

TEST_F(MapFile, NothingWithoutMapFile) {
    // With map_file null, neither the range writer nor the header writer writes anything. The path
    // still exists, empty, because SetUp created it.
    std::fclose(conv_settings.map_file);
    conv_settings.map_file = nullptr;
    add_range("A", 0, 0xFF, 8, 8, 0, {"a.hex"});
    write_ranges();
    map_write_header();
    EXPECT_EQ(read_file(path), "");
}

// ---------------------------------------------------------------- boot table

class MapBoot : public MapFile {
  protected:
    // Settings shared by the boot tests: Intel output, a table at 0x8000 on page 0, and entry
    // point 0x100 named by the symbol _c_int00. The map header prints the format and the entry
    // point; the byte order is set but, at these default widths, the header prints no order note.
    void SetUp() override {
        MapFile::SetUp();
        conv_settings.format = FMT_INTEL;
        conv_settings.bootorg = 0x8000;
        conv_settings.bootpage = 0;
        conv_settings.entry_point = 0x100;
        conv_settings.has_entry_symbol = true;
        conv_settings.entry_symbol = "_c_int00";
        conv_settings.order = ORDER_LS;
    }
};

TEST_F(MapBoot, TwoRecordsWithEntrySymbol) {
    rom_range *r = add_range("BOOT", 0x8000, 0x8FFF, 8, 32, 0, {"b.i0", "b.i1", "b.i2", "b.i3"});
    // entry point, then .text's record (8 + 0x20 bytes), .data's (8 + 6 + 2 pad), terminator
    add_section(".text", 0x100, 0x20, 0x8000, 0x802B, r, SPEC_BOOT);
    add_section(".data", 0x200, 0x6, 0x802C, 0x803F, r, SPEC_BOOT);
    // boot_addr is the first address past the table. The BOOT TABLE line ends one below it, 0x8040
    // - 1 = 0x803f, and starts at bootorg 0x8000. Under it, each boot entry shows btad = its
    // start, dest = its load address and size = its section size.
    boot_addr = 0x8040;
    // The BOOT LOADER PARAMETERS block appears because a SPEC_BOOT entry with a section exists.
    // Memory width 32 is not narrower than data width 8, so no byte-order note is printed.
    map_write_header();
    write_ranges();
    EXPECT_EQ(map_text(),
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
                  "   Entry Point  : 0x0100  (_c_int00)\n" +
                  HEADING +
                  range_head("00008000..00008fff  Page=0  Memory Width=32  ROM Width=8  "
                             "\"BOOT\"") +
                  "   OUTPUT FILES: b.i0 [b0..b7]\n"
                  "                 b.i1 [b8..b15]\n"
                  "                 b.i2 [b16..b23]\n"
                  "                 b.i3 [b24..b31]\n"
                  "\n"
                  "   CONTENTS: 00008000..0000803f   BOOT TABLE\n"
                  "                            .text : "
                  "btad=00008000  dest=00000100 size=00000020\n"
                  "                            .data : "
                  "btad=0000802c  dest=00000200 size=00000006\n");
}

TEST_F(MapBoot, BootTableBetweenSectionsInImageMode) {
    conv_settings.image = true;
    conv_settings.bootorg = 0x400;
    rom_range *r = add_range("ROM", 0, 0xFFF, 8, 8, 0xAA, {"rom.hex"});
    add_section(".vectors", 0x0, 0x40, 0x0, 0x3F, r);
    // In image mode all boot entries fold into one BOOT TABLE line at bootorg 0x400 among the
    // other entries, even though .text's load address 0x9000 lies far above .tail. A
    // SPEC_INCOMPLETE boot entry marks the table line itself, and fill lines surround the table.
    add_section(".text", 0x9000, 0x20, 0x400, 0x42F, r, SPEC_BOOT | SPEC_INCOMPLETE);
    add_section(".tail", 0x800, 0x10, 0x800, 0x80F, r);
    boot_addr = 0x430;
    write_ranges();
    EXPECT_EQ(map_text(), HEADING +
                              range_head("00000000..00000fff  Page=0  Memory Width=8  ROM Width=8  "
                                         "\"ROM\"") +
                              "   OUTPUT FILES: rom.hex [b0..b7]\n"
                              "\n"
                              "   CONTENTS: 00000000..0000003f   .vectors\n"
                              "             00000040..000003ff   FILL = 000000aa\n"
                              "             00000400..0000042f   BOOT TABLE (INCOMPLETE)\n"
                              "                            .text : "
                              "btad=00000400  dest=00009000 size=00000020\n"
                              "             00000430..000007ff   FILL = 000000aa\n"
                              "             00000800..0000080f   .tail\n"
                              "             00000810..00000fff   FILL = 000000aa\n");
}

TEST_F(MapBoot, BootEntryContinuedInSecondRange) {
    rom_range *a = add_range("B1", 0x8000, 0x801F, 8, 8, 0, {"b1.hex"});
    rom_range *b = add_range("B2", 0x8020, 0x80FF, 8, 8, 0, {"b2.hex"});
    sect_spec *text = add_section(".text", 0x100, 0x20, 0x8000, 0x801F, a, SPEC_BOOT);
    // With boot_addr 0x8020 the table line in B1 runs 0x8000..0x801f, which is exactly the range.
    boot_addr = 0x8020; // the record runs on past the first range's end
    cur_range = a;
    map_write_range();

    // The same spec, now moved to B2, is listed as "(continued)" without btad, dest or size. B2's
    // table line starts again at bootorg 0x8000, although B2 itself starts at 0x8020.
    text->range = b;
    text->start = 0x8020;
    text->end_addr = 0x802B;
    add_section(".data", 0x200, 0x4, 0x802C, 0x8037, b, SPEC_BOOT);
    boot_addr = 0x8038;
    cur_range = b;
    map_write_range();

    EXPECT_EQ(map_text(), HEADING +
                              range_head("00008000..0000801f  Page=0  Memory Width=8  ROM Width=8  "
                                         "\"B1\"") +
                              "   OUTPUT FILES: b1.hex [b0..b7]\n"
                              "\n"
                              "   CONTENTS: 00008000..0000801f   BOOT TABLE\n"
                              "                            .text : "
                              "btad=00008000  dest=00000100 size=00000020\n" +
                              range_head("00008020..000080ff  Page=0  Memory Width=8  ROM Width=8  "
                                         "\"B2\"") +
                              "   OUTPUT FILES: b2.hex [b0..b7]\n"
                              "\n"
                              "   CONTENTS: 00008000..00008037   BOOT TABLE\n"
                              "                            .text : (continued)\n"
                              "                            .data : "
                              "btad=0000802c  dest=00000200 size=00000004\n");
}

// ---------------------------------------------------------------- header

TEST_F(MapFile, HeaderWithoutBootLoading) {
    conv_settings.format = FMT_TEKTRONIX;
    // A bootorg alone does not print boot parameters: no entry here carries SPEC_BOOT. An entry
    // with no range is enough for the header.
    conv_settings.bootorg = 0x1000; // given, but nothing is boot-loaded
    conv_settings.has_entry_symbol = true;
    conv_settings.entry_symbol = "start";
    coff_name = "dir/app.out";
    add_section(".text", 0, 0x10, 0, 0xF, nullptr);
    map_write_header();
    EXPECT_EQ(map_text(), map_banner() + "\n"
                                         "INPUT FILE NAME: <dir/app.out>\n"
                                         "OUTPUT FORMAT:   Extended Tektronix\n"
                                         "\n"
                                         "PHYSICAL MEMORY PARAMETERS\n"
                                         "   Default data width   :   8\n"
                                         "   Default memory width :  32\n"
                                         "   Default output width :   8\n");
}

TEST_F(MapFile, HeaderIgnoresBootEntryWithoutSection) {
    conv_settings.format = FMT_QV_TXT;
    sect_spec *s = add_section(".boot", 0, 0x10, 0, 0xF, nullptr, SPEC_BOOT);
    // A SPEC_BOOT entry without a COFF section does not count as boot-loaded, so the header has no
    // boot block.
    s->scn = nullptr; // named in SECTIONS, absent from the input
    map_write_header();
    EXPECT_EQ(map_text(), map_banner() + "\n"
                                         "INPUT FILE NAME: <prog.out>\n"
                                         "OUTPUT FORMAT:   QV-TXT\n"
                                         "\n"
                                         "PHYSICAL MEMORY PARAMETERS\n"
                                         "   Default data width   :   8\n"
                                         "   Default memory width :  32\n"
                                         "   Default output width :   8\n");
}

TEST_F(MapFile, HeaderBootParametersWithoutSymbolAndWideValues) {
    conv_settings.format = FMT_MOTOROLA_S3;
    conv_settings.bootorg = 0x12345678;
    conv_settings.bootpage = -2;
    // Without an entry symbol no name follows the entry point. The expected text shows page -2
    // printed signed and both addresses in full 8-digit hex, while 0x100 printed as 0x0100 in
    // TwoRecordsWithEntrySymbol.
    conv_settings.entry_point = 0x80000000;
    add_section(".text", 0, 0x10, 0, 0xF, nullptr, SPEC_BOOT);
    map_write_header();
    std::string text = map_text();
    EXPECT_NE(text.find("OUTPUT FORMAT:   Motorola-S3\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("   Default output width :   8\n"
                               "\n"
                               "BOOT LOADER PARAMETERS\n"
                               "   Table Address: 0x12345678, PAGE -2\n"
                               "   Entry Point  : 0x80000000\n"))
        << text;
}

struct width_case {
    // Widths are given in bytes and printed in bits, so 4 prints as 32.
    int datawidth, memwidth, romwidth; // bytes
    int order;
    const char *lines;
};

TEST_F(MapFile, HeaderWidthsAndOrderNote) {
    // The cases show the order note only when the memory width is narrower than the data width,
    // for example 32 over 16. An order of 0 prints as LS-->MS. 128 still sits after two spaces and
    // simply widens the line.
    const width_case cases[] = {
        {4, 2, 2, ORDER_MS,
         "   Default data width   :  32\n"
         "   Default memory width :  16 (MS-->LS)\n"
         "   Default output width :  16\n"},
        {4, 2, 1, ORDER_LS,
         "   Default data width   :  32\n"
         "   Default memory width :  16 (LS-->MS)\n"
         "   Default output width :   8\n"},
        {2, 1, 1, 0,
         "   Default data width   :  16\n"
         "   Default memory width :   8 (LS-->MS)\n"
         "   Default output width :   8\n"},
        {2, 2, 2, ORDER_MS,
         "   Default data width   :  16\n"
         "   Default memory width :  16\n"
         "   Default output width :  16\n"},
        {1, 4, 4, ORDER_MS,
         "   Default data width   :   8\n"
         "   Default memory width :  32\n"
         "   Default output width :  32\n"},
        {16, 16, 16, ORDER_LS,
         "   Default data width   :  128\n"
         "   Default memory width :  128\n"
         "   Default output width :  128\n"},
    };
    for (const width_case &c : cases) {
        // Each case reopens and truncates the map, so every comparison covers just one header. A
        // failed open in open_map only returns from that helper, which is why the loop checks
        // HasFatalFailure.
        open_map();
        if (HasFatalFailure()) return;
        conv_settings.format = FMT_ASCII_HEX;
        conv_settings.datawidth = c.datawidth;
        conv_settings.memwidth = c.memwidth;
        conv_settings.romwidth = c.romwidth;
        conv_settings.order = c.order;
        map_write_header();
        EXPECT_EQ(map_text(), map_banner() +
                                  "\n"
                                  "INPUT FILE NAME: <prog.out>\n"
                                  "OUTPUT FORMAT:   ASCII-Hex\n"
                                  "\n"
                                  "PHYSICAL MEMORY PARAMETERS\n" +
                                  c.lines)
            << "datawidth " << c.datawidth << " memwidth " << c.memwidth;
    }
}

TEST_F(MapFile, TitleLineIsEightyColumns) {
    map_write_header();
    std::string text = map_text();
    // The first line is 80 stars plus a newline, 81 characters, so the title line begins at offset
    // 81 and must itself be 80 characters long.
    std::string second = text.substr(81, text.find('\n', 81) - 81);
    EXPECT_EQ(second.size(), 80u);
    EXPECT_TRUE(second.starts_with("Varnel COFF/Hex Converter "));
    EXPECT_TRUE(second.ends_with(std::string(" ") + romcast_version + romcast_build_code));
}

// An input without symbols gets no header: the run only writes range entries.
TEST_F(MapFile, InputWithoutSymbolsStartsWithTheHeading) {
    rom_range *r =
        add_range("*DEFAULT*", 0, 0xFFFFFFFF, 8, 32, 0, {"p.x0", "p.x1", "p.x2", "p.x3"});
    add_section(".text", 0x40, 0x4, 0x40, 0x43, r);
    // map_write_header is never called here, so the file opens straight with HEADING and contains
    // no title.
    write_ranges();
    std::string text = map_text();
    EXPECT_TRUE(text.starts_with("\n\nOUTPUT TRANSLATION MAP\n" + DASHES + "\n")) << text;
    EXPECT_EQ(text.find("Varnel"), std::string::npos);
    EXPECT_TRUE(text.ends_with("   CONTENTS: 00000040..00000043   .text\n")) << text;
}

} // namespace

TEST_F(MapFile, WalkTakesEntriesByStartEarlierEntryOnATie) {
    // List order is not start order; of two entries with one start only the
    // earlier is listed; an entry ending below its start still moves the walk
    // on; entries of another range are passed over.
    rom_range *r = add_range("R", 0, 0xFFFF, 8, 8, 0, {"r.hex"});
    rom_range *other = add_range("O", 0x10000, 0x1FFFF, 8, 8, 0, {"o.hex"});
    add_section(".b", 0x3000, 0x10, 0x300, 0x30F, r);
    add_section(".t1", 0x2000, 0x10, 0x200, 0x20F, r);
    add_section(".o", 0x0800, 0x10, 0x220, 0x22F, other);
    add_section(".a", 0x1000, 0x10, 0x100, 0x10F, r); // lowest load address: listed first
    add_section(".t2", 0x2100, 0x10, 0x200, 0x20F, r);
    add_section(".z", 0x2500, 0x10, 0x250, 0x24F, r);
    add_section(".y", 0x2510, 0x10, 0x251, 0x260, r);
    add_section(".below", 0x4000, 0x10, 0x0F0, 0x0FF, r);
    // The trace runs as follows. .a (start 0x100) is first; .t1 and .t2 both start at 0x200 and
    // .t1 is listed because it comes earlier. .o at 0x220 belongs to O and is skipped. .z is
    // listed although its end 0x24f lies below its start 0x250, and the walk goes on to .y at
    // 0x251 and .b at 0x300. .below, at 0xf0, lies under .a and is never listed.
    cur_range = r;
    map_write_range();
    EXPECT_EQ(map_text(), HEADING +
                              range_head("00000000..0000ffff  Page=0  Memory Width=8  ROM Width=8  "
                                         "\"R\"") +
                              "   OUTPUT FILES: r.hex [b0..b7]\n"
                              "\n"
                              "   CONTENTS: 00000100..0000010f   .a\n"
                              "             00000200..0000020f   .t1\n"
                              "             00000250..0000024f   .z\n"
                              "             00000251..00000260   .y\n"
                              "             00000300..0000030f   .b\n");
}
