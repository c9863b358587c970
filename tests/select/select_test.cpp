// Section selection and conversion order over hand-built section tables.
#include "coff/coff.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"
#include "select/select.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One row of a hand-built section table: a name and an address are enough, and the rest defaults
// to a 4-byte section with data, on page 0, with no flags.
struct sdef {
    const char *name;
    uint32_t vaddr;
    uint32_t size = 4;
    uint32_t flags = 0;
    uint16_t page = 0;
    bool no_data = false;
};

void input(const std::vector<sdef> &defs) {
    // Replaces the whole global table, so each call starts from the given rows alone.
    coff_scns.clear();
    for (const sdef &d : defs) {
        coff_scn s{};
        // The name is copied without its terminator and cut to the field's size; s{} leaves the
        // bytes after a shorter name zero.
        std::memcpy(s.s_name, d.name, std::min(std::strlen(d.name), sizeof s.s_name));
        s.s_paddr = s.s_vaddr = d.vaddr;
        s.s_size = d.size;
        // A zero data pointer is what marks a section as holding no data, as the .bss rows show by
        // staying unconverted; rows with data get a nonzero pointer.
        s.s_scnptr = d.no_data ? 0 : 0x200;
        s.s_flags = d.flags;
        s.s_page = d.page;
        coff_scns.push_back(s);
    }
    // Kept in step with the vector, because the checks below bound section pointers by both.
    coff_nscns = static_cast<int>(coff_scns.size());
}

void range(const char *name, uint32_t origin, uint32_t length) {
    range_new(name);
    range_set_origin(origin);
    range_set_length(length);
    range_finish();
}

// SECTIONS directive entries, each optionally with an address and boot mark.
void directive(const std::vector<std::string> &names) {
    // Entries made here carry only a name; tests that need an address, a width or a boot mark call
    // the sect_ functions themselves.
    for (const std::string &n : names) {
        sect_new(n.c_str());
        sect_finish();
    }
}

sect_spec *entry_named(const std::string &name) {
    for (sect_spec *e : sect_specs)
        if (e->name == name) return e;
    return nullptr;
}

std::vector<std::string> spec_names() {
    std::vector<std::string> out;
    for (const sect_spec *e : sect_specs)
        out.push_back(e->name);
    return out;
}

// Section names in conversion order (the array after ordering).
std::vector<std::string> order() {
    std::vector<std::string> out;
    for (const coff_scn &s : coff_scns)
        out.push_back(coff_scn_name(s));
    return out;
}

std::string unwrap(const std::string &err) {
    return unwrap_messages(err);
}

struct Select : ::testing::Test {
    void SetUp() override {
        set_defaults();
        coff_name = "prog.out";
    }
    // Returns what select_sections wrote to stderr, unwrapped, so a test can compare the exact
    // warning text or an empty string.
    std::string run() {
        testing::internal::CaptureStderr();
        select_sections();
        return unwrap(testing::internal::GetCapturedStderr());
    }
};

} // namespace

// Of the six rows only .text and .data are converted. .bss has no data, .dummy and .noload carry
// flags that keep them out, and .empty has size 0. Without a directive all six still get an entry,
// in file order, with no section linked.
TEST_F(Select, EverySectionWithDataAtItsLoadAddressAndPage) {
    conv_settings.datawidth = 2;
    input({{".text", 0x1000, 8, 0, 1},
           {".data", 0x200},
           {".bss", 0x300, 16, 0, 0, true},
           {".dummy", 0x400, 4, STYP_DSECT},
           {".noload", 0x500, 4, STYP_NOLOAD},
           {".empty", 0x600, 0}});
    EXPECT_EQ(run(), "");
    EXPECT_EQ(spec_names(),
              (std::vector<std::string>{".text", ".data", ".bss", ".dummy", ".noload", ".empty"}));
    EXPECT_EQ(converted_count, 2);
    const sect_spec *text = entry_named(".text");
    EXPECT_EQ(text->paddr, 0x1000u);
    EXPECT_EQ(text->start, 0x1000u);
    EXPECT_EQ(text->page, 1);
    EXPECT_EQ(text->datawidth, 2);
    for (const char *unlinked : {".bss", ".dummy", ".noload", ".empty"})
        EXPECT_EQ(entry_named(unlinked)->scn, nullptr) << unlinked;
    // Page before address; unconverted sections keep their order behind.
    EXPECT_EQ(order(),
              (std::vector<std::string>{".data", ".text", ".bss", ".dummy", ".noload", ".empty"}));
    // After reordering, each linked entry must still point into the table at a section of its own
    // name, so the links follow the moved rows.
    for (const sect_spec *e : sect_specs) {
        if (!e->scn) continue;
        EXPECT_EQ(coff_scn_name(*e->scn), e->name);
        EXPECT_TRUE(e->scn >= coff_scns.data() && e->scn < coff_scns.data() + coff_nscns);
        EXPECT_TRUE(e->flags & SPEC_ORDERED);
    }
}

