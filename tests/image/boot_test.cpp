// The boot table: entry point, records, padding and terminators as they land
// in the image.
#include "fixture.h"
#include "support/bytes.h"
#include "support/conversion.h"

// Checks how the image builder lays out boot tables in a ROM range. Each test builds sections,
// gives entries flagged SPEC_BOOT the table address, defines a range, and calls start() and then
// boot_prepare() before handing over data and calling finish_conversion(). The main table holds
// the entry point, then, for each record, a size word, a destination word and the data padded with
// zeros to a multiple of four bytes, and it ends with a zero word. Results are read from the lane
// files and from boot_addr, boot_count and boot_state, which is BOOT_OPEN while records arrive and
// BOOT_IDLE once the table is closed.
struct Boot : image_test {
    bytes_t text = boot_text();
    bytes_t data = boot_data();

    // .text (0x20 bytes at 0x100) and .data (6 bytes at 0x200), both
    // boot-loaded into a table at 0x8000, entry point 0x100.
    void two_sections(bool bootstrap) {
        conv_settings.bootorg = 0x8000;
        conv_settings.entry_point = 0x100;
        std::vector<coff_scn> scns = {scn(".text", 0x100, 0x20), scn(".data", 0x200, 6)};
        if (bootstrap) {
            // The bootstrap section goes first, so the indices of .text and .data shift by one,
            // which is why the put calls below choose 1 and 2.
            scns.insert(scns.begin(), scn(".boot", 0x50, 4));
            conv_settings.has_bootstrap_section = true;
            conv_settings.bootstrap_section = ".boot";
        }
        sections(scns);
        // Every section, including .boot, gets an entry at the table address 0x8000 rather than at
        // its own address.
        for (int i = 0; i < coff_nscns; ++i)
            entry(i, 0x8000, 0, SPEC_BOOT);
        range({"T", 0x8000, 0x100});
        start();
        boot_prepare();
        testing::internal::CaptureStdout();
        if (bootstrap) put(0, {0xB0, 0xB1, 0xB2, 0xB3});
        put(bootstrap ? 1 : 0, text);
        put(bootstrap ? 2 : 1, data);
        // The table stays open until finish_conversion closes it.
        EXPECT_EQ(boot_state, BOOT_OPEN);
        finish_conversion();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(boot_state, BOOT_IDLE);
    }

    // Hands over the data of sections 0, 1, ... in turn and finishes the
    // conversion; returns the warnings, one line each (the translation lines
    // are not looked at).
    std::string warnings_placing(const std::vector<bytes_t> &section_data) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        for (std::size_t i = 0; i < section_data.size(); ++i)
            put(int(i), section_data[i]);
        finish_conversion();
        testing::internal::GetCapturedStdout();
        return unwrap(testing::internal::GetCapturedStderr());
    }
};

TEST_F(Boot, TableLittleEndian) {
    two_sections(false);
    EXPECT_EQ(file_bytes("T.0"), text_and_data_table(le32));
    // 4 for the entry point, 8 for the .text header, 0x20 of text, 8 for the .data header, 6 data
    // bytes padded to 8, and a 4-byte terminator give 0x8000 + 0x3C.
    EXPECT_EQ(boot_addr, 0x8000u + 4 + 8 + 0x20 + 8 + 8 + 4);
    // Only the two section records count, not the entry point or the terminator.
    EXPECT_EQ(boot_count, 2);
}

TEST_F(Boot, TableBigEndian) {
    // With a big-endian target and ORDER_MS, every table word comes out as be32 instead of le32.
    coff_big_endian = true;
    conv_settings.order = ORDER_MS;
    two_sections(false);
    EXPECT_EQ(file_bytes("T.0"), text_and_data_table(be32));
}

TEST_F(Boot, BootstrapRecordFormsATableOfItsOwn) {
    two_sections(true);
    // The bootstrap table has no entry-point word: size 4, destination 0x50, the four bytes, and a
    // zero terminator, followed by the ordinary table.
    EXPECT_EQ(
        file_bytes("T.0"),
        cat({le32(4), le32(0x50), {0xB0, 0xB1, 0xB2, 0xB3}, le32(0), text_and_data_table(le32)}));
}

