// File header, optional header, string table and section headers.
#include "reader_fixture.h"

#include <algorithm>
#include <cstring>

namespace {

// Compares the records byte by byte, so every field must match, including the pointer and count
// fields that record fills with fixed values.
bool operator==(const coff_scn &a, const coff_scn &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Builds the record the reader is expected to produce. Names of 8 characters fill s_name with no
// terminating NUL. The relocation and line-number fields repeat the values three_sections gives
// every section.
coff_scn record(const char *name, uint32_t paddr, uint32_t vaddr, uint32_t size, uint32_t scnptr,
                uint32_t flags, uint16_t page) {
    coff_scn s{};
    std::memcpy(s.s_name, name, std::min<std::size_t>(8, std::strlen(name)));
    s.s_paddr = paddr;
    s.s_vaddr = vaddr;
    s.s_size = size;
    s.s_scnptr = scnptr;
    s.s_relptr = 0x11223344;
    s.s_lnnoptr = 0x55667788;
    s.s_nreloc = 0x1234;
    s.s_nlnno = 0xFEDC;
    s.s_flags = flags;
    s.s_page = page;
    return s;
}

// Three sections of every kind the later steps tell apart; only the raw data
// position depends on the layout.
coff_builder three_sections(uint16_t magic, bool swapped) {
    coff_builder b;
    b.magic = magic;
    b.swapped = swapped;
    b.add_section(".text", 0x00012345, {0x10, 0x20, 0x30, 0x40}).paddr = 0x89ABCDEF;
    // An 8-character name uses all of s_name with no NUL. no_data makes the expected scnptr 0,
    // while the size of 0x80 set below still shows up in the record.
    b.add_section("12345678", 0x2000, {}, 0x0002).no_data = true;
    // The page 0xFE must survive every layout, including the one-byte page field of 0x00C0.
    b.add_section(".cinit", 0x3000, {0, 0, 0, 0}, STYP_COPY).page = 0xFE;
    b.sections[1].size = 0x80;
    for (auto &s : b.sections) {
        s.relptr = 0x11223344;
        s.lnnoptr = 0x55667788;
        s.nreloc = 0x1234;
        s.nlnno = 0xFEDC;
    }
    return b;
}

struct layout_case {
    uint16_t magic;
    int version;
    uint32_t data_pos; // where the first section's raw data lies
};

// Magic 0x0099 is read as the 0x00C0 layout. The first two layouts have a 20-byte header, and
// 0x00C1 a 22-byte one, both with 40-byte section headers; 0x00C2 has 22 + 48. For example, 0x00C2
// puts .text data at 22 + 3 * 48 = 166 and .cinit data at 170.
const layout_case layouts[] = {
    {0x00C0, 0x00C0, 20 + 3 * 40},
    {0x0099, 0x00C0, 20 + 3 * 40},
    {0x00C1, 0x00C1, 22 + 3 * 40},
    {0x00C2, 0x00C2, 22 + 3 * 48},
};

} // namespace

TEST_F(coff_reader, EveryLayoutInBothByteOrdersGivesTheSameRecords) {
    for (const auto &c : layouts) {
        for (bool swapped : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.magic << (swapped ? " swapped" : ""));
            // SetUp and input_reset bracket each round so that nothing of the previous file's
            // state carries into the next layout.
            SetUp();
            open(three_sections(c.magic, swapped));
            ASSERT_EQ(coff_read_headers(), 1);
            EXPECT_EQ(load_error, 0);
            EXPECT_EQ(coff_version, c.version);
            EXPECT_EQ(coff_swapped, swapped);
            // The builder's flags stay 0 here, so the target data is little-endian whatever the
            // file's own byte order.
            EXPECT_FALSE(coff_big_endian);
            ASSERT_EQ(coff_nscns, 3);
            ASSERT_EQ(coff_scns.size(), 3u);
            // Section selection may reorder the array; find each by name.
            auto find = [](const char *name) {
                for (const auto &s : coff_scns)
                    if (coff_scn_name(s) == name) return s;
                return coff_scn{};
            };
            EXPECT_TRUE(find(".text") ==
                        record(".text", 0x89ABCDEF, 0x00012345, 4, c.data_pos, 0, 0));
            EXPECT_TRUE(find("12345678") == record("12345678", 0x2000, 0x2000, 0x80, 0, 2, 0));
            EXPECT_TRUE(find(".cinit") ==
                        record(".cinit", 0x3000, 0x3000, 4, c.data_pos + 4, STYP_COPY, 0xFE));
            EXPECT_EQ(coff_scn_name(find("12345678")), "12345678");
            EXPECT_TRUE(coff_is_cinit_copy(find(".cinit")));
            EXPECT_FALSE(coff_is_cinit_copy(find(".text")));
            input_reset();
        }
    }
}

