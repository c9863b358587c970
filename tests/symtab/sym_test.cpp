// The global symbol table: hash, duplicates, lookup, entry-point resolution.
#include "../coff/reader_fixture.h"

#include "diag/diag.h"

#include <cstring>

namespace {

// Builds a symbol entry for sym_add. The name field is zeroed first, so names shorter than 8
// characters end in zero bytes.
coff_syment entry(const char *name, uint32_t value, int8_t sclass = C_EXT) {
    coff_syment e{};
    // At most 8 bytes are copied, so an 8-character name fills the field without a terminating
    // zero.
    std::memcpy(e.name, name, std::min<std::size_t>(8, std::strlen(name)));
    e.n_value = value;
    e.n_sclass = sclass;
    return e;
}

} // namespace

TEST(SymHash, ValuesAndBuckets) {
    struct {
        const char *name;
        uint32_t hash;
        uint32_t bucket;
    } cases[] = {
        {"", 0, 0},
        {"abc", 291, 291},
        {"_c_int00", 14528, 318},
        {"\xE9", 4294967273u, 863}, // sign-extended, not 233
        {"\xE9\x01", 4294967251u, 841},
        {"a\xFF", 0xFFFFFF3Du, 0xFFFFFF3Du % 2030},
    };
    // Each case checks both the raw hash and its bucket modulo SYM_BUCKETS. For "abc": 97*2 ^ 98 =
    // 160, then 160*2 ^ 99 = 291, and 291 % 2030 = 291.
    for (const auto &c : cases) {
        EXPECT_EQ(sym_hash(c.name), c.hash) << c.name;
        EXPECT_EQ(sym_hash(c.name) % SYM_BUCKETS, c.bucket) << c.name;
    }
}

TEST(SymHash, WrapsAt32Bits) {
    // 40 characters shift the first ones out of the word.
    std::string name(40, 'a');
    uint32_t h = 0;
    for (char ch : name)
        h = h * 2 ^ static_cast<uint32_t>(ch);
    EXPECT_EQ(sym_hash(name.c_str()), h);
    // In a 42-character name, the first two characters are shifted left by 41 and 40 bits, out of
    // the 32-bit word, so the prefix has no effect on the hash.
    EXPECT_EQ(sym_hash(("zz" + name).c_str()), sym_hash(("yy" + name).c_str()));
}

class sym_table : public coff_reader {};

TEST_F(sym_table, DuplicatesAndLookup) {
    // With symtrace on, every stored symbol prints an "Adding symbol" line, which shows which adds
    // were kept.
    conv_settings.symtrace = 1;
    testing::internal::CaptureStdout();
    // The repeated pair "abc",1 is stored once, even when it comes again after "abc",2, so only
    // four lines are traced.
    for (auto e : {entry("abc", 1), entry("abc", 1), entry("abc", 2), entry("_abc", 3),
                   entry("ABC", 4, C_EXTREF), entry("abc", 1)}) {
        sym_add(e);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Adding symbol abc            , type C_EXT, address 0x000001, index 291\n"
              "Adding symbol abc            , type C_EXT, address 0x000002, index 291\n"
              "Adding symbol _abc           , type C_EXT, address 0x000003, index 987\n"
              "Adding symbol ABC            , type C_EXTREF, address 0x000004, index 451\n");
    uint32_t v = 0;
    ASSERT_TRUE(sym_lookup("abc", &v));
    // Lookup returns the value of the most recent distinct pair stored under the name.
    EXPECT_EQ(v, 2u); // the later of two values
    ASSERT_TRUE(sym_lookup("_abc", &v));
    EXPECT_EQ(v, 3u);
    ASSERT_TRUE(sym_lookup("ABC", &v));
    EXPECT_EQ(v, 4u);
    // Lookup needs the exact name: a prefix or a change of case does not match.
    EXPECT_FALSE(sym_lookup("ab", &v));
    EXPECT_FALSE(sym_lookup("Abc", &v));
    sym_clear();
    // sym_clear empties the table, so earlier names are no longer found.
    EXPECT_FALSE(sym_lookup("abc", &v));
}

