// Section loading and the .cinit autoinitialization walk, on files written by
// the COFF generator and converted into one Binary file.
#include "coff/coff.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "image/image.h"
#include "memcfg/memcfg.h"
#include "output/output.h"
#include "support/coffgen.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using bytes_t = std::vector<unsigned char>;

// Records of the example table: 6 bytes for 0x10, 4 bytes for 0x16, so that
// both land side by side in the output.
const bytes_t rec1 = {1, 2, 3, 4, 5, 6};
// Record 1 covers 0x10..0x15, so record 2 at 0x16 continues it without a gap.
const bytes_t rec2 = {7, 8, 9, 10};

// The table without a terminator is 28 bytes, and resize pads it with zeros. Byte 32 is the
// address word of an 8-byte header starting at 28, so nonzero_tail gives that header a zero length
// and a nonzero address.
bytes_t example_table(bool big, std::size_t size, bool nonzero_tail = false) {
    bytes_t t = cinit_table({{0x10, rec1}, {0x16, rec2}}, big, false); // 28 bytes
    t.resize(size, 0);
    if (nonzero_tail) t[32] = 1;
    return t;
}

struct Load : ::testing::Test {
    scratch_dir dir;
    int ok = 0;
    std::string trace;

    void SetUp() override {
        set_defaults();
        coff_load_reset();
        conv_settings.format = FMT_BINARY;
        // A memory width of 1 makes each loaded byte one byte of out.bin, so the expected output
        // lists the section bytes directly.
        conv_settings.memwidth = 1;
        conv_settings.quiet = 1;
    }

    // Converts the file into the range 0x0..0xFF, output file out.bin.
    void convert(const coff_builder &b) {
        b.write(dir.file("prog.out"));
        coff_name = dir.file("prog.out");
        coff_file = std::fopen(coff_name.c_str(), "rb");
        ASSERT_NE(coff_file, nullptr);
        range_new("R");
        range_set_origin(0);
        range_set_length(0x100);
        range_add_file(dir.file("out.bin").c_str());
        // The range has to be finished and the configuration completed before the headers are
        // read.
        range_finish();
        config_finish();
        ASSERT_TRUE(coff_read_headers());
        ASSERT_TRUE(coff_read_symbols());
        testing::internal::CaptureStdout();
        ok = coff_load_sections();
        trace = testing::internal::GetCapturedStdout();
        finish_conversion();
        std::fclose(coff_file);
        coff_file = nullptr;
    }

    bytes_t output() {
        std::string s = read_file(dir.file("out.bin"));
        return bytes_t(s.begin(), s.end());
    }
};

} // namespace