// 0x00C2 is the only layout tested with a page above 0xFF and flag bits above 16; both must arrive
// unchanged.
TEST_F(coff_reader, WideLayoutKeepsPageAndFlagsBeyondSixteenBits) {
    coff_builder b = with_text(0x00C2, true);
    b.sections[0].page = 0x1234;
    b.sections[0].flags = 0x00120000;
    open(b);
    ASSERT_EQ(coff_read_headers(), 1);
    EXPECT_EQ(coff_scns[0].s_page, 0x1234);
    EXPECT_EQ(coff_scns[0].s_flags, 0x00120000u);
}

TEST_F(coff_reader, TargetDataByteOrderComesFromFlag0200) {
    for (bool swapped : {false, true}) {
        // 0xFDFF has every bit set except 0x0200, and 0x0200 has only that bit, so these four
        // values show that no other flag bit decides the data byte order.
        for (uint16_t flags : {0x0000, 0x0200, 0xFDFF, 0xFFFF}) {
            SetUp();
            coff_builder b = with_text(0x00C1, swapped);
            b.flags = flags;
            open(b);
            ASSERT_EQ(coff_read_headers(), 1);
            EXPECT_EQ(coff_big_endian, (flags & 0x0200) != 0) << flags;
            input_reset();
        }
    }
}

TEST_F(coff_reader, WrongMagicOrTargetAndShortFiles) {
    struct {
        const char *what;
        uint16_t magic;
        uint16_t target;
        bool swapped;
        std::size_t truncate;
        int error;
    } cases[] = {
        {"0x00C3", 0x00C3, 0x0099, false, 0, LOAD_ERR_MAGIC},
        {"0x00C3 swapped", 0x00C3, 0x0099, true, 0, LOAD_ERR_MAGIC},
        {"0xC200 read as swapped 0x00C2, target 0x9900", 0x00C2, 0x9900, true, 0, LOAD_ERR_MAGIC},
        {"0x00C1 target 0x0098", 0x00C1, 0x0098, false, 0, LOAD_ERR_MAGIC},
        {"0x00C2 target 0x0098 swapped", 0x00C2, 0x0098, true, 0, LOAD_ERR_MAGIC},
        {"0x00C0 target not checked", 0x00C0, 0x1234, false, 0, 0},
        {"21 bytes", 0x00C0, 0x0099, false, 21, LOAD_ERR_READ},
        {"empty", 0x00C2, 0x0099, false, 1, LOAD_ERR_READ},
    };
    // Each case builds its own file; a result of 1 goes with load_error 0, and a result of 0 goes
    // with the listed error.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        coff_builder b = with_text(c.magic, c.swapped);
        b.target = c.target;
        // A truncate of 0 means the file is left whole, so the "empty" case uses 1, the shortest
        // cut the builder allows.
        if (c.truncate) b.truncate = c.truncate;
        open(b);
        EXPECT_EQ(coff_read_headers(), c.error == 0 ? 1 : 0);
        EXPECT_EQ(load_error, c.error);
        input_reset();
    }
}

TEST_F(coff_reader, OptionalHeaderOnlyWhenExactly28Bytes) {
    for (bool swapped : {false, true}) {
        // 28 bytes is the only size read as an entry point. The other sizes, 0, 27 and 36, are
        // still skipped, so the section header is found after them.
        for (uint16_t opthdr : {0, 28, 36, 27}) {
            SCOPED_TRACE(testing::Message() << opthdr << (swapped ? " swapped" : ""));
            SetUp();
            coff_builder b = with_text(0x00C2, swapped);
            b.entry = 0x00C0FFEE;
            b.opthdr = opthdr;
            b.sections[0].name = "after";
            open(b);
            ASSERT_EQ(coff_read_headers(), 1);
            EXPECT_EQ(coff_entry, opthdr == 28 ? 0x00C0FFEEu : 0u);
            // Section headers start right after whatever optional header there is.
            EXPECT_EQ(coff_scn_name(coff_scns[0]), "after");
            // With one section, its data follows the 48-byte header; for example, an opthdr of 36
            // gives 22 + 36 + 48 = 106.
            EXPECT_EQ(coff_scns[0].s_scnptr, 22u + opthdr + 48);
            input_reset();
        }
    }
}

