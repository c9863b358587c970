// The fixture generator writes the layouts byte for byte as the reader expects.
#include "support/coffgen.h"

#include <gtest/gtest.h>

using bytes_t = std::vector<unsigned char>;

// With no optional header, the 20-byte file header is followed directly by one 40-byte section
// header. The raw data therefore starts at 60 (0x3C) and the symbol table at 62 (0x3E). The single
// 18-byte symbol entry is followed by a string table that holds only its own length word, 4.
TEST(CoffGen, SmallFileOfLayoutC0LittleEndian) {
    coff_builder b;
    b.magic = 0x00C0;
    // add_section returns the stored definition, so the page set here lands in the last byte of
    // the section header; this layout keeps the page in one byte.
    b.add_section("abc", 0x1234, {0xDE, 0xAD}).page = 3;
    b.add_symbol("x", 0x55);
    bytes_t expect = {
        0xC0, 0x00, 0x01, 0x00, 0,    0,    0, 0, // magic, nscns, timdat
        0x3E, 0x00, 0x00, 0x00, 0x01, 0,    0, 0, // symptr 62, nsyms 1
        0x00, 0x00, 0x00, 0x00,                   // opthdr, flags
        'a',  'b',  'c',  0,    0,    0,    0, 0, // s_name
        0x34, 0x12, 0,    0,    0x34, 0x12, 0, 0, // paddr, vaddr
        0x02, 0,    0,    0,    0x3C, 0,    0, 0, // size 2, scnptr 60
        0,    0,    0,    0,    0,    0,    0, 0, // relptr, lnnoptr
        0,    0,    0,    0,    0,    0,    0, 3, // nreloc, nlnno, flags, reserved, page
        0xDE, 0xAD,                               // raw data
        'x',  0,    0,    0,    0,    0,    0, 0, 0x55, 0, 0, 0, // symbol name, value
        1,    0,    0,    0,    2,    0,                         // scnum, type, sclass, numaux
        4,    0,    0,    0,                                     // empty string table
    };
    EXPECT_EQ(b.bytes(), expect);
}

// In the swapped 0x00C2 layout every field is written high byte first. The file header grows to 22
// bytes, ending in the target field 0x0099, and setting an entry point adds the 28-byte optional
// header.
TEST(CoffGen, SwappedLayoutC2WithEntryLongNamesAndAux) {
    coff_builder b;
    b.swapped = true;
    b.flags = COFF_F_BIG_ENDIAN;
    b.entry = 0x01020304;
    b.add_section(".longname1", 0x10, {}).no_data = true;
    b.add_symbol("long_symbol", 0xA0B0C0D0, 2, 1);
    bytes_t v = b.bytes();
    // The size is 22 header + 28 optional + 48 section header + 36 for the symbol and its aux
    // entry + 4 length + 11 and 12 string bytes, 161 in all; the symbol table starts at 98 = 22 +
    // 28 + 48.
    ASSERT_EQ(v.size(), 22u + 28 + 48 + 36 + 4 + 11 + 12);
    EXPECT_EQ(bytes_t(v.begin(), v.begin() + 22),
              (bytes_t{0x00, 0xC2, 0x00, 0x01, 0, 0, 0,  0,    0,    0,    0,
                       98,   0,    0,    0,    2, 0, 28, 0x02, 0x00, 0x00, 0x99}));
    EXPECT_EQ(bytes_t(v.begin() + 22 + 16, v.begin() + 22 + 20), (bytes_t{1, 2, 3, 4}));
    // Section name by table offset 4, scnptr 0.
    EXPECT_EQ(bytes_t(v.begin() + 50, v.begin() + 58), (bytes_t{0, 0, 0, 0, 0, 0, 0, 4}));
    // Bytes 70..73 are scnptr of the section header that starts at 50; a no_data section gets 0
    // there.
    EXPECT_EQ(bytes_t(v.begin() + 70, v.begin() + 74), (bytes_t{0, 0, 0, 0}));
    // Symbol by table offset 15, then one aux entry, then the table.
    EXPECT_EQ(bytes_t(v.begin() + 98, v.begin() + 116),
              (bytes_t{0, 0, 0, 0, 0, 0, 0, 15, 0xA0, 0xB0, 0xC0, 0xD0, 0, 1, 0, 0, 2, 1}));
    EXPECT_EQ(v[116], 0xAA);
    EXPECT_EQ(bytes_t(v.begin() + 134, v.begin() + 138), (bytes_t{0, 0, 0, 27}));
    EXPECT_EQ(std::string(v.begin() + 138, v.end()), std::string(".longname1\0long_symbol\0", 23));
    EXPECT_EQ(b.string_offset(".longname1"), 4u);
    EXPECT_EQ(b.string_offset("long_symbol"), 15u);
}

// Each record is a length word, an address word and the data. The first record's 6 bytes take 8,
// so the second header sits at 16. The table is 28 bytes, or 36 when the default third argument
// appends 8 more.
TEST(CoffGen, CinitTableInBothByteOrders) {
    std::vector<cinit_record> recs = {{0x100, {1, 2, 3, 4, 5, 6}}, {0x200, {7, 8, 9, 10}}};
    bytes_t le = cinit_table(recs, false);
    ASSERT_EQ(le.size(), 36u);
    EXPECT_EQ(bytes_t(le.begin(), le.begin() + 8), (bytes_t{6, 0, 0, 0, 0x00, 0x01, 0, 0}));
    EXPECT_EQ(bytes_t(le.begin() + 16, le.begin() + 24), (bytes_t{4, 0, 0, 0, 0x00, 0x02, 0, 0}));
    bytes_t be = cinit_table(recs, true, false);
    ASSERT_EQ(be.size(), 28u);
    EXPECT_EQ(bytes_t(be.begin(), be.begin() + 8), (bytes_t{0, 0, 0, 6, 0, 0, 0x01, 0x00}));
    EXPECT_EQ(bytes_t(be.begin() + 8, be.begin() + 14), (bytes_t{1, 2, 3, 4, 5, 6}));
}

// The overrides are written as given even where they contradict the content: nscns 9 with no
// section, an opthdr of 36 whose first byte reads 0xA5, and a string table length of 0x7FFFFFFF,
// all in a file cut to 30 bytes.
TEST(CoffGen, EscapeHatches) {
    coff_builder b;
    b.magic = 0x00C1;
    b.opthdr = 36;
    b.nscns = 9;
    b.strtab_length = 0x7FFFFFFF;
    b.truncate = 30;
    bytes_t v = b.bytes();
    ASSERT_EQ(v.size(), 30u);
    EXPECT_EQ(v[2], 9);
    EXPECT_EQ(v[16], 36);
    EXPECT_EQ(v[22], 0xA5);
}
