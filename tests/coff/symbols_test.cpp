// The symbol table walk, auxiliary entries and the name pool.
#include "reader_fixture.h"

#include <cstring>
#include <optional>

namespace {

// Reads headers and symbols of the file, with symtrace output captured.
std::string walk(int &result) {
    testing::internal::CaptureStdout();
    // Symbols are read only after the headers succeed; otherwise the result is 0.
    result = coff_read_headers() ? coff_read_symbols() : 0;
    return testing::internal::GetCapturedStdout();
}

// Reads the second half of the name field, where a name given by table offset keeps that offset
// once its first 4 bytes are zero.
uint32_t offset_of(const coff_syment &e) {
    uint32_t off;
    std::memcpy(&off, e.name + 4, 4);
    return off;
}

// Copies at most 8 characters; an 8-character name leaves no NUL in the field.
coff_syment inline_entry(const char *name) {
    coff_syment e{};
    std::memcpy(e.name, name, std::min<std::size_t>(8, std::strlen(name)));
    return e;
}

} // namespace

TEST_F(coff_reader, OnlyExternalSymbolsAreStoredAndSkipLinesShowTheRest) {
    for (bool swapped : {false, true}) {
        SetUp();
        conv_settings.symtrace = 1;
        // The 0x00C1 layout, in both byte orders, with one symbol of each storage class the walk
        // tells apart.
        coff_builder b = with_text(0x00C1, swapped);
        b.add_symbol("x", 0x10, 3);
        b.add_symbol("ABCDEFGH", 0x20, 3);
        b.add_symbol("ext", 0x30, C_EXT).scnum = -1;
        b.add_symbol("ref", 0x40, C_EXTREF).scnum = 0;
        b.add_symbol("a_very_long_static_name", 0x50, -1);
        b.add_symbol("stat", 0x60, 6);
        open(b);
        int result;
        // Only C_EXT and C_EXTREF symbols get an "Adding" line and land in the symbol table; every
        // other class is skipped. Names are padded or cut to 15 characters, so
        // "a_very_long_static_name" shows as "a_very_long_sta".
        EXPECT_EQ(walk(result), "Skip   symbol x              , type 3\n"
                                "Skip   symbol ABCDEFGH       , type 3\n"
                                "Adding symbol ext            , type C_EXT, address 0x000030, "
                                "index 272\n"
                                "Adding symbol ref            , type C_EXTREF, address 0x000040, "
                                "index 356\n"
                                "Skip   symbol a_very_long_sta, type -1\n"
                                "Skip   symbol stat           , type 6\n");
        EXPECT_EQ(result, 1);
        uint32_t v = 0;
        EXPECT_TRUE(sym_lookup("ext", &v));
        EXPECT_EQ(v, 0x30u);
        EXPECT_TRUE(sym_lookup("ref", &v));
        EXPECT_EQ(v, 0x40u);
        EXPECT_FALSE(sym_lookup("x", &v));
        EXPECT_FALSE(sym_lookup("stat", &v));
        input_reset();
    }
}

TEST_F(coff_reader, AuxiliaryEntriesAreSteppedOver) {
    for (int numaux : {1, 2, 255}) {
        SCOPED_TRACE(numaux);
        SetUp();
        conv_settings.symtrace = 1;
        // The second case also switches to the swapped byte order, so the step over auxiliary
        // entries is checked in both orders.
        coff_builder b = with_text(0x00C2, numaux == 2);
        // The fourth argument gives the number of auxiliary entries; even 255 must be stepped over
        // before "second" is read.
        b.add_symbol("first", 1, C_EXT, static_cast<uint8_t>(numaux));
        b.add_symbol("second", 2, C_EXT);
        b.add_symbol("third", 3, 3, 1);
        open(b);
        int result;
        std::string out = walk(result);
        EXPECT_EQ(result, 1);
        // Had an auxiliary entry been taken for a symbol, it would show here.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
        // "second" being found shows that the walk resumed at the right entry after the first
        // symbol's auxiliary entries.
        EXPECT_TRUE(sym_lookup("second", nullptr));
        input_reset();
    }
}

