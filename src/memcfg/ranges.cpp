// ROMS ranges: the records the ROMS directive builds, their setters and the
// completion that checks addresses and keeps the list in order.
#include "memcfg/memcfg.h"
#include "memcfg/store.h"

#include "cmdfile/lexer.h"
#include "diag/diag.h"
#include "driver/settings.h"

#include <bit>
#include <cstring>

// Holds only ranges that range_finish has completed, in that order; range_finish also links each
// one to the one before through next, so this list and the next chain name the same ranges in the
// same order.
std::vector<rom_range *> rom_ranges;
rom_range *cur_range = nullptr;
int32_t cur_page = 0;

// Records are handed out as plain pointers and must stay put for the whole
// run, also those abandoned by error recovery; a deque never moves them.
std::deque<rom_range> range_store;

void roms_begin() {
    lex_enter_directive();
    cur_page = 0;
    if (!rom_ranges.empty()) diag_message(MSG_ERROR, "ROMS directive redefined");
    cur_range = nullptr;
}

// The record lives in range_store but is not part of rom_ranges until range_finish runs.
void range_new(const char *name) {
    rom_range &r = range_store.emplace_back();
    // strncpy leaves no terminator when the name has 31 or more characters, so the next line
    // writes one; longer names are cut to 31.
    std::strncpy(r.name, name, RANGE_NAME_MAX);
    r.name[RANGE_NAME_MAX] = '\0';
    r.page = cur_page;
    cur_range = &r;
}

void range_set_origin(uint32_t value) {
    if (!cur_range) return;
    if (cur_range->origin != ALL_ONES)
        diag_message(MSG_ERROR, "origin redefined for %s", cur_range->name);
    // The value is stored even after the redefinition error, so the last value given is the one
    // kept.
    cur_range->origin = value;
}

void range_set_length(uint32_t value) {
    if (!cur_range) return;
    if (cur_range->length != ALL_ONES)
        diag_message(MSG_ERROR, "length redefined for %s", cur_range->name);
    cur_range->length = value;
}

void range_set_romwidth(int32_t bits) {
    if (!cur_range) return;
    if (cur_range->romwidth != -1)
        diag_message(MSG_ERROR, "width redefined for %s", cur_range->name);
    // An illegal width leaves romwidth at -1, and config_finish then puts the settings' width in
    // its place.
    if (width_is_legal(bits))
        cur_range->romwidth = bits / 8;
    else
        diag_message(MSG_WARNING, "illegal width of %d specified for %s", bits, cur_range->name);
}

void range_set_memwidth(int32_t bits) {
    if (!cur_range) return;
    if (cur_range->memwidth != -1)
        diag_message(MSG_ERROR, "memory width redefined for %s", cur_range->name);
    // The unsigned cast makes a negative width warn here too: -8 becomes 0xFFFFFFF8, which is
    // above 32.
    if (static_cast<uint32_t>(bits) > 32)
        diag_message(MSG_WARNING, "memwidth(%ld) is greater than target width(%d)",
                     static_cast<long>(bits), 32);
    if (width_is_legal(bits))
        cur_range->memwidth = bits / 8;
    else
        diag_message(MSG_WARNING, "illegal memory width of %d specified for %s", bits,
                     cur_range->name);
}

void range_set_fill(uint32_t value) {
    if (!cur_range) return;
    if (cur_range->fill_set) diag_message(MSG_ERROR, "fill redefined for %s", cur_range->name);
    cur_range->fill_set = true;
    cur_range->fill = value;
}

void range_add_file(const char *name) {
    if (!cur_range) return;
    cur_range->files.emplace_back(name);
    ++cur_range->nfiles;
}

void range_finish() {
    rom_range *r = cur_range;
    if (!r) return;
    if (r->origin == ALL_ONES) {
        r->origin = 0;
        if (conv_settings.image)
            diag_message(MSG_ERROR, "origin missing on %s (required for -image)", r->name);
    }
    if (r->length == ALL_ONES) {
        r->end = ALL_ONES;
        // With origin 0 this wraps: 0xFFFFFFFF - 0 + 1 is 0 as a 32-bit value.
        r->length = r->end - r->origin + 1;
        if (conv_settings.image)
            diag_message(MSG_ERROR, "length missing on %s (required for -image)", r->name);
    } else {
        // Origin 0x1000 with length 0x100 gives end 0x10FF; origin 0xFFFFFF00 with length 0x200
        // wraps to end 0xFF, which is below the origin and is reported.
        r->end = r->origin + r->length - 1;
        if (r->end < r->origin) diag_message(MSG_ERROR, "invalid length on %s", r->name);
    }
    r->cur_addr = r->origin;

    if (!rom_ranges.empty()) {
        rom_range *prev = rom_ranges.back();
        // Pages must not go down, and within a page the previous end must not lie above the new
        // origin; an end equal to the origin passes. The range is appended even after the error.
        if (prev->page > r->page || (prev->page == r->page && prev->end > r->origin))
            diag_message(MSG_ERROR, "memory ranges %s and %s out of order", prev->name, r->name);
        prev->next = r;
    }
    rom_ranges.push_back(r);
    // Cleared so that the setters, which return on a null cur_range, ignore anything given after
    // completion.
    cur_range = nullptr;
}

// A negative width is refused although its bit pattern may be a power of two.
bool width_is_legal(int32_t bits) {
    // 16 passes; 24 is a multiple of 8 but has two bits set, so it fails.
    return bits > 0 && bits % 8 == 0 && std::has_single_bit(static_cast<uint32_t>(bits));
}

void memcfg_reset() {
    rom_ranges.clear();
    cur_range = nullptr;
    cur_page = 0;
    range_store.clear();
    sect_specs.clear();
    spec_names.clear();
    cur_sect = nullptr;
    spec_store.clear();
}