TEST_F(Select, ExcludePatternsKeepSectionsOut) {
    // A star at either end of a pattern matches any text there, the empty text included, so .debug
    // itself is dropped along with .debug_line.
    exclude_add(".debug*");
    exclude_add("*.cinit");
    input({{".text", 0}, {".debug_line", 0x10}, {".debug", 0x20}, {"my.cinit", 0x30}});
    EXPECT_EQ(run(), "");
    EXPECT_EQ(spec_names(), (std::vector<std::string>{".text"}));
}

TEST_F(Select, ExcludeHasNoEffectWithSectionsDirective) {
    exclude_add(".debug*");
    input({{".text", 0}, {".debug", 0x20}});
    // With .debug named in the directive it is the only converted section, and with unconverted
    // .text placed behind it, it ends up first in the table.
    directive({".debug"});
    EXPECT_EQ(run(), "");
    EXPECT_EQ(entry_named(".debug")->scn, &coff_scns[0]);
}

TEST_F(Select, BootMarksAllButTheBootSection) {
    // The boot section named by the settings goes to the front of the list at bootsection_addr
    // 0x8000, unmarked, and its page stays 0. Every other section is boot-marked and placed at
    // bootorg 0x4000 on bootpage 2.
    conv_settings.boot = true;
    conv_settings.has_bootsection_name = true;
    conv_settings.bootsection_name = ".boot";
    conv_settings.bootsection_addr = 0x8000;
    conv_settings.bootorg = 0x4000;
    conv_settings.bootpage = 2;
    input({{".text", 0x100}, {".boot", 0x10}, {".data", 0x200}});
    EXPECT_EQ(run(), "");
    EXPECT_EQ(spec_names(), (std::vector<std::string>{".boot", ".text", ".data"}));
    const sect_spec *boot = entry_named(".boot");
    EXPECT_FALSE(boot->flags & SPEC_BOOT);
    EXPECT_EQ(boot->paddr, 0x8000u);
    EXPECT_EQ(boot->page, 0);
    for (const char *name : {".text", ".data"}) {
        const sect_spec *e = entry_named(name);
        EXPECT_TRUE(e->flags & SPEC_BOOT) << name;
        EXPECT_EQ(e->paddr, 0x4000u) << name;
        EXPECT_EQ(e->start, 0x4000u) << name;
        EXPECT_EQ(e->page, 2) << name;
    }
    // Boot-loaded sections stay together in list order at the table's place.
    EXPECT_EQ(order(), (std::vector<std::string>{".boot", ".text", ".data"}));
}

TEST_F(Select, BootSectionWithoutBootHasNoEffect) {
    // bootsection_name and its address act only together with boot: here .boot keeps its list
    // place and its own address 0x10.
    conv_settings.has_bootsection_name = true;
    conv_settings.bootsection_name = ".boot";
    conv_settings.bootsection_addr = 0x8000;
    input({{".text", 0x100}, {".boot", 0x10}});
    EXPECT_EQ(run(), "");
    EXPECT_EQ(spec_names(), (std::vector<std::string>{".text", ".boot"}));
    EXPECT_EQ(entry_named(".boot")->paddr, 0x10u);
}

TEST_F(Select, BootIsOverriddenBySectionsDirective) {
    conv_settings.boot = true;
    input({{".text", 0x100}, {".data", 0x200}});
    directive({".text"});
    EXPECT_EQ(run(), ">> WARNING: -boot option ignored and overridden by SECTIONS directive\n");
    EXPECT_EQ(spec_names(), (std::vector<std::string>{".text"}));
    EXPECT_FALSE(entry_named(".text")->flags & SPEC_BOOT);
}

TEST_F(Select, DirectiveEntriesAddressesAndMissingSections) {
    // A missing name only warns. A boot mark replaces the given address 0x100 with bootorg 0x9000.
    // A width of 32 is stored by the entry as 4, one eighth of it. Of the two rows named .text,
    // the entry links the first.
    conv_settings.bootorg = 0x9000;
    input({{".text", 0x100}, {".data", 0x200}, {".text", 0x300}});
    directive({".nosuch"});
    sect_new(".data");
    sect_set_paddr(0x100);
    sect_set_boot();
    sect_finish();
    sect_new(".text");
    sect_set_paddr(0x40);
    sect_set_datawidth(32);
    sect_finish();
    EXPECT_EQ(run(), ">> WARNING: section .nosuch not found in prog.out\n");
    EXPECT_EQ(converted_count, 2);
    EXPECT_EQ(entry_named(".data")->paddr, 0x9000u); // boot mark overrides the address
    EXPECT_EQ(entry_named(".text")->paddr, 0x40u);
    EXPECT_EQ(entry_named(".text")->datawidth, 4);
    EXPECT_EQ(entry_named(".text")->scn->s_vaddr, 0x100u); // the first of two sections so named
}