TEST_F(coff_reader, SymbolReadErrors) {
    struct {
        const char *what;
        void (*change)(coff_builder &);
    } cases[] = {
        {"auxiliary entry past the end of the file",
         [](coff_builder &b) {
             // The entry claims one auxiliary entry but none is written. With no string table
             // after it, the file ends where that entry should start.
             b.add_symbol("last", 1, C_EXT, 1).aux_written = 0;
             b.write_strtab = false;
         }},
        {"aux entry cut in half",
         [](coff_builder &b) {
             b.add_symbol("last", 1, 3, 1);
             b.write_strtab = false;
             // The last 9 bytes are half of the final 18-byte auxiliary entry.
             b.truncate = b.bytes().size() - 9;
         }},
        {"more symbols claimed than written",
         [](coff_builder &b) {
             b.add_symbol("one", 1);
             // One entry is written, but the count claims 5.
             b.nsyms = 5;
         }},
        {"symbol table offset past the end",
         [](coff_builder &b) {
             b.add_symbol("one", 1);
             b.symptr = 0x10000000;
         }},
        {"symbol table offset at the top of the address space",
         [](coff_builder &b) {
             b.add_symbol("one", 1);
             b.symptr = 0xFFFFFFFF;
             // Both the offset and the count are at their maximum, so offset plus table size
             // exceeds 32 bits; the test expects a symbol read error all the same.
             b.nsyms = 0xFFFFFFFF;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        coff_builder b = with_text();
        c.change(b);
        open(b);
        // A string table that cannot be found is no header error, so each case fails only in
        // coff_read_symbols.
        ASSERT_EQ(coff_read_headers(), 1);
        EXPECT_EQ(coff_read_symbols(), 0);
        EXPECT_EQ(load_error, LOAD_ERR_SYMBOLS);
        input_reset();
    }
}

TEST_F(coff_reader, ReadSymbolReturnsTheNextIndex) {
    coff_builder b = with_text(0x00C2, true);
    b.add_symbol("a", 0x11223344, C_EXT, 2).type = 0x0102;
    b.symbols.back().scnum = -2;
    b.add_symbol("b", 5, 3);
    open(b);
    ASSERT_EQ(coff_read_headers(), 1);
    coff_syment e{}, aux{};
    // The result is the index after the entry and its auxiliary entries: 0 + 1 + 2 = 3. Reading 3
    // gives 4, and 4 is past the last entry, giving -1.
    EXPECT_EQ(coff_read_symbol(0, e, aux), 3);
    EXPECT_EQ(e.n_value, 0x11223344u);
    EXPECT_EQ(e.n_scnum, -2);
    EXPECT_EQ(e.n_type, 0x0102);
    EXPECT_EQ(e.n_sclass, C_EXT);
    EXPECT_EQ(e.n_numaux, 2);
    EXPECT_STREQ(coff_symbol_name(e), "a");
    EXPECT_EQ(coff_read_symbol(3, e, aux), 4);
    EXPECT_STREQ(coff_symbol_name(e), "b");
    EXPECT_EQ(coff_read_symbol(4, e, aux), -1);
}

TEST_F(coff_reader, NamesInThePool) {
    coff_builder b = with_text();
    b.add_symbol("ABCDEFGH", 1);
    b.add_symbol("from_the_table", 2);
    open(b);
    int result;
    walk(result);
    ASSERT_EQ(result, 1);
    const uint32_t table_name = b.string_offset("from_the_table");
    EXPECT_STREQ(name_pool_string(table_name), "from_the_table");

    coff_syment e{}, aux{};
    ASSERT_EQ(coff_read_symbol(1, e, aux), 2);
    // A table name is not copied: it is the table's string itself.
    EXPECT_EQ(coff_intern_name(e), name_pool_string(table_name));
    // The 8-character inline name was copied behind the table, terminated.
    const uint32_t copy = 4 + 15;
    // "from_the_table" and its NUL take 15 bytes from offset 4, so the pool copies follow at 4 +
    // 15 = 19, each 8-character name taking 9 bytes.
    EXPECT_STREQ(name_pool_string(copy), "ABCDEFGH");
    ASSERT_EQ(coff_read_symbol(0, e, aux), 1);
    const char *second = coff_intern_name(e);
    EXPECT_STREQ(second, "ABCDEFGH");
    // Interning again makes a second copy at 19 + 9 = 28 rather than reusing the first. The entry
    // is rewritten to point at the new copy.
    EXPECT_EQ(offset_of(e), copy + 9);
    EXPECT_EQ(second, name_pool_string(copy + 9));
}

TEST_F(coff_reader, PoolBlocksHold113EightCharacterNames) {
    std::vector<uint32_t> offsets;
    for (int i = 0; i < 114; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, "N%07d", i);
        coff_syment e = inline_entry(name);
        EXPECT_STREQ(coff_intern_name(e), name);
        // After interning, the entry's first 4 bytes are zero, the form in which a name is given
        // by offset.
        EXPECT_EQ(std::memcmp(e.name, "\0\0\0\0", 4), 0);
        offsets.push_back(offset_of(e));
    }
    EXPECT_EQ(offsets[0], 4u);
    EXPECT_EQ(offsets[112], 4u + 112 * 9);
    // A block holds 1024 bytes and 113 names of 9 bytes take 1017. The 114th name does not fit in
    // the remaining 7 and starts the next block at 4 + 1024.
    EXPECT_EQ(offsets[113], 4u + 1024); // the 114th starts a new block
    EXPECT_STREQ(name_pool_string(offsets[113]), "N0000113");
    EXPECT_STREQ(name_pool_string(offsets[112]), "N0000112");
    // Past the used part of the newest block, and below every block.
    EXPECT_STREQ(name_pool_string(4 + 1024 + 9), "");
    // Offsets 0..3 are the table's length word, so 3 lies below every block and reads empty.
    EXPECT_STREQ(name_pool_string(3), "");
    EXPECT_STREQ(name_pool_string(0xFFFFFFFF), "");
}

TEST_F(coff_reader, ShortInlineNamesTakeOnlyTheirBytes) {
    coff_syment a = inline_entry("ab"), c = inline_entry("cde");
    coff_intern_name(a);
    coff_intern_name(c);
    EXPECT_EQ(offset_of(a), 4u);
    // "ab" and its NUL take offsets 4..6, so "cde" follows at 7.
    EXPECT_EQ(offset_of(c), 7u);
    EXPECT_STREQ(coff_symbol_name(c), "cde");
}

TEST_F(coff_reader, SymbolNamesPointingNowhereReadEmpty) {
    conv_settings.symtrace = 1;
    coff_builder b = with_text();
    b.strings = {"abc"}; // table data "abc\0": offsets 4..7
    b.add_symbol("", 1, 3).name_offset = 3;
    b.add_symbol("", 2, 3).name_offset = 8;
    b.add_symbol("", 3, 3).name_offset = 0x7FFFFFFF;
    b.add_symbol("", 4, 3).name_offset = 5;
    b.add_symbol("", 5, C_EXT).name_offset = 0xFFFFFFF0;
    open(b);
    int result;
    // Offsets 3, 8 and 0x7FFFFFFF lie outside the table data at 4..7 and read empty; offset 5 is
    // inside "abc" and reads "bc". The C_EXT symbol is still stored under its empty name.
    EXPECT_EQ(walk(result),
              "Skip   symbol                , type 3\n"
              "Skip   symbol                , type 3\n"
              "Skip   symbol                , type 3\n"
              "Skip   symbol bc             , type 3\n"
              "Adding symbol                , type C_EXT, address 0x000005, index 0\n");
    EXPECT_EQ(result, 1);
}

TEST_F(coff_reader, NameWithoutNulInATableWithoutNulReadsEmpty) {
    coff_builder b = with_text();
    b.add_symbol("", 1, 3).name_offset = 4;
    b.strtab_data = std::vector<unsigned char>{'a', 'b', 'c'};
    open(b);
    int result;
    walk(result);
    EXPECT_EQ(result, 1);
    // With no NUL anywhere, no part of the table is kept, so even offsets that fall within "abc"
    // read empty.
    EXPECT_STREQ(name_pool_string(4), "");
    EXPECT_STREQ(name_pool_string(6), "");
}

TEST_F(coff_reader, NamesFoundInEveryBlockOfALargePool) {
    // 300 blocks of 113 names; each block's last 7 bytes stay unused.
    std::vector<std::pair<uint32_t, std::string>> names;
    for (int i = 0; i < 300 * 113; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, "P%07d", i);
        coff_syment e = inline_entry(name);
        coff_intern_name(e);
        names.emplace_back(offset_of(e), name);
    }
    for (const auto &[offset, name] : names)
        ASSERT_STREQ(name_pool_string(offset), name.c_str()) << offset;
    for (uint32_t block : {0u, 1u, 150u, 299u}) {
        // Each block starts 1024 bytes after the last, from offset 4.
        const uint32_t base = 4 + 1024 * block;
        // base + 4 is halfway through the block's first 8-character name, so only its last 4
        // characters are read.
        EXPECT_EQ(name_pool_string(base + 4), names[113 * block].second.substr(4)) << block;
        EXPECT_STREQ(name_pool_string(base + 113 * 9), "") << block; // unused tail
        // 1023 is the last byte of the block, within the 7 unused bytes.
        EXPECT_STREQ(name_pool_string(base + 1023), "") << block;
    }
}

