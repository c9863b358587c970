// The engine: byte order, lanes, file mapping, output addresses, jumps and
// the failures that end the run.
#include "output_fixture.h"

#include <sstream>

using LaneTest = OutputTest;

namespace {

// Eight counting bytes form two 32-bit memory words, so each of four lanes gets two bytes.
const bytes_t two_words = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};

// Appends the Intel end-of-file record with which every file in these tests ends.
std::string intel(const std::string &records) {
    return records + ":00000001FF\n";
}

} // namespace

TEST_F(LaneTest, FourByteLanesFollowOrderAndInputByteOrder) {
    // Each file receives one 8-bit slice of every memory word; the cases show
    // which input byte lands in the first file.
    struct {
        bool big_endian;
        int order;
        int datawidth;
        const char *files[4];
    } cases[] = {
        // Data width 1: LS puts the lowest address in the least significant lane.
        {false,
         ORDER_LS,
         1,
         {":020100000004F9\n", ":020100000105F7\n", ":020100000206F5\n", ":020100000307F3\n"}},
        {false,
         ORDER_MS,
         1,
         {":020100000307F3\n", ":020100000206F5\n", ":020100000105F7\n", ":020100000004F9\n"}},
        {true,
         ORDER_LS,
         1,
         {":020100000004F9\n", ":020100000105F7\n", ":020100000206F5\n", ":020100000307F3\n"}},
        // 32-bit data: file 0 always holds bits 0..7 of the value.
        {false,
         ORDER_LS,
         4,
         {":020100000004F9\n", ":020100000105F7\n", ":020100000206F5\n", ":020100000307F3\n"}},
        {false,
         ORDER_MS,
         4,
         {":020100000004F9\n", ":020100000105F7\n", ":020100000206F5\n", ":020100000307F3\n"}},
        {true,
         ORDER_LS,
         4,
         {":020100000307F3\n", ":020100000206F5\n", ":020100000105F7\n", ":020100000004F9\n"}},
        {true,
         ORDER_MS,
         4,
         {":020100000307F3\n", ":020100000206F5\n", ":020100000105F7\n", ":020100000004F9\n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.big_endian ? "big" : "little") + "-endian input, order " +
                     (c.order == ORDER_LS ? "LS" : "MS") + ", data width " +
                     std::to_string(c.datawidth));
        coff_big_endian = c.big_endian;
        conv_settings.datawidth = c.datawidth;
        // 1-byte ROM over 4-byte memory: four files, one per byte lane.
        use(FMT_INTEL, 1, 4, c.order);
        put(0x100, two_words);
        auto files = finish();
        ASSERT_EQ(files.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(files[static_cast<std::size_t>(i)], intel(c.files[i])) << "file " << i;
            // Characters 9 and 10 of the record are its first data byte; the second is four
            // higher, since two_words counts up and each lane takes every fourth byte.
            unsigned char b0 = static_cast<unsigned char>(
                std::stoul(std::string(c.files[i]).substr(9, 2), nullptr, 16));
            expect_reads_back(path(i), FMT_INTEL,
                              image_at(0x100, {b0, static_cast<unsigned char>(b0 + 4)}));
        }
    }
}

TEST_F(LaneTest, SixteenBitLanesOf32BitDataInBothByteOrders) {
    // Values 0x11223344 and 0x55667788: file 0 gets the low halves, file 1 the
    // high halves, each half most significant byte first.
    const bytes_t big = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    const bytes_t little = {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55};
    for (bool big_endian : {false, true}) {
        for (int order : {ORDER_LS, ORDER_MS}) {
            SCOPED_TRACE(std::string(big_endian ? "big" : "little") + " order " +
                         std::to_string(order));
            coff_big_endian = big_endian;
            conv_settings.datawidth = 4;
            // 2-byte ROM over 4-byte memory: two lanes of 16 bits.
            use(FMT_INTEL, 2, 4, order);
            put(0x100, big_endian ? big : little);
            auto files = finish();
            ASSERT_EQ(files.size(), 2u);
            // Both input byte orders and both lane orders give these same files when data width is
            // 4.
            EXPECT_EQ(files[0], intel(":040100003344778885\n"));
            EXPECT_EQ(files[1], intel(":04010000112255660D\n"));
            expect_reads_back(path(0), FMT_INTEL, image_at(0x100, {0x33, 0x44, 0x77, 0x88}));
            expect_reads_back(path(1), FMT_INTEL, image_at(0x100, {0x11, 0x22, 0x55, 0x66}));
        }
    }
}

TEST_F(LaneTest, RomWiderThanMemoryWithAnOddCount) {
    for (int order : {ORDER_LS, ORDER_MS}) {
        // 2-byte ROM over 1-byte memory gives one file; five bytes make two full words and a short
        // last word, and the order leaves the bytes as they are.
        use(FMT_INTEL, 2, 1, order);
        put(0x200, {1, 2, 3, 4, 5});
        auto files = finish();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0], intel(":050200000102030405EA\n"));
        expect_reads_back(path(0), FMT_INTEL, image_at(0x200, {1, 2, 3, 4, 5}));

        use(FMT_DEBUG, 2, 1, order);
        put(0x200, {1, 2, 3, 4, 5});
        files = finish();
        EXPECT_EQ(files[0], "*** FILE HEADER ***\n"
                            "ADDR:00000200: DATA:0102 0304 05 :END:\n"
                            "*** FILE FOOTER ***\n");
    }
}

