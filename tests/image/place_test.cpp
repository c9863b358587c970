// Placement of section data into ranges: padding, fill, moving through
// ranges, misplaced data and the translation line.
#include "fixture.h"

// Tests how section data is placed into ROM ranges. They cover the byte order of target values,
// padding of a last partial word from the fill pattern, image-mode fill, data that crosses from
// one range into the next, data that falls outside every range or overlaps another section, the
// translation line, where .cinit records go, and which entry receives a section's data. Each test
// builds its state through the image_test fixture in a fixed order: sections, entries, ranges,
// start(), data, finish_conversion(). It then reads the lane files. Table-driven tests call
// SetUp() again for each row and set a fresh tag so each row writes its own files.
TEST(StoreTargetValue, LittleAndBigEndianTargets) {
    struct row {
        uint32_t value;
        int count;
        bool big;
        bytes_t expected;
    };
    // Counts above four repeat the value. Little-endian takes bytes from the low end upward, 44 33
    // 22 11 44 33, while big-endian ends on the low byte, 33 44 11 22 33 44; a count of 2 keeps
    // only the low half.
    const row rows[] = {
        {0x11223344, 4, false, {0x44, 0x33, 0x22, 0x11}},
        {0x11223344, 4, true, {0x11, 0x22, 0x33, 0x44}},
        {0x11223344, 2, false, {0x44, 0x33}},
        {0x11223344, 2, true, {0x33, 0x44}},
        {0x11223344, 6, false, {0x44, 0x33, 0x22, 0x11, 0x44, 0x33}},
        {0x11223344, 6, true, {0x33, 0x44, 0x11, 0x22, 0x33, 0x44}},
        {0x000000FF, 1, true, {0xFF}},
    };
    for (const row &r : rows) {
        coff_big_endian = r.big;
        // The buffer is prefilled with 0xEE, so any byte the call fails to write shows up as a
        // mismatch.
        bytes_t out(r.expected.size(), 0xEE);
        store_target_value(r.value, out.data(), r.count);
        EXPECT_EQ(out, r.expected) << std::hex << r.value << " count " << r.count;
    }
    // The target byte order is global, so it is reset for later tests.
    coff_big_endian = false;
}

using Place = image_test;

TEST_F(Place, PadsLastWordFromFillWithoutTouchingCallerBytes) {
    sections({scn(".data", 0x100, 6)});
    entry(0, 0x100);
    // A 32-bit memory on 8-bit ROM gives four lanes. The fill 0xAABBCCDD supplies the pad bytes by
    // their offset in the word: offset 2 gets 0xBB and offset 3 gets 0xAA.
    range({"R", 0x100, 0x100, 32, 8, 0xAABBCCDDu});
    start();
    // Two bytes beyond the run belong to the caller (the next .cinit record
    // header, say): padding must neither use nor change them.
    bytes_t buf = {1, 2, 3, 4, 5, 6, 0x77, 0x88};
    testing::internal::CaptureStderr();
    // Only the first six bytes are handed over, leaving two bytes to pad in the second word.
    put(0, buf.data(), 6);
    finish_conversion();
    EXPECT_EQ(unwrap(testing::internal::GetCapturedStderr()),
              ">> WARNING: section '.data' was padded by 2 bytes to a size of 8 to satisfy the "
              "specified memory width of 4\n");
    EXPECT_EQ(buf, (bytes_t{1, 2, 3, 4, 5, 6, 0x77, 0x88}));
    EXPECT_EQ(file_bytes("R.0"), (bytes_t{1, 5}));
    EXPECT_EQ(file_bytes("R.1"), (bytes_t{2, 6}));
    EXPECT_EQ(file_bytes("R.2"), (bytes_t{3, 0xBB}));
    EXPECT_EQ(file_bytes("R.3"), (bytes_t{4, 0xAA}));
    // The end address includes the padding: 0x100 + 8 - 1.
    EXPECT_EQ(sect_specs[0]->end_addr, 0x107u);
}