TEST_F(sym_table, DuplicatesAmongManySymbols) {
    // Thousands of names over the 2030 buckets, each pair of name and value
    // added three times: only the first of each is stored and traced, a
    // name's later value is the one looked up, and an emptied table takes
    // every pair anew.
    conv_settings.symtrace = 1;
    constexpr int NAMES = 6000;
    auto name_of = [](int i) { return "n" + std::to_string(i); };
    for (int round = 0; round < 2; ++round) {
        testing::internal::CaptureStdout();
        // Pass 0 stores each name's two values, and passes 1 and 2 only repeat pairs already
        // stored, so the trace holds 2 * 6000 = 12000 lines.
        for (int pass = 0; pass < 3; ++pass) {
            for (int i = 0; i < NAMES; ++i) {
                coff_syment a = entry(name_of(i).c_str(), uint32_t(i));
                sym_add(a);
                coff_syment b = entry(name_of(i).c_str(), uint32_t(i) + 0x10000);
                sym_add(b);
            }
        }
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2 * NAMES);
        // The zero address is expected as 00000000, without the 0x prefix that nonzero addresses
        // get.
        const std::string first =
            "Adding symbol n0             , type C_EXT, address 00000000, index 236\n"
            "Adding symbol n0             , type C_EXT, address 0x010000, index 236\n";
        EXPECT_EQ(out.substr(0, first.size()), first);
        for (int i = 0; i < NAMES; ++i) {
            uint32_t v = 0;
            ASSERT_TRUE(sym_lookup(name_of(i).c_str(), &v));
            // Each name resolves to its second, larger value, the later of the two added in every
            // pass.
            ASSERT_EQ(v, uint32_t(i) + 0x10000);
        }
        // The second round runs after clearing and must trace all 12000 stores again.
        sym_clear();
    }
}

TEST_F(sym_table, TraceOfLongNamesAndLargeAddresses) {
    conv_settings.symtrace = 1;
    testing::internal::CaptureStdout();
    // This case covers a full 8-byte name and an address wider than six hex digits, which is
    // printed in full.
    coff_syment e = entry("ABCDEFGH", 0x80000000);
    sym_add(e);
    coff_syment z = entry("z", 0);
    sym_add(z);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Adding symbol ABCDEFGH       , type C_EXT, address 0x80000000, index 102\n"
              "Adding symbol z              , type C_EXT, address 00000000, index 122\n");
}

TEST_F(sym_table, NamesInTheSameBucketStayApart) {
    // "ac" and "be" hash alike: 97*2 ^ 99 = 161 = 98*2 ^ 101.
    ASSERT_EQ(sym_hash("ac"), sym_hash("be"));
    coff_syment a = entry("ac", 1), b = entry("be", 2);
    sym_add(a);
    sym_add(b);
    uint32_t v = 0;
    EXPECT_TRUE(sym_lookup("ac", &v));
    EXPECT_EQ(v, 1u);
    EXPECT_TRUE(sym_lookup("be", &v));
    EXPECT_EQ(v, 2u);
}

namespace {

// One -e setting, together with the entry point the converter should settle on and whether an
// error is expected.
struct entry_case {
    const char *what;
    const char *symbol; // -e with a name, or null
    // ALL_ONES means no -e number was given. As the last case shows, giving 0xFFFFFFFF explicitly
    // behaves the same, so the header's entry wins.
    uint32_t number;    // -e with a number (ALL_ONES: none)
    bool optional_header;
    uint32_t expect;
    bool error;
};

} // namespace