TEST_F(Select, RamModelCinitTakesTheAddressOfBss) {
    struct row {
        const char *what;
        bool image, boot, with_bss;
        uint32_t given_paddr;
        const char *err;
        bool linked;
        uint32_t paddr;
        int32_t page;
    };
    // Each row is a .cinit marked STYP_COPY. Outside image mode it takes the address 0x3000 and
    // page 1 of .bss; a given address keeps the page of .bss; without .bss it keeps its own 0x900
    // on page 0. Image mode refuses it unless it is boot-marked, in which case bootorg 0x7000 and
    // bootpage 3 apply.
    const row rows[] = {
        {"at .bss", false, false, true, ALL_ONES, "", true, 0x3000, 1},
        {"given address, page of .bss", false, false, true, 0x50, "", true, 0x50, 1},
        {"no .bss: its own load address", false, false, false, ALL_ONES, "", true, 0x900, 0},
        {"image mode refuses it", true, false, true, ALL_ONES,
         ">> WARNING: can't convert RAM-model .cinit with -image\n", false, ALL_ONES, 0},
        {"image mode boot-loaded", true, true, true, ALL_ONES, "", true, 0x7000, 3},
    };
    for (const row &r : rows) {
        SetUp();
        conv_settings.image = r.image;
        conv_settings.bootorg = 0x7000;
        conv_settings.bootpage = 3;
        std::vector<sdef> defs = {{".cinit", 0x900, 16, STYP_COPY}};
        if (r.with_bss) defs.push_back({".bss", 0x3000, 64, 0, 1, true});
        input(defs);
        sect_new(".cinit");
        if (r.given_paddr != ALL_ONES) sect_set_paddr(r.given_paddr);
        if (r.boot) sect_set_boot();
        sect_finish();
        EXPECT_EQ(run(), r.err) << r.what;
        const sect_spec *e = entry_named(".cinit");
        EXPECT_EQ(e->scn != nullptr, r.linked) << r.what;
        EXPECT_EQ(e->paddr, r.paddr) << r.what;
        EXPECT_EQ(e->page, r.page) << r.what;
        // SPEC_RAM_CINIT is expected exactly on the rows where the section gets linked.
        EXPECT_EQ(bool(e->flags & SPEC_RAM_CINIT), r.linked) << r.what;
    }
}

TEST_F(Select, CinitWithoutCopyFlagIsAnOrdinarySection) {
    // Without STYP_COPY, .cinit keeps its own address even though a .bss is present.
    input({{".cinit", 0x900, 16}, {".bss", 0x3000, 64, 0, 0, true}});
    EXPECT_EQ(run(), "");
    EXPECT_EQ(entry_named(".cinit")->paddr, 0x900u);
    EXPECT_FALSE(entry_named(".cinit")->flags & SPEC_RAM_CINIT);
}

TEST_F(Select, LinkerFillSectionsInsideARange) {
    conv_settings.linkerfill = true;
    // TOP reaches the top of the 32-bit space: its origin plus its length is 2^32, which does not
    // fit in 32 bits, yet $fill3 is expected inside it all the same.
    range("LOW", 0x0, 0x100);
    range("TOP", 0xFFFFFF00, 0x100);
    input({{".text", 0x0},
           {"$fill1", 0xF0, 0x10},       // ends on the range's last address
           {"$fill2", 0xF8, 0x10},       // runs past it
           {"$fill3", 0xFFFFFFF0, 0x10}, // ends at 0xFFFFFFFF
           {"$fill4", 0x1000, 0x10}});   // in no range
    directive({".text"});
    EXPECT_EQ(run(), "");
    // Fill sections inside a range are added after the directive's entries without being named
    // there and without a boot mark, so three sections are converted.
    EXPECT_EQ(spec_names(), (std::vector<std::string>{".text", "$fill1", "$fill3"}));
    EXPECT_FALSE(entry_named("$fill1")->flags & SPEC_BOOT);
    EXPECT_EQ(converted_count, 3);
}

TEST_F(Select, LinkerFillWithoutDirectiveRepeatsTheEntry) {
    conv_settings.linkerfill = true;
    range("LOW", 0x0, 0x100);
    input({{".text", 0x0}, {"$fill1", 0x10, 0x10}});
    // Without a directive every section already has an entry, so the fill section is offered a
    // second time; the warning reports it and the list keeps one entry.
    EXPECT_EQ(run(), ">> WARNING: duplicate section name '$fill1' (ignored)\n");
    EXPECT_EQ(spec_names(), (std::vector<std::string>{".text", "$fill1"}));
}

