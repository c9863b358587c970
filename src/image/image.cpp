// Image builder: places section data into the ROM ranges through the output
// engine, pads runs to whole memory words, fills gaps in image mode, packs
// boot-loaded data into the boot table and reports data that has no place.
#include "image/image.h"

#include "coff/coff.h"
#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "mapfile/mapfile.h"
#include "memcfg/memcfg.h"
#include "output/output.h"
#include "select/select.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Chunks of copy ".cinit" sections seen this run: only the first announces
// the table.
uint32_t cinit_chunks;

// Bytes of fill written per call: a whole number of pattern cycles.
constexpr uint64_t FILL_BLOCK = 64 * 1024;

// A run being placed: the caller's bytes followed by an owned tail that holds
// the last memory word completed with pad bytes. Positions are logical
// offsets into head + tail.
struct run {
    const unsigned char *head;
    uint64_t head_len;
    std::vector<unsigned char> tail;
    uint64_t pos = 0;

    uint64_t total() const { return head_len + tail.size(); }
    uint64_t left() const { return total() - pos; }

    // Extends the run with pad bytes pad[0 .. count).
    void append(const unsigned char *pad, uint64_t count) {
        tail.insert(tail.end(), pad, pad + count);
    }
};

const char *spec_name() {
    return cur_sect ? cur_sect->name.c_str() : "";
}

// The page the data being placed belongs to. Only the boot table terminator
// can be written without an entry; it belongs to the boot table's page.
int32_t spec_page() {
    return cur_sect ? cur_sect->page : conv_settings.bootpage;
}

uint32_t mem_width(const rom_range *r) {
    return r->memwidth < 1 ? 1u : uint32_t(r->memwidth);
}

// Fill value of the range in the order the output engine expects: four bytes
// in target order, repeated over a memory word of more than four bytes.
std::vector<unsigned char> fill_pattern(const rom_range *r) {
    uint32_t n = std::max<uint32_t>(4, mem_width(r));
    std::vector<unsigned char> pattern(n);
    store_target_value(r->fill, pattern.data(), 4);
    for (uint32_t i = 4; i < n; ++i)
        pattern[i] = pattern[i - 4];
    out_order_bytes(pattern.data(), n);
    return pattern;
}

// Bytes that bring n up to a multiple of m.
uint64_t pad_to(uint64_t n, uint64_t m) {
    return (m - n % m) % m;
}

// Writes k bytes of the run from position `from`: the caller's bytes as they
// lie, continued by pad bytes from the tail.
void write_part(const run &rn, uint64_t from, uint64_t k) {
    uint64_t in_head = from < rn.head_len ? std::min(k, rn.head_len - from) : 0;
    const unsigned char *pad =
        k > in_head ? rn.tail.data() + (from + in_head - rn.head_len) : nullptr;
    out_write_target(rn.head + from, in_head, pad, k - in_head);
}

void pad_run(run &rn, const rom_range *r) {
    uint32_t mw = mem_width(r);
    uint64_t len = rn.left();
    uint32_t rem = uint32_t(len % mw);
    if (rem == 0) return;
    std::vector<unsigned char> pattern = fill_pattern(r);
    uint32_t pad = mw - rem;
    rn.append(pattern.data() + rem, pad);
    diag_message(MSG_WARNING,
                 "section '%s' was padded by %d bytes to a size of %d to satisfy the specified "
                 "memory width of %d",
                 spec_name(), int(pad), int32_t(uint32_t(len + pad)), int(mw));
}

// Memory words of fill from the range's position through limit, stopping at
// the top of the address space.
uint64_t fill_word_count(const rom_range *r, uint32_t limit) {
    const uint64_t mw = mem_width(r);
    const uint64_t start = r->cur_addr;
    const uint64_t to_limit = (uint64_t(limit) - start) / mw + 1;
    const uint64_t to_top = ((uint64_t(1) << 32) - start + mw - 1) / mw;
    return std::min(to_limit, to_top);
}

