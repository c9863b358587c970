// ROMS ranges: address arithmetic, order check, setters and their messages.
#include "support.h"

#include <vector>

namespace {

// origin and length go to define_range, and image sets conv_settings.image. end and stored_length
// are the range's fields after range_finish, and messages is the exact standard error text. For
// example, origin 0x100 with length 0x80 gives end 0x100 + 0x80 - 1 = 0x17F.
struct arith_case {
    uint32_t origin, length; // ALL_ONES: not given
    bool image;
    uint32_t end, stored_length;
    const char *messages;
};

TEST(Ranges, EndAndLengthArithmetic) {
    // A missing length runs the range to 0xFFFFFFFF and stores the bytes left: for origin 0x1000
    // that is 0xFFFFFFFF - 0x1000 + 1 = 0xFFFFF000. Length 0 at origin 0 wraps the end to
    // 0xFFFFFFFF without an error, while length 0 at 0x100 gives end 0xFF and an error. 0xFFFFF000
    // + 0x2000 - 1 wraps to 0xFFF and is refused, but 0xFFFFF000 + 0x1000 - 1 lands exactly on
    // 0xFFFFFFFF and is accepted.
    const arith_case cases[] = {
        {0x100, 0x80, false, 0x17F, 0x80, ""},
        {ALL_ONES, ALL_ONES, false, 0xFFFFFFFF, 0, ""},
        {0x1000, ALL_ONES, false, 0xFFFFFFFF, 0xFFFFF000, ""},
        {0, 0, false, 0xFFFFFFFF, 0, ""},
        {0x100, 0, false, 0xFF, 0, ">>   ERROR: invalid length on R\n"},
        {0xFFFFF000, 0x2000, false, 0xFFF, 0x2000, ">>   ERROR: invalid length on R\n"},
        {0xFFFFF000, 0x1000, false, 0xFFFFFFFF, 0x1000, ""},
        {ALL_ONES, 0x100, true, 0xFF, 0x100,
         ">>   ERROR: origin missing on R (required for -image)\n"},
        {0x100, ALL_ONES, true, 0xFFFFFFFF, 0xFFFFFF00,
         ">>   ERROR: length missing on R (required for -image)\n"},
        {ALL_ONES, ALL_ONES, true, 0xFFFFFFFF, 0,
         ">>   ERROR: origin missing on R (required for -image)\n"
         ">>   ERROR: length missing on R (required for -image)\n"},
    };
    for (const arith_case &c : cases) {
        // The trace is printed in hex so that a failing case reads like the table above.
        SCOPED_TRACE(testing::Message() << std::hex << "origin 0x" << c.origin << " length 0x"
                                        << c.length << (c.image ? " image" : ""));
        fresh_config();
        conv_settings.image = c.image;
        std::string err = stderr_of([&] { define_range({"R", c.origin, c.length}); });
        EXPECT_EQ(err, c.messages);
        ASSERT_EQ(rom_ranges.size(), 1u);
        const rom_range *r = rom_ranges[0];
        // A missing origin is stored as 0. So under -image, a missing origin with length 0x100
        // still yields end 0xFF, next to its error.
        EXPECT_EQ(r->origin, c.origin == ALL_ONES ? 0 : c.origin);
        EXPECT_EQ(r->end, c.end);
        EXPECT_EQ(r->length, c.stored_length);
        // Each new range starts filling at its own origin.
        EXPECT_EQ(r->cur_addr, r->origin);
        // range_finish leaves no current range. sect_finish differs: it keeps cur_sect, as tested
        // in sections_test.
        EXPECT_EQ(cur_range, nullptr);
    }
}

// Setting 0xFFFFFFFF is taken as the value not being given. The second origin therefore reports no
// redefinition, and the all-ones length still counts as missing under -image.
TEST(Ranges, AllOnesCannotBeToldFromMissing) {
    fresh_config();
    conv_settings.image = true;
    std::string err = stderr_of([] {
        range_new("R");
        range_set_origin(0xFFFFFFFF);
        range_set_origin(0x10); // not a redefinition: the first looked missing
        range_set_length(0xFFFFFFFF);
        range_finish();
    });
    EXPECT_EQ(err, ">>   ERROR: length missing on R (required for -image)\n");
    EXPECT_EQ(rom_ranges[0]->origin, 0x10u);
    // With the length seen as missing, the end runs from origin 0x10 up to 0xFFFFFFFF.
    EXPECT_EQ(rom_ranges[0]->end, 0xFFFFFFFFu);
}

struct order_case {
    const char *what;
    std::vector<range_spec> ranges;
    const char *messages;
};

TEST(Ranges, NeighbourOrder) {
    // Pages are compared first, and a lower page after a higher one is out of order whatever the
    // addresses. On the same page, a range may start exactly at the previous end but not below it:
    // A of length 0x101 ends at 0x100, so B at 0x100 passes, while length 0x102 ends at 0x101 and
    // fails.
    const order_case cases[] = {
        {"origin equal to the previous end", {{"A", 0x0, 0x101}, {"B", 0x100, 0x100}}, ""},
        {"origin below the previous end",
         {{"A", 0x0, 0x102}, {"B", 0x100, 0x100}},
         ">>   ERROR: memory ranges A and B out of order\n"},
        {"page 0 after page 1, whatever the addresses",
         {{"A", 0x0, 0x100, 0, 0, 1}, {"B", 0x1000, 0x100, 0, 0, 0}},
         ">>   ERROR: memory ranges A and B out of order\n"},
        {"higher page with lower addresses",
         {{"A", 0x1000, 0x100, 0, 0, 0}, {"B", 0x0, 0x100, 0, 0, 1}},
         ""},
        {"negative page is lower", {{"A", 0x0, 0x100, 0, 0, -1}, {"B", 0x0, 0x100, 0, 0, 0}}, ""},
        {"only neighbours are compared",
         {{"A", 0x1000, 0x100}, {"B", 0x0, 0x100, 0, 0, 1}, {"C", 0x0, 0x100, 0, 0, 1}},
         ">>   ERROR: memory ranges B and C out of order\n"},
        {"out of order twice",
         {{"A", 0x1000, 0x100}, {"B", 0x800, 0x100}, {"C", 0x0, 0x100}},
         ">>   ERROR: memory ranges A and B out of order\n"
         ">>   ERROR: memory ranges B and C out of order\n"},
    };
    for (const order_case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_config();
        std::string err = stderr_of([&] {
            for (const range_spec &r : c.ranges)
                define_range(r);
        });
        EXPECT_EQ(err, c.messages);
        // Appended all the same, in completion order, linked through next.
        ASSERT_EQ(rom_ranges.size(), c.ranges.size());
        for (std::size_t i = 0; i < rom_ranges.size(); ++i) {
            EXPECT_STREQ(rom_ranges[i]->name, c.ranges[i].name);
            EXPECT_EQ(rom_ranges[i]->next, i + 1 < rom_ranges.size() ? rom_ranges[i + 1] : nullptr);
        }
    }
}

// bits is the width in bits as given. The stored widths are in bytes, so 16 becomes 2, and an
// illegal value leaves -1.
struct width_case {
    int32_t bits;
    int32_t romwidth;    // bytes after range_set_romwidth
    int32_t memwidth;    // bytes after range_set_memwidth
    const char *rom_msg; // messages of the ROM width setter
    const char *mem_msg; // messages of the memory width setter
};

TEST(Ranges, WidthSetters) {
    // 64 bits is a legal memwidth and stores 8 bytes, but it warns because it exceeds the target
    // width of 32.
    const width_case cases[] = {
        {8, 1, 1, "", ""},
        {16, 2, 2, "", ""},
        {32, 4, 4, "", ""},
        {64, 8, 8, "", ">> WARNING: memwidth(64) is greater than target width(32)\n"},
        {12, -1, -1, ">> WARNING: illegal width of 12 specified for R\n",
         ">> WARNING: illegal memory width of 12 specified for R\n"},
        {24, -1, -1, ">> WARNING: illegal width of 24 specified for R\n",
         ">> WARNING: illegal memory width of 24 specified for R\n"},
        {0, -1, -1, ">> WARNING: illegal width of 0 specified for R\n",
         ">> WARNING: illegal memory width of 0 specified for R\n"},
        {-8, -1, -1, ">> WARNING: illegal width of -8 specified for R\n",
         ">> WARNING: memwidth(-8) is greater than target width(32)\n"
         ">> WARNING: illegal memory width of -8 specified for R\n"},
        {INT32_MIN, -1, -1, ">> WARNING: illegal width of -2147483648 specified for R\n",
         ">> WARNING: memwidth(-2147483648) is greater than target width(32)\n"
         ">> WARNING: illegal memory width of -2147483648 specified for R\n"},
    };
    for (const width_case &c : cases) {
        SCOPED_TRACE(c.bits);
        fresh_config();
        range_new("R");
        EXPECT_EQ(stderr_of([&] { range_set_romwidth(c.bits); }), c.rom_msg);
        EXPECT_EQ(stderr_of([&] { range_set_memwidth(c.bits); }), c.mem_msg);
        // An illegal width is not stored, so the -1 that range_new starts with remains.
        EXPECT_EQ(cur_range->romwidth, c.romwidth);
        EXPECT_EQ(cur_range->memwidth, c.memwidth);
    }
}

// Only powers of two from 8 upward are legal, 1 << 30 included. 4 is a power of two but is below
// 8, and 12, 24, 48 and 96 are not powers of two.
TEST(Ranges, WidthIsLegal) {
    for (int32_t bits : {8, 16, 32, 64, 128, 1 << 30})
        EXPECT_TRUE(width_is_legal(bits)) << bits;
    for (int32_t bits : {0, 1, 4, 12, 24, 48, 96, -8, -16, INT32_MIN})
        EXPECT_FALSE(width_is_legal(bits)) << bits;
}

// Each second setter reports a redefinition yet stores the later value: romwidth 16 bits becomes 2
// bytes and memwidth 32 bits becomes 4 bytes.
TEST(Ranges, RedefinitionsReportAndTheLaterValueWins) {
    fresh_config();
    range_new("R");
    std::string err = stderr_of([] {
        range_set_origin(0x10);
        range_set_origin(0x20);
        range_set_length(0x100);
        range_set_length(0x200);
        range_set_romwidth(8);
        range_set_romwidth(16);
        range_set_memwidth(16);
        range_set_memwidth(32);
        range_set_fill(0x11);
        range_set_fill(0x22);
    });
    EXPECT_EQ(err, ">>   ERROR: origin redefined for R\n"
                   ">>   ERROR: length redefined for R\n"
                   ">>   ERROR: width redefined for R\n"
                   ">>   ERROR: memory width redefined for R\n"
                   ">>   ERROR: fill redefined for R\n");
    EXPECT_EQ(cur_range->origin, 0x20u);
    EXPECT_EQ(cur_range->length, 0x200u);
    EXPECT_EQ(cur_range->romwidth, 2);
    EXPECT_EQ(cur_range->memwidth, 4);
    EXPECT_TRUE(cur_range->fill_set);
    EXPECT_EQ(cur_range->fill, 0x22u);
}

// The redefinition error comes before the legality warning. The illegal 24 is then dropped, so the
// earlier 16 bits (2 bytes) stays.
TEST(Ranges, IllegalRedefinitionKeepsTheEarlierWidth) {
    fresh_config();
    range_new("R");
    range_set_romwidth(16);
    std::string err = stderr_of([] { range_set_romwidth(24); });
    EXPECT_EQ(err, ">>   ERROR: width redefined for R\n"
                   ">> WARNING: illegal width of 24 specified for R\n");
    EXPECT_EQ(cur_range->romwidth, 2);
}

// The name is cut to its first 31 characters both in storage and in messages.
TEST(Ranges, LongNameIsCutTo31Characters) {
    fresh_config();
    const std::string name40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    range_new(name40.c_str());
    range_set_origin(1);
    EXPECT_EQ(stderr_of([] { range_set_origin(2); }),
              ">>   ERROR: origin redefined for " + name40.substr(0, 31) + "\n");
    EXPECT_EQ(std::string(cur_range->name), name40.substr(0, 31));
}

TEST(Ranges, FileNamesAccumulate) {
    fresh_config();
    range_new("R");
    range_add_file("lo.hex");
    range_add_file("hi.hex");
    // nfiles follows the number of names held in files.
    EXPECT_EQ(cur_range->nfiles, 2);
    EXPECT_EQ(cur_range->files, (std::vector<std::string>{"lo.hex", "hi.hex"}));
}

// Without range_new there is no current range, so every setter is silent, even the illegal width
// 12, and range_finish appends nothing.
TEST(Ranges, SettersWithoutCurrentRangeDoNothing) {
    fresh_config();
    std::string err = stderr_of([] {
        range_set_origin(1);
        range_set_length(1);
        range_set_romwidth(12);
        range_set_memwidth(64);
        range_set_fill(1);
        range_add_file("x");
        range_finish();
    });
    EXPECT_EQ(err, "");
    EXPECT_TRUE(rom_ranges.empty());
}

// A range takes cur_page when it is created. define_range set cur_page to 1 for A, and B was
// created while it was still 1, so the change to 2 comes too late for B.
TEST(Ranges, PageComesFromCurPageAtCreation) {
    fresh_config();
    roms_begin();
    cur_page = 1;
    define_range({"A", 0, 0x100, 0, 0, 1});
    range_new("B");
    range_set_origin(0x100);
    cur_page = 2; // a later change does not move a range already created
    range_finish();
    EXPECT_EQ(rom_ranges[0]->page, 1);
    EXPECT_EQ(rom_ranges[1]->page, 1);
}

// A second ROMS directive reports an error, resets cur_page to 0 and drops the unfinished range,
// but keeps A. B on page 0 then follows A on page 3 and is out of order.
TEST(Ranges, SecondRomsDirective) {
    fresh_config();
    roms_begin();
    cur_page = 3;
    define_range({"A", 0, 0x100, 0, 0, 3});
    range_new("pending"); // cut short: never finished
    std::string err = stderr_of([] { roms_begin(); });
    EXPECT_EQ(err, ">>   ERROR: ROMS directive redefined\n");
    EXPECT_EQ(cur_page, 0);
    EXPECT_EQ(cur_range, nullptr);
    err = stderr_of([] { define_range({"B", 0x200, 0x100}); });
    EXPECT_EQ(err, ">>   ERROR: memory ranges A and B out of order\n");
    ASSERT_EQ(rom_ranges.size(), 2u);
    EXPECT_STREQ(rom_ranges[1]->name, "B");
}

// memcfg_reset empties both lists and clears both current pointers and the page.
TEST(Ranges, ResetEmptiesEverything) {
    fresh_config();
    define_range({"A", 0, 0x100});
    range_new("pending");
    sect_new(".text");
    sect_finish();
    cur_page = 4;
    memcfg_reset();
    EXPECT_TRUE(rom_ranges.empty());
    EXPECT_EQ(cur_range, nullptr);
    EXPECT_EQ(cur_page, 0);
    EXPECT_TRUE(sect_specs.empty());
    EXPECT_EQ(cur_sect, nullptr);
}

} // namespace
