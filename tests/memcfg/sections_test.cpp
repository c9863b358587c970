// SECTIONS entries: boot mark, first address wins, data width, duplicates.
#include "support.h"

#include <functional>
#include <vector>

namespace {

// An entry without parameters: the name alone, as in "SECTIONS { .text }".
void plain_entry(const char *name) {
    // Finishing right after creation leaves the defaults: paddr ALL_ONES, datawidth -1 and no
    // flags.
    sect_new(name);
    sect_finish();
}

// calls runs between sect_new(".text") and sect_finish. paddr is also the expected start.
struct entry_case {
    const char *what;
    std::function<void()> calls; // on a fresh entry ".text"
    uint32_t paddr;
    int32_t datawidth;
    bool boot;
    const char *messages;
};

TEST(Sections, EntryRules) {
    // Unlike the ROMS setters, the first physical address wins. The boot mark counts as setting
    // it, so a paddr after boot is refused and stays ALL_ONES, while boot after paddr is accepted.
    // A later legal datawidth replaces the earlier one (16 then 32 gives 4 bytes), and an illegal
    // one, even a redefinition, leaves the earlier value or -1.
    const entry_case cases[] = {
        {"paddr", [] { sect_set_paddr(0x100); }, 0x100, -1, false, ""},
        {"second paddr: the first wins",
         [] {
             sect_set_paddr(0x100);
             sect_set_paddr(0x200);
         },
         0x100, -1, false, ">>   ERROR: physical address redefined for .text\n"},
        {"paddr after the boot mark",
         [] {
             sect_set_boot();
             sect_set_paddr(0x100);
         },
         ALL_ONES, -1, true, ">>   ERROR: physical address redefined for .text\n"},
        {"boot mark after paddr",
         [] {
             sect_set_paddr(0x100);
             sect_set_boot();
         },
         0x100, -1, true, ""},
        {"boot mark twice",
         [] {
             sect_set_boot();
             sect_set_boot();
         },
         ALL_ONES, -1, true, ">>   ERROR: bootflag reset for .text\n"},
        {"datawidth 16", [] { sect_set_datawidth(16); }, ALL_ONES, 2, false, ""},
        {"datawidth 24", [] { sect_set_datawidth(24); }, ALL_ONES, -1, false,
         ">> WARNING: illegal datawidth of 24 specified for .text\n"},
        {"datawidth -16", [] { sect_set_datawidth(-16); }, ALL_ONES, -1, false,
         ">> WARNING: illegal datawidth of -16 specified for .text\n"},
        {"datawidth twice: the later legal value",
         [] {
             sect_set_datawidth(16);
             sect_set_datawidth(32);
         },
         ALL_ONES, 4, false, ">>   ERROR: datawidth redefined for .text\n"},
        {"datawidth twice, the later illegal",
         [] {
             sect_set_datawidth(16);
             sect_set_datawidth(12);
         },
         ALL_ONES, 2, false,
         ">>   ERROR: datawidth redefined for .text\n"
         ">> WARNING: illegal datawidth of 12 specified for .text\n"},
    };
    for (const entry_case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_config();
        sect_new(".text");
        std::string err = stderr_of([&] {
            c.calls();
            sect_finish();
        });
        EXPECT_EQ(err, c.messages);
        ASSERT_EQ(sect_specs.size(), 1u);
        const sect_spec *s = sect_specs[0];
        EXPECT_EQ(s->name, ".text");
        EXPECT_EQ(s->paddr, c.paddr);
        // start begins equal to paddr.
        EXPECT_EQ(s->start, c.paddr);
        EXPECT_EQ(s->datawidth, c.datawidth);
        EXPECT_EQ((s->flags & SPEC_BOOT) != 0, c.boot);
        // The boot mark is the only flag these calls can set.
        EXPECT_EQ(s->flags & ~SPEC_BOOT, 0);
        // Under a fresh configuration the page is 0, and scn and range stay null after
        // sect_finish.
        EXPECT_EQ(s->page, 0);
        EXPECT_EQ(s->scn, nullptr);
        EXPECT_EQ(s->range, nullptr);
    }
}

// A repeated exact name is dropped with all its parameters. The first entry keeps paddr 0x100, no
// flags and datawidth -1, and ".TEXT" is accepted as a different name.
TEST(Sections, DuplicateIsDroppedWithItsParameters) {
    fresh_config();
    sect_new(".text");
    sect_set_paddr(0x100);
    sect_finish();
    plain_entry(".TEXT"); // names compare exactly
    std::string err = stderr_of([] {
        sect_new(".text");
        sect_set_paddr(0x200);
        sect_set_boot();
        sect_set_datawidth(16);
        sect_finish();
    });
    EXPECT_EQ(err, ">> WARNING: duplicate section name '.text' (ignored)\n");
    ASSERT_EQ(sect_specs.size(), 2u);
    EXPECT_EQ(sect_specs[0]->name, ".text");
    EXPECT_EQ(sect_specs[0]->paddr, 0x100u);
    EXPECT_EQ(sect_specs[0]->flags, 0);
    EXPECT_EQ(sect_specs[0]->datawidth, -1);
    EXPECT_EQ(sect_specs[1]->name, ".TEXT");
}

// Duplicates are found wherever they sit among 3000 entries: first, middle and last. After
// memcfg_reset, ".s0" is accepted again and only its repeat is refused.
TEST(Sections, DuplicatesAmongManyEntriesAndAfterAReset) {
    // Names are checked against the entries the list holds now: a reset
    // forgets the names of the entries it empties.
    fresh_config();
    for (int i = 0; i < 3000; ++i) {
        plain_entry((".s" + std::to_string(i)).c_str());
    }
    std::string err = stderr_of([] {
        for (int i : {0, 1500, 2999}) {
            plain_entry((".s" + std::to_string(i)).c_str());
        }
    });
    EXPECT_EQ(err, ">> WARNING: duplicate section name '.s0' (ignored)\n"
                   ">> WARNING: duplicate section name '.s1500' (ignored)\n"
                   ">> WARNING: duplicate section name '.s2999' (ignored)\n");
    EXPECT_EQ(sect_specs.size(), 3000u);

    memcfg_reset();
    err = stderr_of([] {
        plain_entry(".s0");
        plain_entry(".s1");
        plain_entry(".s0");
    });
    EXPECT_EQ(err, ">> WARNING: duplicate section name '.s0' (ignored)\n");
    ASSERT_EQ(sect_specs.size(), 2u);
    EXPECT_EQ(sect_specs[0]->name, ".s0");
    EXPECT_EQ(sect_specs[1]->name, ".s1");
    memcfg_reset();
}

// A second SECTIONS directive reports an error but clears nothing, so ".b" is appended after ".a".
TEST(Sections, SecondDirectiveAppendsAfterTheError) {
    fresh_config();
    sections_begin();
    plain_entry(".a");
    std::string err = stderr_of([] {
        sections_begin();
        plain_entry(".b");
    });
    EXPECT_EQ(err, ">>   ERROR: SECTIONS directive redefined\n");
    ASSERT_EQ(sect_specs.size(), 2u);
    EXPECT_EQ(sect_specs[1]->name, ".b");
}

TEST(Sections, FirstDirectiveIsNoRedefinition) {
    fresh_config();
    EXPECT_EQ(stderr_of([] { sections_begin(); }), "");
}

// Without sect_new every operation is silent, even the illegal datawidth 12, and nothing is
// appended.
TEST(Sections, OperationsWithoutCurrentEntryDoNothing) {
    fresh_config();
    std::string err = stderr_of([] {
        sect_set_boot();
        sect_set_paddr(1);
        sect_set_datawidth(12);
        sect_finish();
    });
    EXPECT_EQ(err, "");
    EXPECT_TRUE(sect_specs.empty());
}

// cur_sect still points at the finished entry, unlike cur_range after range_finish.
TEST(Sections, FinishDoesNotClearTheCurrentEntry) {
    fresh_config();
    sect_new(".text");
    sect_finish();
    EXPECT_EQ(cur_sect, sect_specs[0]);
}

} // namespace