// The fill words one after the other, enough for `bytes` but no more than
// about a block: each
// word takes the pattern from where the last one ended, and a word that
// would run past the pattern's fourth byte starts it over (a 3-byte word at
// the fourth byte goes on with the first ones instead of reading past).
std::vector<unsigned char> fill_block(const rom_range *r, uint64_t bytes) {
    std::vector<unsigned char> pattern = fill_pattern(r);
    const uint32_t mw = mem_width(r);
    if (mw < 4) {
        pattern.resize(4 + mw);
        for (std::size_t i = 4; i < pattern.size(); ++i)
            pattern[i] = pattern[i - 4];
    }
    // Words until the pattern is back at its first byte: the block is a
    // whole number of these cycles, so it can be written again and again.
    uint32_t cycle_words = 0;
    uint32_t k = 0;
    do {
        ++cycle_words;
        k += mw;
        if (k >= 4) k = 0;
    } while (k != 0);
    const uint64_t cycle = uint64_t(cycle_words) * mw;
    const uint64_t cycles = (std::min(bytes, FILL_BLOCK) + cycle - 1) / cycle;
    std::vector<unsigned char> block(cycles * cycle);
    k = 0;
    for (std::size_t at = 0; at < block.size(); at += mw) {
        if (k >= 4) k = 0;
        std::memcpy(block.data() + at, pattern.data() + k, mw);
        k += mw;
    }
    return block;
}

// Writes `words` memory words of fill at the range's position; true when the
// fill reached the top of the address space.
bool fill_words(rom_range *r, uint64_t words) {
    const uint64_t mw = mem_width(r);
    const bool wrapped = r->cur_addr + words * mw >= (uint64_t(1) << 32);
    const std::vector<unsigned char> block = fill_block(r, words * mw);
    for (uint64_t left = words * mw; left > 0;) {
        const uint64_t c = std::min<uint64_t>(left, block.size());
        out_write_words(block.data(), uint32_t(c));
        left -= c;
    }
    return wrapped;
}

uint32_t place_run(run &rn, uint32_t addr) {
    uint32_t placed = 0;
    while (rn.left() > 0) {
        rom_range *r = cur_range;
        if (r) {
            if (r->cur_addr > r->end) {
                image_next_range();
                continue;
            }
            if (spec_page() > r->page) {
                image_fill_to(r->end);
                continue;
            }
            if (spec_page() == r->page) {
                if (addr > r->cur_addr) {
                    image_fill_to(addr <= r->end ? addr - 1 : r->end);
                    continue;
                }
                if (addr == r->cur_addr) {
                    pad_run(rn, r);
                    uint64_t len = rn.left();
                    if (cur_sect && cur_sect->range != r) {
                        cur_sect->range = r;
                        cur_sect->start = r->cur_addr;
                    }
                    uint64_t k = uint32_t(r->end - r->cur_addr + 1);
                    if (k == 0 || k >= len) k = len;
                    write_part(rn, rn.pos, k);
                    rn.pos += k;
                    placed += uint32_t(k);
                    addr = r->cur_addr;
                    if (cur_sect) cur_sect->end_addr = r->cur_addr - 1;
                    if (r->cur_addr > r->end || r->cur_addr == 0) image_next_range();
                    continue;
                }
            }
        }
        // Misplaced: below the current position, on a lower page, or past
        // the last range.
        image_report_misplaced(addr);
        if (!r || spec_page() != r->page) return placed;
        uint32_t skip = r->cur_addr - addr;
        if (skip >= rn.left()) return placed;
        rn.pos += skip;
        addr = r->cur_addr;
    }
    return placed;
}

// The first entry of each input section, so that every chunk of data finds
// its entry without a walk over all entries. Built by image_index_entries
// once the entry list and the section array are final.
std::unordered_map<const coff_scn *, sect_spec *> first_entry;

sect_spec *entry_of(const coff_scn *scn) {
    auto it = first_entry.find(scn);
    return it == first_entry.end() ? nullptr : it->second;
}

} // namespace

void image_reset() {
    cinit_chunks = 0;
    first_entry.clear();
}

void image_index_entries() {
    first_entry.clear();
    for (sect_spec *e : sect_specs)
        if (e->scn) first_entry.emplace(e->scn, e);
}

void store_target_value(uint32_t value, unsigned char *dest, int count) {
    for (int i = 0; i < count; ++i) {
        unsigned char b = (value >> (8 * (i % 4))) & 0xFF;
        dest[coff_big_endian ? count - 1 - i : i] = b;
    }
}

uint32_t image_translate_addr(uint32_t addr) {
    if (!cur_sect) return addr;
    return addr - coff_scns[coff_cur_scn].s_vaddr + cur_sect->paddr;
}

uint32_t image_place_bytes(const unsigned char *bytes, uint32_t len, uint32_t addr) {
    run rn{bytes, len, {}};
    return place_run(rn, addr);
}