TEST_F(Boot, NonBootSectionClosesTheTableAndTranslationLineSaysBootLoad) {
    conv_settings.bootorg = 0x10;
    conv_settings.entry_point = 0xABCD;
    sections({scn(".five", 0x400, 5), scn(".rom", 0x30, 2)});
    entry(0, 0x10, 0, SPEC_BOOT);
    entry(1, 0x30);
    // A 32-bit memory on 8-bit ROM gives four lane files, T.0 to T.3; only lane 0 is checked.
    range({"T", 0x0, 0x40, 32, 8});
    start();
    boot_prepare();
    conv_settings.quiet = 0;
    testing::internal::CaptureStdout();
    put(0, {1, 2, 3, 4, 5});
    put(1, {0xC0, 0xC1});
    testing::internal::CaptureStderr();
    finish_conversion();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   \"prog.out\"   ==> .five \t(BOOT LOAD)\n"
                                                      "   \"prog.out\"   ==> .rom\n");
    // Table at 0x10: entry, size 5, dest 0x400, 5 bytes + 3 zeros, terminator;
    // .rom follows at 0x30. Lane k holds byte k of every 32-bit word.
    bytes_t image = cat({le32(0xABCD), le32(5), le32(0x400), {1, 2, 3, 4, 5, 0, 0, 0}, le32(0)});
    bytes_t lane0;
    for (std::size_t i = 0; i < image.size(); i += 4)
        lane0.push_back(image[i]);
    // The 24-byte table gives six words and so six lane-0 bytes, and the .rom word adds 0xC0, for
    // seven bytes in all.
    lane0.push_back(0xC0);
    EXPECT_EQ(file_bytes("T.0"), lane0);
    EXPECT_EQ(boot_state, BOOT_IDLE);
}

TEST_F(Boot, RamModelCinitGivesOneRecordPerInitializationRecord) {
    conv_settings.bootorg = 0x0;
    conv_settings.entry_point = 0x1;
    sections({scn(".cinit", 0x900, 0x20, STYP_COPY)});
    // With SPEC_RAM_CINIT, each image_put_data call with its own destination becomes a record of
    // its own.
    entry(0, 0x0, 0, SPEC_BOOT | SPEC_RAM_CINIT);
    range({"T", 0x0, 0x40});
    start();
    boot_prepare();
    coff_cur_scn = 0;
    const unsigned char rec[] = {7, 7, 7, 9, 9, 9, 9};
    conv_settings.quiet = 0;
    testing::internal::CaptureStdout();
    // The 3-byte record is padded with one zero in the table, while the 4-byte record needs no
    // padding.
    image_put_data(rec, 3, 0x300, 0);
    image_put_data(rec + 3, 4, 0x310, 0);
    finish_conversion();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "   \"prog.out\"   ==> .cinit \t(BOOT LOAD)\n");
    EXPECT_EQ(file_bytes("T.0"), cat({le32(1),
                                      le32(3),
                                      le32(0x300),
                                      {7, 7, 7, 0},
                                      le32(4),
                                      le32(0x310),
                                      {9, 9, 9, 9},
                                      le32(0)}));
}

TEST_F(Boot, TableOutsideTheRangesIsReportedOnce) {
    conv_settings.bootorg = 0x9000;
    sections({scn(".text", 0x100, 4), scn(".data", 0x200, 4)});
    entry(0, 0x9000, 0, SPEC_BOOT);
    entry(1, 0x9000, 0, SPEC_BOOT);
    range({"T", 0x0, 0x100});
    start();
    boot_prepare();
    // There is one line per boot entry, both at the table address. Each entry is then marked
    // incomplete, and no file is written.
    EXPECT_EQ(warnings_placing({{1, 2, 3, 4}, {1, 2, 3, 4}}),
              ">> WARNING: boot table falls in unconfigured memory at 09000h\n"
              ">> WARNING: boot table falls in unconfigured memory at 09000h\n");
    EXPECT_TRUE(sect_specs[0]->flags & SPEC_INCOMPLETE);
    EXPECT_TRUE(sect_specs[1]->flags & SPEC_INCOMPLETE);
    EXPECT_FALSE(exists("T.0"));
}

TEST_F(Boot, TableOverAPlacedSectionNamesIt) {
    conv_settings.bootorg = 0x0;
    sections({scn(".rom", 0x0, 8), scn(".text", 0x100, 4)});
    entry(0, 0x0);
    entry(1, 0x0, 0, SPEC_BOOT);
    range({"T", 0x0, 0x100});
    start();
    boot_prepare();
    // .rom already fills 0x0 to 0x7, so the table placed at 0x0 collides with it, and the warning
    // names .rom.
    EXPECT_EQ(warnings_placing({counting(8, 1), {1, 2, 3, 4}}),
              ">> WARNING: boot table at 00h overlaps section '.rom' (table incomplete)\n");
}

TEST(BootField, WiderThanFourBytesAborts) {
    // Eight bytes exceed the four-byte field limit. The process exits with code 1, and the
    // anchored pattern must match the whole error output.
    EXPECT_EXIT(boot_write_field(1, 8), testing::ExitedWithCode(1),
                "^>> ERROR: field truncated - ABORT\n$");
}