TEST_F(coff_reader, LargeSymbolTablesReadWhole) {
    // The walk reads the table in blocks of 7282 entries: entries and their
    // auxiliary entries on both sides of a block's end are read alike, and
    // the file ending inside any entry is a symbol read error.
    constexpr uint32_t COUNT = 20000;
    struct {
        const char *what;
        std::optional<uint32_t> cut_entry; // cut the file inside this table entry
        int cut_into;                      // bytes from its start left
    } cases[] = {
        {"whole table", std::nullopt, 0},
        {"cut inside an entry of the third block", 15000, 10},
        {"cut inside the auxiliary entry that starts the second block", 7281, 20},
        {"cut at the end of an entry that has an auxiliary entry", 7281, 18},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        coff_builder b = with_text();
        // Counts 18 bytes per entry, so at / 18 is the table index of the symbol about to be
        // added.
        uint64_t at = 0; // table bytes before the symbol being added
        for (uint32_t i = 0; i < COUNT; ++i) {
            char name[9];
            std::snprintf(name, sizeof name, "s%05u", i);
            // Entry 7281 is the last of the first block; its aux entry is the next block's first.
            uint8_t aux = at / 18 == 7281 || i % 1000 == 999 ? 1 : 0;
            // Odd symbols are C_EXT and get stored; even ones use class 3 and are skipped.
            b.add_symbol(name, i, i % 2 ? C_EXT : 3, aux);
            at += 18u * (1 + aux);
        }
        b.write_strtab = false;
        // With no string table the file ends with the symbol table, so size - at is where the
        // table starts. Adding 18 per entry plus cut_into bytes places the cut; for example, 7281
        // and 20 leaves 2 bytes of the auxiliary entry.
        if (c.cut_entry) b.truncate = b.bytes().size() - at + 18u * *c.cut_entry + c.cut_into;
        open(b);
        ASSERT_EQ(coff_read_headers(), 1);
        if (c.cut_entry) {
            EXPECT_EQ(coff_read_symbols(), 0);
            EXPECT_EQ(load_error, LOAD_ERR_SYMBOLS);
        } else {
            ASSERT_EQ(coff_read_symbols(), 1);
            for (uint32_t i = 0; i < COUNT; ++i) {
                char name[9];
                std::snprintf(name, sizeof name, "s%05u", i);
                uint32_t v = 0xFFFFFFFF;
                // Only the odd, C_EXT symbols are found, each with its index as its value.
                ASSERT_EQ(sym_lookup(name, &v), i % 2 == 1) << name;
                if (i % 2) {
                    ASSERT_EQ(v, i) << name;
                }
            }
        }
        input_reset();
    }
}
