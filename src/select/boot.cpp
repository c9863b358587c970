// Conversion order of the sections and the boot table writer.
#include "select/select.h"

#include "coff/coff.h"
#include "diag/diag.h"
#include "driver/settings.h"
#include "image/image.h"
#include "memcfg/memcfg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

uint32_t boot_addr = ALL_ONES;
boot_state_t boot_state = BOOT_IDLE;
int boot_count;

void select_reset() {
    exclude_list.clear();
    converted_count = 0;
    boot_addr = ALL_ONES;
    boot_state = BOOT_IDLE;
    boot_count = 0;
}

void boot_prepare() {
    if (rom_ranges.empty()) return;
    const rom_range *first = rom_ranges.front();
    if (conv_settings.bootorg == ALL_ONES) conv_settings.bootorg = first->origin;
    if (conv_settings.bootpage == static_cast<int32_t>(ALL_ONES))
        conv_settings.bootpage = first->page;
    boot_addr = conv_settings.bootorg;
}

namespace {

// A boot-loaded RAM-model .cinit gives one record per initialization record;
// it goes behind the other boot-loaded sections so their records come first.
bool is_boot_cinit(const sect_spec *e) {
    return (e->flags & SPEC_BOOT) && e->scn && coff_is_cinit_copy(*e->scn);
}

struct reorder {
    std::vector<coff_scn> scns;
    std::vector<int> moved_to; // old index -> new index, -1 while not moved

    reorder() : moved_to(coff_nscns, -1) { scns.reserve(coff_nscns); }

    void move(sect_spec *e) {
        int old = static_cast<int>(e->scn - coff_scns.data());
        if (moved_to[old] < 0) {
            moved_to[old] = static_cast<int>(scns.size());
            scns.push_back(coff_scns[old]);
        }
        e->flags |= SPEC_ORDERED;
        // Repointed only once the array is complete: push_back may reallocate.
    }
};

} // namespace

void order_sections() {
    reorder r;
    sect_spec *bootstrap = nullptr;
    if (conv_settings.has_bootstrap_section) {
        for (sect_spec *e : sect_specs) {
            if (e->scn && e->name == conv_settings.bootstrap_section) {
                bootstrap = e;
                break;
            }
        }
        if (!bootstrap)
            diag_message(MSG_FATAL, "bootstrap section %s not found",
                         conv_settings.bootstrap_section.c_str());
        r.move(bootstrap);
    }

    std::vector<sect_spec *> linked;
    for (sect_spec *e : sect_specs)
        if (e->scn && e != bootstrap) linked.push_back(e);
    std::stable_sort(linked.begin(), linked.end(), [](const sect_spec *a, const sect_spec *b) {
        if (a->page != b->page) return a->page < b->page;
        if (a->paddr != b->paddr) return a->paddr < b->paddr;
        return !is_boot_cinit(a) && is_boot_cinit(b);
    });
    for (sect_spec *e : linked)
        r.move(e);

    for (int i = 0; i < coff_nscns; ++i) {
        if (r.moved_to[i] < 0) {
            r.moved_to[i] = static_cast<int>(r.scns.size());
            r.scns.push_back(coff_scns[i]);
        }
    }

    std::vector<coff_scn> old = std::move(coff_scns);
    coff_scns = std::move(r.scns);
    for (sect_spec *e : sect_specs)
        if (e->scn) e->scn = &coff_scns[r.moved_to[e->scn - old.data()]];
}

void boot_write_field(uint32_t value, int width) {
    if (width > 4) {
        std::fputs(">> ERROR: field truncated - ABORT\n", stderr);
        diag_exit(1);
    }
    unsigned char field[4];
    store_target_value(value, field, width);
    boot_addr += image_place_bytes(field, static_cast<uint32_t>(width), boot_addr);
}

void boot_start_record(uint32_t dest, uint32_t nbytes) {
    boot_state = BOOT_WRITING;
    int k = ++boot_count;
    if (!conv_settings.has_bootstrap_section) {
        if (k == 1) boot_write_field(conv_settings.entry_point, 4);
    } else if (k == 2) {
        // The bootstrap record forms a table of its own; the entry point
        // heads the second table, which is still being written.
        boot_end_table();
        boot_state = BOOT_WRITING;
        boot_write_field(conv_settings.entry_point, 4);
    }
    boot_write_field(nbytes, 4);
    boot_write_field(dest, 4);
    boot_state = BOOT_OPEN;
}

void boot_end_table() {
    boot_state = BOOT_WRITING;
    sect_spec *saved = cur_sect;
    // The terminator is placed (and reported) as part of the last boot-loaded
    // section that reached a range.
    for (sect_spec *e : sect_specs)
        if ((e->flags & SPEC_BOOT) && e->range) cur_sect = e;
    boot_write_field(0, 4);
    cur_sect = saved;
    boot_state = BOOT_IDLE;
}