TEST_F(coff_reader, LongSectionNamesThroughTheStringTable) {
    coff_builder b = with_text();
    b.strings = {"first_string"};
    b.add_section(".a_long_section_name", 0x800, {9, 9});
    // Offset 4 is where "first_string" lies in the table, so this section is named "first_string",
    // not "byoffset".
    b.add_section("byoffset", 0x900, {}).name_offset = 4;
    // A symbol is needed for the string table to be found; without one, the section names fail as
    // "corrupted" in name_failures.
    b.add_symbol("sym", 0);
    open(b);
    ASSERT_EQ(coff_read_headers(), 1);
    std::vector<std::string> names;
    for (const auto &s : coff_scns)
        names.push_back(coff_scn_name(s));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".a_long_section_name", ".text", "first_string"}));
}

TEST_F(coff_reader, NoConvertibleSectionEndsTheRun) {
    coff_builder b;
    b.add_symbol("x", 1);
    open(b);
    // No section can be converted: conversion start ends the run.
    EXPECT_EXIT(coff_read_headers(), testing::ExitedWithCode(1), "no initialized sections in");
}

namespace {

struct name_failure {
    const char *what;
    coff_builder file;
    const char *stderr_text;
};

const char illegal_offset[] =
    "^Error reading COFF file - illegal string table offset in section header\n$";
const char corrupted[] = "^Error reading COFF file - corrupted section header$";

std::vector<name_failure> name_failures() {
    std::vector<name_failure> v;
    auto file = [](uint16_t magic, uint32_t offset) {
        coff_builder b;
        b.magic = magic;
        b.strings = {"abc", "defg"}; // data "abc\0defg\0", offsets 4 and 8, end 13
        b.add_section("x", 0, {1}).name_offset = offset;
        b.add_symbol("s", 0);
        return b;
    };
    // Offset 3 falls inside the table's 4-byte length word, below the first string.
    v.push_back({"offset 3", file(0x00C2, 3), illegal_offset});
    v.push_back({"offset 0", file(0x00C2, 0), illegal_offset});
    // 13 is just past the NUL that ends "defg", the last byte of the table.
    v.push_back({"offset at the end of the data", file(0x00C2, 13), illegal_offset});
    v.push_back({"offset far past the table", file(0x00C2, 0x7FFFFFF0), illegal_offset});
    // In the 40-byte layouts a name starting with NUL is rejected even at the valid offsets 4 or
    // 8, which the 0x00C2 layout accepts.
    v.push_back({"40-byte layout, name starts with NUL", file(0x00C1, 4), illegal_offset});
    v.push_back({"0x00C0 layout, name starts with NUL", file(0x00C0, 8), illegal_offset});
    coff_builder no_nul = file(0x00C2, 4);
    no_nul.strtab_data = std::vector<unsigned char>{'a', 'b', 'c'};
    v.push_back({"table without NUL", no_nul, illegal_offset});
    coff_builder no_symbols = file(0x00C2, 4);
    no_symbols.symbols.clear();
    v.push_back({"no symbols, so no table", no_symbols, corrupted});
    coff_builder empty_table = file(0x00C2, 4);
    empty_table.strtab_length = 4;
    // The length word claims an empty table, and the last 9 bytes, "abc\0defg\0", are cut off, so
    // only the length word remains.
    empty_table.truncate = empty_table.bytes().size() - 9;
    v.push_back({"empty string table", empty_table, corrupted});
    coff_builder no_table = file(0x00C2, 4);
    no_table.write_strtab = false;
    v.push_back({"table missing from the file", no_table, corrupted});
    return v;
}

} // namespace

TEST_F(coff_reader, BadSectionNameOffsetsEndWithStatusMinusOne) {
    for (auto &c : name_failures()) {
        SCOPED_TRACE(c.what);
        SetUp();
        open(c.file);
        // The reader ends the process with EXIT_MINUS_ONE. EXPECT_EXIT runs the call in a child
        // process and matches its stderr against the anchored pattern.
        EXPECT_EXIT(coff_read_headers(), testing::ExitedWithCode(EXIT_MINUS_ONE), c.stderr_text);
        input_reset();
    }
}

TEST_F(coff_reader, LastStringOfTheTableIsReachable) {
    coff_builder b = with_text();
    b.strings = {"abc", "defg"};
    // Offset 8 is the last string, "defg", whose NUL is the table's final byte.
    b.add_section("x", 0x10, {1}).name_offset = 8;
    b.add_symbol("s", 0);
    open(b);
    ASSERT_EQ(coff_read_headers(), 1);
    bool found = false;
    for (const auto &s : coff_scns)
        found |= coff_scn_name(s) == "defg";
    EXPECT_TRUE(found);
}