TEST_F(Select, DataWidthZeroReadsAsNotGiven) {
    conv_settings.datawidth = 2;
    input({{".text", 0x0}});
    directive({".text"});
    sect_specs[0]->datawidth = 0;
    run();
    EXPECT_EQ(sect_specs[0]->datawidth, 2);
}

using Order = Select;

TEST_F(Order, BootstrapFirstThenPageAndAddress) {
    conv_settings.has_bootstrap_section = true;
    conv_settings.bootstrap_section = ".boot";
    // The bootstrap section goes first, whatever its address. Then come page 0 sections in address
    // order (.lo at 0x200 before .hi at 0x1000), then page 1, where .p1 comes last despite its
    // address 0.
    input({{".hi", 0x1000}, {".lo", 0x200}, {".boot", 0x5000}, {".p1", 0x0, 4, 0, 1}});
    EXPECT_EQ(run(), "");
    EXPECT_EQ(order(), (std::vector<std::string>{".boot", ".lo", ".hi", ".p1"}));
}

TEST_F(Order, BootLoadedRamCinitComesLastAmongEquals) {
    conv_settings.boot = true;
    conv_settings.bootorg = 0x100;
    // With boot set, all three sections share bootorg 0x100 and the same page. .cinit, listed
    // first, is a RAM-model table and moves behind the other two.
    input({{".cinit", 0x900, 16, STYP_COPY}, {".text", 0x0}, {".data", 0x10}});
    EXPECT_EQ(run(), "");
    EXPECT_EQ(order(), (std::vector<std::string>{".text", ".data", ".cinit"}));
}

TEST_F(Order, TiesKeepListOrder) {
    // Page and address are equal, so the sort keeps list order and .b stays ahead of .a.
    input({{".b", 0x100}, {".a", 0x100}});
    EXPECT_EQ(run(), "");
    EXPECT_EQ(order(), (std::vector<std::string>{".b", ".a"}));
}

TEST_F(Order, MissingBootstrapSectionIsFatal) {
    conv_settings.has_bootstrap_section = true;
    conv_settings.bootstrap_section = ".nosuch";
    input({{".text", 0x0}});
    // EXPECT_EXIT runs the call in a child; the anchored pattern requires this one line and
    // nothing else on stderr.
    EXPECT_EXIT(select_sections(), testing::ExitedWithCode(1),
                "^>> FATAL ERROR: bootstrap section .nosuch not found \\(aborting\\)\n$");
}

TEST_F(Order, BootstrapMustBeConverted) {
    conv_settings.has_bootstrap_section = true;
    conv_settings.bootstrap_section = ".boot";
    // The bootstrap section exists but has no data, so it is not converted and is reported as not
    // found.
    input({{".text", 0x0}, {".boot", 0x10, 4, 0, 0, true}});
    EXPECT_EXIT(select_sections(), testing::ExitedWithCode(1), "bootstrap section .boot not found");
}

TEST(BootPrepare, TableStartsAtTheFirstRange) {
    struct row {
        uint32_t bootorg;
        int32_t bootpage;
        uint32_t addr;
        int32_t page;
    };
    // bootorg all ones takes the first range's origin 0x2000. bootpage -1 takes cur_page 5, while
    // page 0 stays 0. A given 0x100 on page 7 is kept. The result is written back to the settings
    // too.
    const row rows[] = {
        {ALL_ONES, 0, 0x2000, 0},
        {ALL_ONES, -1, 0x2000, 5},
        {0x100, 7, 0x100, 7},
    };
    for (const row &r : rows) {
        set_defaults();
        cur_page = 5;
        range("A", 0x2000, 0x100);
        conv_settings.bootorg = r.bootorg;
        conv_settings.bootpage = r.bootpage;
        boot_prepare();
        EXPECT_EQ(boot_addr, r.addr);
        EXPECT_EQ(conv_settings.bootorg, r.addr);
        EXPECT_EQ(conv_settings.bootpage, r.page);
    }
}

TEST(SelectReset, ClearsExclusionsAndBootState) {
    set_defaults();
    exclude_add(".x");
    boot_addr = 0x10;
    boot_state = BOOT_OPEN;
    boot_count = 3;
    select_reset();
    EXPECT_TRUE(exclude_list.empty());
    EXPECT_EQ(boot_addr, ALL_ONES);
    EXPECT_EQ(boot_state, BOOT_IDLE);
    EXPECT_EQ(boot_count, 0);
}