TEST_F(Place, ImageModeFillPatternCyclesByMemoryWidth) {
    struct row {
        int memwidth_bits;
        bool big;
        bytes_t expected; // one lane (ROM width = memory width)
    };
    // Section bytes AA BB at 4..5 (a whole word for 8- and 16-bit memories);
    // for the 32-bit memory the section is at 4..7 with AA BB CC DD.
    const row rows[] = {
        {8, false, {0x44, 0x33, 0x22, 0x11, 0xAA, 0xBB, 0x44, 0x33}},
        {8, true, {0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0x11, 0x22}},
        // 16-bit words are written most significant byte first (LS order).
        {16, false, {0x33, 0x44, 0x11, 0x22, 0xBB, 0xAA, 0x33, 0x44}},
        {32, false, {0x11, 0x22, 0x33, 0x44, 0xDD, 0xCC, 0xBB, 0xAA}},
    };
    for (const row &r : rows) {
        // Each row starts from fresh defaults, and its own tag keeps its files apart from the
        // other rows.
        SetUp();
        tag = std::to_string(r.memwidth_bits) + (r.big ? "b" : "l");
        conv_settings.image = true;
        coff_big_endian = r.big;
        bytes_t data =
            r.memwidth_bits == 32 ? bytes_t{0xAA, 0xBB, 0xCC, 0xDD} : bytes_t{0xAA, 0xBB};
        sections({scn(".text", 4, uint32_t(data.size()))});
        entry(0, 4);
        range({"R", 0, 8, r.memwidth_bits, r.memwidth_bits, 0x11223344u});
        start();
        put(0, data);
        finish_conversion();
        // In the 32-bit row, AA BB CC DD forms the word 0xDDCCBBAA, written DD CC BB AA, while the
        // fill word 0x11223344 comes out as 11 22 33 44.
        EXPECT_EQ(file_bytes("R.0"), r.expected) << r.memwidth_bits << " big " << r.big;
    }
}

TEST_F(Place, RangeWithoutSectionsOutsideImageModeWritesNoFiles) {
    sections({scn(".text", 0x10, 2)});
    entry(0, 0x10);
    range({"A", 0x10, 4});
    // Range B receives no section, so outside image mode no file is made for it, and all ranges
    // are finished at the end.
    range({"B", 0x20, 4});
    start();
    put(0, {1, 2});
    finish_conversion();
    EXPECT_TRUE(exists("A.0"));
    EXPECT_FALSE(exists("B.0"));
    EXPECT_EQ(cur_range, nullptr);
}

