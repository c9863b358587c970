// Section selection: which input sections are converted, at which address,
// page and data width.
#include "select/select.h"

#include "coff/coff.h"
#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "image/image.h"
#include "memcfg/memcfg.h"

#include <string>
#include <unordered_map>

int converted_count;

namespace {

// The first input section of each name in header order, so that resolving
// an entry does not compare its name with every section's.
std::unordered_map<std::string, int> first_of_name;

void index_section_names() {
    first_of_name.clear();
    first_of_name.reserve(static_cast<std::size_t>(coff_nscns));
    for (int i = 0; i < coff_nscns; ++i)
        first_of_name.emplace(coff_scn_name(coff_scns[i]), i);
}

// First input section in header order with this name, or null.
coff_scn *find_section(const std::string &name) {
    auto it = first_of_name.find(name);
    return it == first_of_name.end() ? nullptr : &coff_scns[it->second];
}

bool is_linker_fill(const coff_scn &scn) {
    return coff_scn_name(scn).compare(0, 5, "$fill") == 0;
}

// A fill section belongs to a range when all of its bytes lie inside it. The
// comparison is done in 64 bits so a section ending at 0xFFFFFFFF is admitted
// and no sum wraps; an empty section counts as its first address only.
bool fill_inside(const coff_scn &scn, const rom_range &range) {
    uint64_t first = scn.s_paddr;
    uint64_t last = scn.s_size ? first + scn.s_size - 1 : first;
    return first >= range.origin && last <= range.end;
}

void add_linker_fill_entries() {
    for (int i = 0; i < coff_nscns; ++i) {
        const coff_scn &scn = coff_scns[i];
        if (!is_linker_fill(scn)) continue;
        for (rom_range *range : rom_ranges) {
            if (fill_inside(scn, *range)) {
                sect_new(coff_scn_name(scn).c_str());
                sect_finish();
                break;
            }
        }
    }
}

void resolve_entry(sect_spec *e) {
    // A width below one byte cannot come from the setters; it is read as
    // "not given" so byte reversal never works on empty groups.
    if (e->datawidth < 1) e->datawidth = conv_settings.datawidth;
    if (e->datawidth < 1) e->datawidth = 1;

    coff_scn *scn = find_section(e->name);
    if (!scn) {
        diag_message(MSG_WARNING, "section %s not found in %s", e->name.c_str(), coff_name.c_str());
        return;
    }
    if (scn->s_scnptr == 0 || scn->s_size == 0 || (scn->s_flags & (STYP_DSECT | STYP_NOLOAD)))
        return;

    const coff_scn *source = scn;
    if (coff_is_cinit_copy(*scn)) {
        if (conv_settings.image && !(e->flags & SPEC_BOOT)) {
            diag_message(MSG_WARNING, "can't convert RAM-model .cinit with -image");
            return;
        }
        e->flags |= SPEC_RAM_CINIT;
        if (const coff_scn *bss = find_section(".bss")) source = bss;
    }

    e->scn = scn;
    ++converted_count;

    if (e->flags & SPEC_BOOT) {
        e->paddr = e->start = conv_settings.bootorg;
        e->page = conv_settings.bootpage;
    } else {
        if (e->paddr == ALL_ONES) e->paddr = e->start = source->s_vaddr;
        e->page = source->s_page;
    }
}

} // namespace

void select_sections() {
    if (sect_specs.empty()) {
        bool bootsection = conv_settings.boot && conv_settings.has_bootsection_name;
        if (bootsection) {
            sect_new(conv_settings.bootsection_name.c_str());
            sect_set_paddr(conv_settings.bootsection_addr);
            sect_finish();
        }
        for (int i = 0; i < coff_nscns; ++i) {
            std::string name = coff_scn_name(coff_scns[i]);
            if (bootsection && name == conv_settings.bootsection_name) continue;
            if (exclude_match(name.c_str())) continue;
            sect_new(name.c_str());
            if (conv_settings.boot) sect_set_boot();
            sect_finish();
        }
    } else if (conv_settings.boot) {
        diag_message(MSG_WARNING, "-boot option ignored and overridden by SECTIONS directive");
    }
    resolve_sections();
    order_sections();
    // The entry list and the section array are final from here on.
    image_index_entries();
}

void resolve_sections() {
    converted_count = 0;
    if (conv_settings.linkerfill) add_linker_fill_entries();
    index_section_names();
    for (sect_spec *e : sect_specs)
        resolve_entry(e);
    first_of_name.clear();
}