void image_boot_section(const unsigned char *bytes, uint32_t addr, uint32_t size, uint32_t extra) {
    boot_start_record(addr, size);
    if (conv_settings.verbose) trace_printf("\n");

    // The record is followed by zeros up to the boot alignment, and at least
    // up to a whole memory word of the range the table data will most likely
    // land in.
    const uint64_t record = uint64_t(size) + extra;
    run rn{bytes, record, {}};
    const uint64_t align = conv_settings.boot_align < 1 ? 1 : uint64_t(conv_settings.boot_align);
    uint64_t zeros = pad_to(record, align);
    if (rom_range *r = cur_range) {
        bool ahead = cur_sect && (cur_sect->page > r->page ||
                                  (cur_sect->page == r->page && addr > r->cur_addr));
        if (r->next && ahead) r = r->next;
        zeros = std::max(zeros, pad_to(record, mem_width(r)));
    }
    rn.tail.assign(zeros, 0);
    boot_addr += place_run(rn, boot_addr);
}

int image_put_data(const unsigned char *bytes, uint32_t nbytes, uint32_t addr, int) {
    coff_scn *scn = &coff_scns[coff_cur_scn];
    cur_sect = entry_of(scn);
    if (!cur_sect) return 1;

    if (boot_state != BOOT_IDLE && !(cur_sect->flags & SPEC_BOOT)) boot_end_table();

    bool cinit = coff_is_cinit_copy(*scn);
    uint32_t out_addr = cinit ? addr : image_translate_addr(addr);

    if (!cinit || cinit_chunks++ == 0) {
        if (conv_settings.quiet == 0) {
            std::printf("   \"%s\"   ==> %s", coff_name.c_str(), cur_sect->name.c_str());
            if (cur_sect->flags & SPEC_BOOT) std::printf(" \t(BOOT LOAD)");
            if (conv_settings.verbose == 0) std::printf("\n");
        }
        if (!conv_settings.image && conv_settings.format != FMT_QV_TXT) out_flush_records();
    }

    if (cur_sect->flags & SPEC_BOOT) {
        uint32_t size = (cur_sect->flags & SPEC_RAM_CINIT) ? nbytes : scn->s_size;
        if (size > nbytes) size = nbytes;
        image_boot_section(bytes, addr, size, nbytes - size);
    } else {
        image_place_bytes(bytes, nbytes, out_addr);
    }
    return 1;
}

void image_fill_to(uint32_t limit) {
    rom_range *r = cur_range;
    if (!r) return;
    bool wrapped = false;
    if (!conv_settings.image)
        r->cur_addr = limit + 1;
    else if (r->cur_addr <= limit)
        wrapped = fill_words(r, fill_word_count(r, limit));
    if (wrapped || r->cur_addr > r->end || r->cur_addr == 0) image_next_range();
}

void image_report_misplaced(uint32_t addr) {
    if (cur_sect) {
        if (cur_sect->flags & SPEC_INCOMPLETE) return;
        cur_sect->flags |= SPEC_INCOMPLETE;
    }
    const sect_spec *hit = nullptr;
    for (const sect_spec *e : sect_specs) {
        if (e != cur_sect && e->range && e->page == spec_page() && e->paddr <= addr &&
            addr <= e->end_addr) {
            hit = e;
            break;
        }
    }
    bool table_open = boot_state != BOOT_IDLE;
    if (hit) {
        if (table_open)
            diag_message(MSG_WARNING, "boot table at 0%xh overlaps section '%s' (table incomplete)",
                         addr, hit->name.c_str());
        else
            diag_message(MSG_WARNING, "section '%s' at 0%xh overlaps %s (%s incomplete or skipped)",
                         spec_name(), addr,
                         (hit->flags & SPEC_BOOT) ? "boot table" : hit->name.c_str(), spec_name());
        return;
    }
    if (table_open) {
        diag_message(MSG_WARNING, "boot table falls in unconfigured memory at 0%xh", addr);
        return;
    }
    // Data that starts in a gap and ends before the next range never reaches
    // it: the whole section is skipped, not cut.
    uint64_t size = (cur_sect && cur_sect->scn) ? cur_sect->scn->s_size : 0;
    bool outside = !cur_range || cur_range->page != spec_page() ||
                   (cur_sect && addr == cur_sect->paddr && addr + size <= cur_range->origin);
    if (outside)
        diag_message(MSG_WARNING, "section '%s' at 0%xh falls in unconfigured memory (skipped)",
                     spec_name(), addr);
    else
        diag_message(MSG_WARNING,
                     "section '%s' overlaps unconfigured memory at 0%xh (%s incomplete)",
                     spec_name(), addr, spec_name());
}

void image_next_range() {
    if (!cur_range) return;
    if (cur_range->files_open) out_close_files();
    if (conv_settings.map_file) map_write_range();
    cur_range = cur_range->next;
}

void finish_conversion() {
    if (boot_state != BOOT_IDLE) boot_end_table();
    while (cur_range)
        image_fill_to(cur_range->end);
}