TEST_F(Place, SectionRunsOnIntoAdjacentRange) {
    sections({scn(".text", 0xC, 8)});
    sect_spec *e = entry(0, 0xC);
    range({"A", 0x0, 0x10});
    rom_range *b = range({"B", 0x10, 0x10});
    start();
    testing::internal::CaptureStderr();
    // The section spans 0xC to 0x13. Range A ends at 0xF, so 1 to 4 land in A and 5 to 8 in B,
    // with no warning because the ranges touch.
    put(0, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The first range is finished as soon as its last byte is written.
    EXPECT_EQ(cur_range, b);
    finish_conversion();
    EXPECT_EQ(file_bytes("A.0"), (bytes_t{1, 2, 3, 4}));
    EXPECT_EQ(file_bytes("B.0"), (bytes_t{5, 6, 7, 8}));
    EXPECT_EQ(e->range, b);
    // The entry's range and start move to B, where its remaining data went.
    EXPECT_EQ(e->start, 0x10u);
    EXPECT_EQ(e->end_addr, 0x13u);
    EXPECT_FALSE(e->flags & SPEC_INCOMPLETE);
}

// One misplacement scenario: sections, their entry addresses, ranges, the expected warnings and
// the lane files to check.
struct misplaced_case {
    const char *what;
    std::vector<coff_scn> scns;
    std::vector<uint32_t> paddrs;
    std::vector<range_def> ranges;
    const char *expected_err;
    std::vector<std::pair<std::string, bytes_t>> files;
    int misplaced; // this section's data is handed over twice
};

TEST_F(Place, MisplacedDataIsReportedOnceAndDropped) {
    // The first case traces as follows: bytes 1 and 2 land at 0xC and 0xD in A, 0xE and 0xF lie in
    // no range and are dropped with one warning, and 5 to 8 go to B at 0x10.
    const misplaced_case cases[] = {
        {"gap between ranges swallows the start",
         {scn(".text", 0xC, 8)},
         {0xC},
         {{"A", 0x0, 0xE}, {"B", 0x10, 0x10}},
         ">> WARNING: section '.text' overlaps unconfigured memory at 0eh (.text incomplete)\n",
         {{"A.0", {1, 2}}, {"B.0", {5, 6, 7, 8}}},
         0},
        {"section wholly between two ranges",
         {scn(".text", 0x8, 4), scn(".data", 0x10, 1)},
         {0x8, 0x10},
         {{"A", 0x0, 0x8}, {"B", 0x10, 0x10}},
         ">> WARNING: section '.text' at 08h falls in unconfigured memory (skipped)\n",
         {{"B.0", {5}}},
         0},
        {"section ending right before the next range is skipped, not cut",
         {scn(".text", 0x8, 8)},
         {0x8},
         {{"A", 0x0, 0x8}, {"B", 0x10, 0x10}},
         ">> WARNING: section '.text' at 08h falls in unconfigured memory (skipped)\n",
         {},
         0},
        {"section after the last range",
         {scn(".text", 0x0, 2), scn(".data", 0x40, 2)},
         {0x0, 0x40},
         {{"A", 0x0, 0x10}},
         ">> WARNING: section '.data' at 040h falls in unconfigured memory (skipped)\n",
         {{"A.0", {1, 2}}},
         1},
        {"second section starts inside the first",
         {scn(".a", 0x0, 8), scn(".b", 0x6, 4)},
         {0x0, 0x6},
         {{"A", 0x0, 0x20}},
         ">> WARNING: section '.b' at 06h overlaps .a (.b incomplete or skipped)\n",
         {{"A.0", {1, 2, 3, 4, 5, 6, 7, 8, 11, 12}}},
         1},
        {"a page-0 section after the page-1 range",
         {scn(".p1", 0x0, 2, 0, 1), scn(".p0", 0x0, 2)},
         {0x0, 0x0},
         {{"A", 0x0, 0x10, 8, 8, std::nullopt, 1}},
         ">> WARNING: section '.p0' at 00h falls in unconfigured memory (skipped)\n",
         {{"A.0", {1, 2}}},
         1},
    };
    int n = 0;
    for (const misplaced_case &c : cases) {
        SetUp();
        tag = std::to_string(n++);
        sections(c.scns);
        for (std::size_t i = 0; i < c.scns.size(); ++i)
            entry(int(i), c.paddrs[i], c.scns[i].s_page);
        for (const range_def &r : c.ranges)
            range(r);
        start();
        testing::internal::CaptureStderr();
        // The counter runs across sections, so each byte shows which section it came from. For
        // example, .b's bytes 9 and 10 fall on .a at 6 and 7 and are dropped, while 11 and 12 land
        // at 8 and 9.
        unsigned char next = 1;
        for (std::size_t i = 0; i < c.scns.size(); ++i) {
            bytes_t data(c.scns[i].s_size);
            for (auto &b : data)
                b = next++;
            put(int(i), data);
            // Handing the same data over again must not add a warning for that entry.
            if (int(i) == c.misplaced) put(int(i), data); // no second message for the entry
        }
        finish_conversion();
        EXPECT_EQ(unwrap(testing::internal::GetCapturedStderr()), c.expected_err) << c.what;
        for (const auto &[name, expected] : c.files)
            EXPECT_EQ(file_bytes(name), expected) << c.what << ": " << name;
    }
}

struct fill_case {
    const char *what;
    coff_scn scn; // the one input section
    uint32_t paddr;
    int32_t page;
    std::vector<range_def> ranges;
    bytes_t data;
    const char *expected_err;
    std::vector<std::pair<std::string, bytes_t>> files;
};

// In image mode every range is written whole: what no section covers is fill,
// also in the ranges the section never reaches.
TEST_F(Place, ImageModeFillsEveryRange) {
    // In the first case, B's bytes 1 2 3 4 1 2 show the fill 0x04030201 cycling low byte first.
    // The last case's TOP range starting at 0xFFFFFFFE still yields exactly one 32-bit word.
    const fill_case cases[] = {
        {"a range without sections is all fill",
         scn(".text", 0x10, 2),
         0x10,
         0,
         {{"A", 0x10, 4, 8, 8, 0xFFFFFFFFu}, {"B", 0x20, 6, 8, 8, 0x04030201u}},
         {0x5A, 0xA5},
         "",
         {{"A.0", {0x5A, 0xA5, 0xFF, 0xFF}}, {"B.0", {1, 2, 3, 4, 1, 2}}}},
        {"a section of a higher page finishes the current range",
         scn(".p1", 0x2, 1, 0, 1),
         0x2,
         1,
         {{"P0", 0x0, 4, 8, 8, 0xEEEEEEEEu, 0}, {"P1", 0x0, 4, 8, 8, 0x00000000u, 1}},
         {0x77},
         "",
         {{"P0.0", {0xEE, 0xEE, 0xEE, 0xEE}}, {"P1.0", {0, 0, 0x77, 0}}}},
        // A range whose last memory word runs past 0xFFFFFFFF must end there.
        {"fill at the top of the address space ends",
         scn(".text", 0x0, 1),
         0x0,
         0,
         {{"LOW", 0x0, 4, 32, 32, 0x01020304u}, {"TOP", 0xFFFFFFFE, 2, 32, 32, 0x01020304u}},
         {0x55},
         ">> WARNING: section '.text' was padded by 3 bytes to a size of 4 to satisfy the "
         "specified memory width of 4\n",
         {{"TOP.0", {1, 2, 3, 4}}}},
    };
    int n = 0;
    for (const fill_case &c : cases) {
        // Failures are labelled with the case name.
        SCOPED_TRACE(c.what);
        SetUp();
        tag = std::to_string(n++);
        conv_settings.image = true;
        sections({c.scn});
        entry(0, c.paddr, c.page);
        for (const range_def &r : c.ranges)
            range(r);
        start();
        testing::internal::CaptureStderr();
        put(0, c.data);
        finish_conversion();
        EXPECT_EQ(unwrap(testing::internal::GetCapturedStderr()), c.expected_err);
        // Every range, including those the section never reaches, has been finished.
        EXPECT_EQ(cur_range, nullptr);
        for (const auto &[name, expected] : c.files)
            EXPECT_EQ(file_bytes(name), expected) << name;
    }
}

TEST_F(Place, TranslationLineOncePerSectionAndQuietSilencesIt) {
    sections({scn(".text", 0x0, 2), scn(".cinit", 0x100, 32, STYP_COPY)});
    entry(0, 0x0);
    entry(1, 0x40, 0, SPEC_RAM_CINIT);
    range({"A", 0x0, 0x100});
    start();
    conv_settings.quiet = 0;
    testing::internal::CaptureStdout();
    put(0, {1, 2});
    // The current section is set directly because image_put_data is called without the fixture's
    // put helper; 0x40 and 0x41 are record destinations.
    coff_cur_scn = 1;
    const unsigned char rec[] = {3, 4};
    image_put_data(rec, 1, 0x40, 0);
    image_put_data(rec + 1, 1, 0x41, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   \"prog.out\"   ==> .text\n"
                                                      "   \"prog.out\"   ==> .cinit\n");
    conv_settings.quiet = 1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The same section handed over again with quiet set prints nothing, and any warning it causes
    // is captured and discarded.
    put(0, {1, 2});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    finish_conversion();
}

TEST_F(Place, CopyCinitChunksGoToTheRecordAddress) {
    sections({scn(".cinit", 0x900, 32, STYP_COPY), scn(".bss", 0x40, 0)});
    entry(0, 0x40, 0, SPEC_RAM_CINIT);
    range({"A", 0x40, 0x10});
    start();
    coff_cur_scn = 0;
    const unsigned char rec[] = {1, 2, 3};
    testing::internal::CaptureStdout();
    // Each chunk goes to its record address, 0x40 and then 0x44, not to the section's own address
    // 0x900.
    image_put_data(rec, 2, 0x40, 0);
    image_put_data(rec + 2, 1, 0x44, 0);
    testing::internal::GetCapturedStdout();
    finish_conversion();
    EXPECT_EQ(file_bytes("A.0"), (bytes_t{1, 2, 3}));
}

TEST_F(Place, UnselectedSectionIsDroppedSilently) {
    sections({scn(".text", 0x0, 2), scn(".debug", 0x0, 2)});
    entry(0, 0x0);
    range({"A", 0x0, 0x10});
    start();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // .debug has no entry, so its bytes are dropped with no message and no current entry, and A
    // gets no data at all.
    put(1, {9, 9});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(cur_sect, nullptr);
    finish_conversion();
    EXPECT_FALSE(exists("A.0"));
}

TEST_F(Place, PaddrMovesTheSectionAndFollowsItsOwnPage) {
    sections({scn(".text", 0x1000, 2)});
    sect_spec *e = entry(0, 0x8);
    range({"A", 0x0, 0x10});
    start();
    testing::internal::CaptureStdout();
    coff_cur_scn = 0;
    put(0, {7, 8});
    testing::internal::GetCapturedStdout();
    // 0x1001 is offset 1 from the section's address 0x1000, so it maps to paddr 0x8 + 1.
    EXPECT_EQ(image_translate_addr(0x1001), 0x9u);
    finish_conversion();
    EXPECT_EQ(e->start, 0x8u);
    EXPECT_EQ(e->end_addr, 0x9u);
    EXPECT_EQ(file_bytes("A.0"), (bytes_t{7, 8}));
}

TEST_F(Place, ThreeByteMemoryFillStaysInsideThePattern) {
    // -memwidth 24 is accepted by the options; a word starting at the
    // pattern's fourth byte continues with its first bytes.
    conv_settings.image = true;
    sections({scn(".text", 0x6, 3)});
    entry(0, 0x6);
    rom_range *r = range({"R", 0, 9, 8, 8, 0x11223344u});
    // The widths are set on the range after it is built, since range_def gives widths in bits.
    r->memwidth = r->romwidth = 3;
    start();
    put(0, {0xA1, 0xA2, 0xA3});
    finish_conversion();
    // Pattern 44 33 22 11 in LS order: each 3-byte group written reversed.
    EXPECT_EQ(file_bytes("R.0"), (bytes_t{0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0xA3, 0xA2, 0xA1}));
}

TEST_F(Place, EachChunkFindsTheFirstEntryOfItsSection) {
    // Of two entries naming one section the earlier takes the data, also once
    // the earlier one is moved to another section. The program indexes the
    // entries once, when the list is final; each change below stands for a
    // run whose final list is the changed one, so it is indexed again.
    sections({scn(".a", 0x0, 2), scn(".b", 0x2, 2), scn(".c", 0x4, 2), scn(".d", 0x6, 2)});
    sect_spec *a = entry(0, 0x0);
    range({"A", 0x0, 0x10});
    start();
    testing::internal::CaptureStdout();
    // .b has no entry yet, so there is no current entry.
    put(1, {0xB0, 0xB1});
    EXPECT_EQ(cur_sect, nullptr);
    put(0, {0xA0, 0xA1});
    EXPECT_EQ(cur_sect, a);
    sect_spec *b = entry(1, 0x2);
    image_index_entries();
    put(1, {0xB0, 0xB1});
    EXPECT_EQ(cur_sect, b);
    sect_spec *c = entry(2, 0x4);
    image_index_entries();
    put(2, {0xC0, 0xC1});
    EXPECT_EQ(cur_sect, c);
    // c now also names .b, but b was made earlier and keeps the data.
    c->scn = &coff_scns[1];
    image_index_entries();
    put(1, {0xB0, 0xB1});
    EXPECT_EQ(cur_sect, b);
    // Once b names .d, c is the first entry naming .b.
    b->scn = &coff_scns[3];
    image_index_entries();
    put(1, {0xB0, 0xB1});
    EXPECT_EQ(cur_sect, c);
    put(3, {0xD0, 0xD1});
    EXPECT_EQ(cur_sect, b);
    // No entry names .c any longer, so its data finds none.
    put(2, {0xC0, 0xC1});
    EXPECT_EQ(cur_sect, nullptr);
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStderr();
    // Output from finishing is captured and discarded, since this test checks only which entry
    // takes each chunk.
    finish_conversion();
    testing::internal::GetCapturedStderr();
}