TEST_F(Load, CinitTableSizesAroundItsEnd) {
    struct row {
        std::size_t size;
        bool nonzero_tail;
        bool big;
        bool ok;
    };
    // The test expects 2 or 4 zero bytes past the records to end the walk cleanly and 6 to be a
    // read error. At 36, an all-zero 8-byte header ends the walk, while one with a nonzero byte at
    // 32 is an error.
    const row rows[] = {
        {28, false, false, true},  {30, false, false, true}, {32, false, false, true},
        {34, false, false, false}, {36, false, false, true}, {36, true, false, false},
        {28, false, true, true},   {34, false, true, false}, {36, true, true, false},
    };
    for (const row &r : rows) {
        SetUp();
        coff_builder b;
        if (r.big) b.flags = COFF_F_BIG_ENDIAN;
        bytes_t table = example_table(r.big, r.size, r.nonzero_tail);
        if (r.size == 36 && !r.nonzero_tail) // the terminated table of the example
            table = cinit_table({{0x10, rec1}, {0x16, rec2}}, r.big, true);
        ASSERT_EQ(table.size(), r.size);
        // The table lies at 0x900, outside the 0x0..0xFF range, so only the records it points at
        // reach the output.
        b.add_section(".cinit", 0x900, table, STYP_COPY);
        // A no-data section covering 0x10..0x4F, where both records land.
        b.add_section(".bss", 0x10, {}).no_data = true;
        b.sections.back().size = 0x40;
        convert(b);
        std::string what = std::to_string(r.size) + (r.big ? " big" : " little");
        EXPECT_EQ(ok, r.ok ? 1 : 0) << what;
        EXPECT_EQ(load_error, r.ok ? 0 : int(LOAD_ERR_READ)) << what;
        // Records before the cut-off header are placed either way.
        EXPECT_EQ(output(), (bytes_t{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << what;
    }
}

TEST_F(Load, RecordLongerThanTheTablePlacesWhatIsThere) {
    coff_builder b;
    bytes_t table = cinit_table({{0x20, {1, 2, 3, 4, 5, 6, 7, 8}}}, false, false);
    // The 8-byte header plus 4 data bytes: the record claims 8 but stops after 4.
    table.resize(12); // the record claims 8 bytes, 4 are present
    b.add_section(".cinit", 0x900, table, STYP_COPY);
    convert(b);
    EXPECT_EQ(ok, 1);
    // The loader places the 4 bytes that are present and still reports success.
    EXPECT_EQ(output(), (bytes_t{1, 2, 3, 4}));
}

TEST_F(Load, VerboseTraceOfSectionsAndRecords) {
    conv_settings.verbose = 1;
    coff_builder b;
    b.add_section(".text", 0x0, {0xAA, 0xBB});
    b.add_section(".cinit", 0x900, cinit_table({{0x10, rec1}, {0x16, rec2}}, false), STYP_COPY);
    convert(b);
    EXPECT_EQ(ok, 1);
    // The plain .text section shows as a single dot. .cinit shows as a heading and then one line
    // per record, with the size taken from its length word, 0x0006 for rec1.
    EXPECT_EQ(trace, "."
                     "   Autoinitialization from <.cinit>"
                     "\n\tLoading <.cinit>,\taddr=0x10, size=0x0006"
                     "\n\tLoading <.cinit>,\taddr=0x16, size=0x0004"
                     ".\n");
}

TEST_F(Load, WalkStateCarriesIntoTheNextCinitSection) {
    conv_settings.verbose = 1;
    coff_builder b;
    bytes_t first = cinit_table({{0x10, {1, 2, 3, 4, 5, 6, 7, 8}}}, false, false);
    first.resize(12); // 4 of the record's 8 bytes
    b.add_section(".cinit", 0x900, first, STYP_COPY);
    // The first 4 bytes continue the cut-off record: 0x10 + 4 already placed gives address 0x14
    // with 4 bytes left. The zeros then end this walk.
    b.add_section(".cinit", 0x980, {5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}, STYP_COPY);
    convert(b);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(trace, "   Autoinitialization from <.cinit>"
                     "\n\tLoading <.cinit>,\taddr=0x10, size=0x0008"
                     ".\n"
                     "   Autoinitialization from <.cinit>"
                     "\n\tLoading <.cinit>,\taddr=0x14, size=0x0004"
                     ".\n");
    // Only the first .cinit is selected; the second one's data is dropped.
    EXPECT_EQ(output(), (bytes_t{1, 2, 3, 4}));
}

TEST_F(Load, CopyCinitWithoutFileDataIsAnEmptyTable) {
    coff_builder b;
    b.add_section(".text", 0x0, {0xAA});
    coff_section_def &c = b.add_section(".cinit", 0x900, {}, STYP_COPY);
    c.no_data = true;
    c.size = 0x7FFFFFF0; // never allocated: the walk only needs its first word
    convert(b);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(output(), (bytes_t{0xAA}));
}

TEST_F(Load, CinitWithoutCopyFlagIsLoadedAsItStands) {
    coff_builder b;
    bytes_t table = cinit_table({{0x10, {1, 2}}}, false);
    b.add_section(".cinit", 0x0, table);
    convert(b);
    EXPECT_EQ(ok, 1);
    // Without STYP_COPY the table is ordinary data at address 0, so the output is the table's
    // bytes themselves, terminator included.
    EXPECT_EQ(output(), table);
}

TEST_F(Load, SectionsThatAreNeverRead) {
    coff_builder b;
    b.add_section(".text", 0x0, {1, 2});
    // Claimed data beyond the end of the file: reading any of them would fail.
    b.add_section(".dsect", 0x10, {9}, STYP_DSECT).scnptr = 0x100000;
    b.add_section(".noload", 0x10, {9}, STYP_NOLOAD).scnptr = 0x100000;
    convert(b);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(output(), (bytes_t{1, 2}));
}

TEST_F(Load, SizeBeyondTheFileIsAReadErrorBeforeAllocating) {
    coff_builder b;
    // The claimed size is far larger than the file; the test expects a read error and no output
    // file.
    b.add_section(".text", 0x0, {1, 2}).size = 0xFFFFFFF0;
    b.add_section(".data", 0x10, {3});
    convert(b);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(load_error, int(LOAD_ERR_READ));
    EXPECT_FALSE(file_exists(dir.file("out.bin"))); // the loop stops at the failure
}

TEST_F(Load, DataOffsetPastTheEndIsAReadError) {
    coff_builder b;
    // The data offset lies past the end of the file, which the test expects to be a read error.
    b.add_section(".text", 0x0, {1, 2}).scnptr = 0x10000;
    convert(b);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(load_error, int(LOAD_ERR_READ));
}