TEST_F(sym_table, EntryPointResolution) {
    const entry_case cases[] = {
        {"C_EXT symbol", "_c_int00", ALL_ONES, true, 0x1000, false},
        {"C_EXTREF symbol", "_ref", ALL_ONES, true, 0x2000, false},
        {"static symbol only", "_static", ALL_ONES, true, 0xE0E0, true},
        {"unknown symbol, no optional header", "nowhere", ALL_ONES, false, 0, true},
        {"leading underscore differs", "c_int00", ALL_ONES, true, 0xE0E0, true},
        {"no -e", nullptr, ALL_ONES, true, 0xE0E0, false},
        {"no -e, no optional header", nullptr, ALL_ONES, false, 0, false},
        {"-e number", nullptr, 0x4444, true, 0x4444, false},
        {"-e 0xFFFFFFFF", nullptr, 0xFFFFFFFF, true, 0xE0E0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp is called again for each case, resetting the fixture and settings that the
        // previous case changed.
        SetUp();
        conv_settings.entry_point = c.number;
        if (c.symbol) {
            conv_settings.has_entry_symbol = true;
            conv_settings.entry_symbol = c.symbol;
        }
        coff_builder b = with_text();
        // 0xE0E0 is the optional header's entry. It remains the result whenever a named symbol is
        // not found, and without an optional header the result is 0.
        if (c.optional_header) b.entry = 0xE0E0;
        b.add_symbol("_c_int00", 0x1000);
        b.add_symbol("_ref", 0x2000, C_EXTREF);
        // Storage class 3 is not external, so a symbol of this class cannot serve as the entry
        // point.
        b.add_symbol("_static", 0x3000, 3);
        open(b);
        testing::internal::CaptureStderr();
        // Even when the entry symbol is missing, coff_read_symbols still returns 1. The failure
        // shows only through worst_severity and the message.
        ASSERT_EQ(coff_read_headers(), 1);
        EXPECT_EQ(coff_read_symbols(), 1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(conv_settings.entry_point, c.expect);
        if (c.error) {
            EXPECT_EQ(worst_severity, MSG_ERROR);
            EXPECT_NE(err.find(std::string("Requested boot table entry point symbol '") + c.symbol +
                               "' not found"),
                      std::string::npos)
                << err;
        } else {
            EXPECT_EQ(err, "");
        }
        // input_reset closes this case's input before the next SetUp.
        input_reset();
    }
}

TEST_F(sym_table, FileWithoutSymbolsStillSettlesTheEntryPoint) {
    // The file has no symbols. The header's entry 0x1234 is kept either way, and -e main still
    // reports the missing symbol.
    for (bool with_symbol : {false, true}) {
        SetUp();
        if (with_symbol) {
            conv_settings.has_entry_symbol = true;
            conv_settings.entry_symbol = "main";
        }
        coff_builder b = with_text();
        b.entry = 0x1234;
        open(b);
        testing::internal::CaptureStderr();
        ASSERT_EQ(coff_read_headers(), 1);
        EXPECT_EQ(coff_read_symbols(), 1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(conv_settings.entry_point, 0x1234u);
        EXPECT_EQ(err.find("Requested boot table entry point symbol 'main' not found") !=
                      std::string::npos,
                  with_symbol);
        input_reset();
    }
}

// Checks that the map file is written only for a file with symbols: ftell is past the start only
// in that case.
TEST_F(sym_table, MapHeaderOnlyForFilesWithSymbols) {
    for (bool symbols : {false, true}) {
        SetUp();
        std::FILE *map = std::tmpfile();
        conv_settings.map_file = map;
        coff_builder b = with_text();
        if (symbols) b.add_symbol("x", 1, 3);
        open(b);
        ASSERT_EQ(coff_read_headers(), 1);
        EXPECT_EQ(coff_read_symbols(), 1);
        std::fflush(map);
        // fflush is called before ftell so that the check sees bytes the converter wrote through
        // its own FILE pointer.
        EXPECT_EQ(std::ftell(map) > 0, symbols);
        conv_settings.map_file = nullptr;
        std::fclose(map);
        input_reset();
    }
}