TEST_F(coff_reader, HostileCountsAndLengthsAreReadErrors) {
    struct {
        const char *what;
        void (*change)(coff_builder &);
        int headers_ok;
        int error;
    } cases[] = {
        {"string table longer than the file", [](coff_builder &b) { b.strtab_length = 0x7FFFFFF0; },
         0, LOAD_ERR_READ},
        {"string table length all ones", [](coff_builder &b) { b.strtab_length = 0xFFFFFFFF; }, 0,
         LOAD_ERR_READ},
        {"string table one byte longer than the file",
         [](coff_builder &b) { b.strtab_length = b.string_offset("long_symbol_name") + 17 + 1; }, 0,
         LOAD_ERR_READ},
        {"string table length below 4", [](coff_builder &b) { b.strtab_length = 3; }, 0,
         LOAD_ERR_READ},
        {"section count past the end", [](coff_builder &b) { b.nscns = 0xFFFF; }, 0, LOAD_ERR_READ},
        {"optional header past the end",
         [](coff_builder &b) { b.opthdr = 0xFFFF, b.truncate = 200; }, 0, LOAD_ERR_READ},
        {"28-byte optional header cut off", [](coff_builder &b) { b.opthdr = 28, b.truncate = 40; },
         0, LOAD_ERR_READ},
        // A string table that cannot be found is no error by itself.
        {"symbol count past the end", [](coff_builder &b) { b.nsyms = 0x7FFFFFFF; }, 1, 0},
        {"symbol table past the end", [](coff_builder &b) { b.symptr = 0xFFFFFFF0; }, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        coff_builder b = with_text();
        // This long name puts a real string table after the symbols, which several cases then
        // misdescribe.
        b.add_symbol("long_symbol_name", 1);
        c.change(b);
        open(b);
        EXPECT_EQ(coff_read_headers(), c.headers_ok);
        EXPECT_EQ(load_error, c.error);
        input_reset();
    }
}

TEST_F(coff_reader, TrailingBytesAfterTheLastNulAreIgnored) {
    coff_builder b = with_text();
    b.add_section("x", 0x10, {1}).name_offset = 4;
    b.add_symbol("s", 0);
    // The table data is "ok\0zz". The length word counts the two bytes after the NUL, but the
    // reader keeps the table only up to the last NUL, so offset 7 reads empty.
    b.strtab_data = std::vector<unsigned char>{'o', 'k', 0, 'z', 'z'};
    open(b);
    ASSERT_EQ(coff_read_headers(), 1);
    EXPECT_STREQ(name_pool_string(4), "ok");
    EXPECT_STREQ(name_pool_string(7), ""); // the trailing bytes are not part of the table
}

TEST_F(coff_reader, VerboseTraceLines) {
    struct {
        bool swapped;
        uint16_t flags;
        const char *expect;
    } cases[] = {
        {false, 0,
         "   2 symbols.  String table size=17\n"
         "   3 sections, unswapped format, little-E data\n   No relocation\n"},
        {true, 0x0200,
         "   2 symbols.  String table size=17\n"
         "   3 sections, swapped format, big-E data\n   No relocation\n"},
    };
    for (const auto &c : cases) {
        SetUp();
        conv_settings.verbose = 1;
        coff_builder b = with_text(0x00C2, c.swapped);
        b.flags = c.flags;
        b.add_section(".data", 0x200, {5});
        b.add_section(".bss", 0x300, {}).no_data = true;
        b.add_symbol("long_symbol_name", 1);
        b.add_symbol("x", 1);
        open(b);
        testing::internal::CaptureStdout();
        EXPECT_EQ(coff_read_headers(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expect);
        input_reset();
    }
}

TEST_F(coff_reader, VerboseStringTableSizeOfAnEmptyOrBadTable) {
    coff_builder b = with_text();
    b.add_symbol("x", 1);
    // A length of 2 is below the 4-byte minimum. The verbose line still prints 2 - 4 = -2 before
    // the header read fails.
    b.strtab_length = 2;
    conv_settings.verbose = 1;
    open(b);
    testing::internal::CaptureStdout();
    EXPECT_EQ(coff_read_headers(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   1 symbols.  String table size=-2\n");
    EXPECT_EQ(load_error, LOAD_ERR_READ);
}