TEST_F(LaneTest, RomWordOfSeveralMemoryWordsIsOrderedPerMemoryWord) {
    // ROM 32 bits over 16-bit memory, LS order: each memory word's bytes are
    // brought most significant first; the ROM word holds two memory words.
    coff_big_endian = false;
    conv_settings.datawidth = 2;
    use(FMT_DEBUG, 4, 2, ORDER_LS);
    // Little-endian 16-bit values 0x1234, 0x5678, 0x9ABC; the last ROM word holds only one memory
    // word.
    put(0x10, {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A});
    auto files = finish();
    EXPECT_EQ(files[0], "*** FILE HEADER ***\n"
                        "ADDR:00000010: DATA:12345678 9ABC :END:\n"
                        "*** FILE FOOTER ***\n");
}

TEST_F(LaneTest, ByteModeAddressesByMemoryWordIndex) {
    conv_settings.byte_mode = true;
    // In byte mode addresses are memory-word indexes: 0x100 / 4 = 0x40 and 0x200 / 4 = 0x80, each
    // run in its own record.
    use(FMT_INTEL, 1, 4, ORDER_LS);
    put(0x100, two_words);
    put(0x200, {0x08, 0x09, 0x0A, 0x0B});
    auto files = finish();
    const char *expected[4] = {
        ":020040000004BA\n:010080000877\n", ":020040000105B8\n:010080000976\n",
        ":020040000206B6\n:010080000A75\n", ":020040000307B4\n:010080000B74\n"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(files[static_cast<std::size_t>(i)], intel(expected[i])) << i;
        image_t img =
            image_at(0x40, {static_cast<unsigned char>(i), static_cast<unsigned char>(i + 4)});
        add_at(img, 0x80, {static_cast<unsigned char>(i + 8)});
        expect_reads_back(path(i), FMT_INTEL, img);
    }
}

