// SECTIONS entries: the records the SECTIONS directive (or section selection)
// builds and the duplicate rule that keeps one entry per section name.
#include "memcfg/memcfg.h"
#include "memcfg/store.h"

#include "cmdfile/lexer.h"
#include "diag/diag.h"
#include "driver/settings.h"

#include <string>
#include <unordered_set>

std::vector<sect_spec *> sect_specs;
sect_spec *cur_sect = nullptr;

std::deque<sect_spec> spec_store;

void sections_begin() {
    lex_enter_directive();
    if (!sect_specs.empty()) diag_message(MSG_ERROR, "SECTIONS directive redefined");
}

void sect_new(const char *name) {
    sect_spec &s = spec_store.emplace_back();
    s.name = name;
    cur_sect = &s;
}

void sect_set_boot() {
    if (!cur_sect) return;
    if (cur_sect->flags & SPEC_BOOT)
        diag_message(MSG_ERROR, "bootflag reset for %s", cur_sect->name.c_str());
    else
        cur_sect->flags |= SPEC_BOOT;
}

// The first address wins, and a boot-loaded entry takes none: its data goes
// to the boot table, not to an address of its own.
void sect_set_paddr(uint32_t addr) {
    if (!cur_sect) return;
    if (cur_sect->paddr != ALL_ONES || (cur_sect->flags & SPEC_BOOT))
        diag_message(MSG_ERROR, "physical address redefined for %s", cur_sect->name.c_str());
    else
        cur_sect->paddr = addr;
    cur_sect->start = cur_sect->paddr;
}

void sect_set_datawidth(int32_t bits) {
    if (!cur_sect) return;
    if (cur_sect->datawidth != -1)
        diag_message(MSG_ERROR, "datawidth redefined for %s", cur_sect->name.c_str());
    if (width_is_legal(bits))
        cur_sect->datawidth = bits / 8;
    else
        diag_message(MSG_WARNING, "illegal datawidth of %d specified for %s", bits,
                     cur_sect->name.c_str());
}

// The names of the entries in sect_specs, so that the duplicate test does not
// compare with every entry. sect_finish is the only way into the list and
// memcfg_reset the only way out, so the two keep it beside the list.
std::unordered_set<std::string> spec_names;

void sect_finish() {
    if (!cur_sect) return;
    if (spec_names.count(cur_sect->name) != 0) {
        diag_message(MSG_WARNING, "duplicate section name '%s' (ignored)", cur_sect->name.c_str());
        return;
    }
    sect_specs.push_back(cur_sect);
    spec_names.insert(cur_sect->name);
}