TEST_F(LaneTest, ByteModeStepsByRomWidth) {
    conv_settings.byte_mode = true;
    conv_settings.datawidth = 4;
    coff_big_endian = true;
    // Big-endian 32-bit data split into two 16-bit lanes, low half in file 0; 0x100 in byte mode
    // is word index 0x40.
    use(FMT_INTEL, 2, 4, ORDER_MS);
    put(0x100, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
    auto files = finish();
    EXPECT_EQ(files[0], intel(":040040003344778846\n"));
    EXPECT_EQ(files[1], intel(":0400400011225566CE\n"));
    expect_reads_back(path(0), FMT_INTEL, image_at(0x40, {0x33, 0x44, 0x77, 0x88}));
    expect_reads_back(path(1), FMT_INTEL, image_at(0x40, {0x11, 0x22, 0x55, 0x66}));
}

TEST_F(LaneTest, ZeroAddressesEveryFileFromZeroAndIgnoresJumps) {
    // With zero set, each file's addresses start at zero and run on without gaps, so the jump from
    // 0x1002 to 0x2000 closes up into one record.
    conv_settings.zero = true;
    use(FMT_INTEL, 1, 1);
    range.origin = 0x1000;
    put(0x1000, {1, 2});
    put(0x2000, {3, 4});
    auto files = finish();
    EXPECT_EQ(files[0], intel(":0400000001020304F2\n"));
    expect_reads_back(path(0), FMT_INTEL, image_at(0, {1, 2, 3, 4}));

    use(FMT_ASCII_HEX, 1, 1);
    put(0x1000, {1, 2});
    files = finish();
    EXPECT_EQ(files[0], "\x02\n01 02 \n\x03"); // no record start, so no address line
    expect_reads_back(path(0), FMT_ASCII_HEX, image_at(0, {1, 2}));
}

TEST_F(LaneTest, AJumpStartsNewRecordsInEveryLane) {
    // 1-byte ROM over 2-byte memory in MS order: file 0 takes the second byte of each pair, file 1
    // the first.
    use(FMT_TEKTRONIX, 1, 2, ORDER_MS);
    put(0x10, {1, 2, 3, 4});
    // The first run ends at 0x14, so 0x40 is a jump and both files close their record and start a
    // new one at 0x40.
    put(0x40, {5, 6});
    auto files = finish();
    EXPECT_EQ(files[0], "%126188000000100204\n%1061980000004006\n%0E81E800000000\n");
    EXPECT_EQ(files[1], "%126168000000100103\n%1061880000004005\n%0E81E800000000\n");
    image_t f0 = image_at(0x10, {2, 4});
    add_at(f0, 0x40, {6});
    image_t f1 = image_at(0x10, {1, 3});
    add_at(f1, 0x40, {5});
    expect_reads_back(path(0), FMT_TEKTRONIX, f0);
    expect_reads_back(path(1), FMT_TEKTRONIX, f1);
}

TEST_F(LaneTest, ContiguousRunsContinueTheRecord) {
    use(FMT_INTEL, 1, 1);
    // 0x102 follows 0x100..0x101, so the four bytes join one record.
    put(0x100, {1, 2});
    put(0x102, {3, 4});
    auto files = finish();
    EXPECT_EQ(files[0], intel(":0401000001020304F1\n"));
    expect_reads_back(path(0), FMT_INTEL, image_at(0x100, {1, 2, 3, 4}));
}

TEST_F(LaneTest, ContextsStartAfreshForEachRange) {
    use(FMT_INTEL, 1, 1);
    put(0x12340, {9});
    auto first = finish();
    // finish closes the range's files, leaving files_open false before a second range is used
    // directly.
    EXPECT_FALSE(range.files_open);
    rom_range second;
    second.romwidth = second.memwidth = 1;
    second.nfiles = 1;
    second.files = {dir.file("g0")};
    cur_range = &second;
    // The second range starts without the first range's upper address, so its file gets its own
    // extended record 0x0002.
    put(0x20000, {8});
    // Closing writes the end record into g0 before cur_range is set back to the fixture's range.
    out_close_files();
    cur_range = &range;
    EXPECT_EQ(first[0], intel(":020000040001F9\n:012340000993\n"));
    EXPECT_EQ(read_text_file(dir.file("g0")), intel(":020000040002F8\n:0100000008F7\n"));
    expect_reads_back(path(0), FMT_INTEL, image_at(0x12340, {9}));
    expect_reads_back(dir.file("g0"), FMT_INTEL, image_at(0x20000, {8}));
}

TEST_F(LaneTest, FlushAndCloseWithoutOpenFilesDoNothing) {
    // With no current range, flush and close must return without touching any file.
    cur_range = nullptr;
    out_flush_records();
    out_close_files();
    cur_range = &range;
    // A range is set up but no data are written, so no file may be created.
    use(FMT_INTEL, 1, 1);
    out_flush_records();
    out_close_files();
    EXPECT_TRUE(list_files(dir.path).empty());
}

// ---- Byte ordering ---------------------------------------------------------

TEST(OrderBytes, GroupsAreReversedWithinTheRunOnly) {
    struct {
        bool big_endian;
        int order;
        int datawidth;
        int romwidth, memwidth;
        bytes_t in, out;
    } cases[] = {
        // Data-width reversal; a short final group is reversed within itself.
        {true, ORDER_LS, 4, 1, 1, {1, 2, 3, 4, 5, 6}, {4, 3, 2, 1, 6, 5}},
        {false, ORDER_MS, 2, 1, 1, {1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}},
        {true, ORDER_MS, 4, 1, 1, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {false, ORDER_LS, 4, 1, 1, {1, 2, 3, 4}, {1, 2, 3, 4}},
        // Then ROM words most significant first, for LS order.
        {false, ORDER_LS, 1, 2, 4, {1, 2, 3, 4}, {2, 1, 4, 3}},
        {false, ORDER_LS, 4, 2, 4, {1, 2, 3, 4}, {2, 1, 4, 3}},
        {true, ORDER_LS, 4, 2, 4, {1, 2, 3, 4}, {3, 4, 1, 2}},
        {false, ORDER_LS, 1, 4, 2, {1, 2, 3, 4}, {2, 1, 4, 3}}, // the smaller width counts
        {false, ORDER_MS, 1, 2, 4, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    rom_range r;
    // Defaults are reset, no section is current, and a local range supplies ROM and memory widths
    // for each case.
    set_defaults();
    conv_settings = conv_settings_t{};
    cur_sect = nullptr;
    cur_range = &r;
    for (const auto &c : cases) {
        coff_big_endian = c.big_endian;
        conv_settings.order = c.order;
        conv_settings.datawidth = c.datawidth;
        r.romwidth = c.romwidth;
        r.memwidth = c.memwidth;
        bytes_t buf = c.in;
        buf.push_back(0xEE); // past the run: must stay as it is
        // Orders the run in place; the case with data width 2 and five bytes shows a trailing
        // single byte left as it is.
        out_order_bytes(buf.data(), static_cast<uint32_t>(c.in.size()));
        bytes_t expected = c.out;
        expected.push_back(0xEE);
        EXPECT_EQ(buf, expected);
    }
    cur_range = nullptr;
}

TEST(OrderBytes, TheCurrentSectionsDataWidthWins) {
    rom_range r;
    r.romwidth = r.memwidth = 1;
    sect_spec s;
    // Section data width 2 overrides the global 4, so big-endian pairs are swapped rather than all
    // four bytes.
    s.datawidth = 2;
    set_defaults();
    conv_settings = conv_settings_t{};
    conv_settings.order = ORDER_LS;
    conv_settings.datawidth = 4;
    coff_big_endian = true;
    cur_range = &r;
    cur_sect = &s;
    bytes_t buf = {1, 2, 3, 4};
    out_order_bytes(buf.data(), 4);
    EXPECT_EQ(buf, (bytes_t{2, 1, 4, 3}));
    cur_sect = nullptr;
    cur_range = nullptr;
}

// ---- Failures --------------------------------------------------------------

using LaneDeathTest = OutputTest;

TEST_F(LaneDeathTest, UnopenableOutputFileIsFatal) {
    use(FMT_INTEL, 1, 1);
    // The file path lies in a directory that does not exist, so opening fails at the first put.
    range.files = {dir.file("missing/f0")};
    // The process exits with code 1 after printing the system's error text.
    EXPECT_EXIT(put(0x100, {1}), testing::ExitedWithCode(1),
                "^>> FATAL ERROR: cannot open output file '.*/missing/f0':\n"
                " +No such file or directory \\(aborting\\)\n$");
}

TEST_F(LaneDeathTest, MisalignedRomWordEndsTheRun) {
    // 5 bytes are not a whole number of 4-byte ROM words.
    use(FMT_INTEL, 4, 2);
    EXPECT_EXIT(put(0x100, {1, 2, 3, 4, 5}), testing::ExitedWithCode(1),
                "^INTERNAL ERROR: misaligned internal data write \\(ABORT\\)\n$");
}

TEST_F(LaneDeathTest, PartialMemoryWordEndsTheRun) {
    // 6 bytes are not a whole number of 4-byte memory words.
    use(FMT_INTEL, 1, 4);
    EXPECT_EXIT(put(0x100, {1, 2, 3, 4, 5, 6}), testing::ExitedWithCode(1),
                "^>> INTERNAL ERROR: nbytes not a multiple of mem width/rom width\n$");
}

TEST_F(LaneDeathTest, FileCountOtherThanLaneCountIsRefused) {
    use(FMT_INTEL, 1, 2);
    // The range keeps one file for two lanes; the message names the range and both counts.
    range.nfiles = 1; // two lanes need two files
    range.files.resize(1);
    EXPECT_EXIT(put(0x100, {1, 2}), testing::ExitedWithCode(1),
                "^>> INTERNAL ERROR: range 'TEST' has 1 output files for 2 lanes\n$");
}
