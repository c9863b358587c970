// Section data: hands every loadable section to the image builder and unpacks
// the .cinit autoinitialization table into the variables it initializes.
#include "coff/coff.h"
#include "coff/internal.h"
#include "diag/diag.h"
#include "driver/settings.h"
#include "image/image.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Walk state of the autoinitialization records. It carries over from one
// .cinit section to the next, so a record cut off by the end of one section
// continues at the start of the following one.
uint32_t cinit_left;
uint32_t cinit_addr;

uint32_t target_word(const unsigned char *p) {
    return coff_big_endian
               ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
               : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

struct mem_free {
    void operator()(unsigned char *p) const { std::free(p); }
};
using load_buffer = std::unique_ptr<unsigned char, mem_free>;

bool skipped_in_first_pass(const coff_scn &scn) {
    return scn.s_scnptr == 0 || scn.s_size == 0 ||
           (scn.s_flags & (STYP_DSECT | STYP_NOLOAD | STYP_COPY));
}

// Bytes of a .cinit section without file data that the walk can look at: the
// data is all zero, so the walk ends at the first header after the record in
// progress. Keeps a header's size word from allocating what is never read.
uint32_t zero_table_span(uint32_t size) {
    uint64_t span = uint64_t(std::min(cinit_left, size));
    span = (span + 7) / 8 * 8 + 8;
    return uint32_t(std::min<uint64_t>(span, size));
}

} // namespace

void coff_load_reset() {
    cinit_left = 0;
    cinit_addr = 0;
}

int cinit_load(const unsigned char *data, uint32_t len, uint32_t *consumed, bool *cut_off) {
    uint64_t p = 0;
    *cut_off = false;
    *consumed = 0;
    while (true) {
        if (cinit_left == 0) {
            p = (p + 7) / 8 * 8;
            if (p + 4 > len) {
                *cut_off = p < len;
                break;
            }
            uint32_t count = target_word(data + p);
            if (count == 0) break;
            if (p + 8 > len) {
                *cut_off = true;
                break;
            }
            cinit_left = count;
            cinit_addr = target_word(data + p + 4);
            p += 8;
        }
        uint32_t k = uint32_t(std::min<uint64_t>(cinit_left, len - p));
        if (k != 0) {
            if (conv_settings.verbose)
                trace_printf("\n\tLoading <.cinit>,\taddr=0x%x, size=0x%04x", cinit_addr,
                             cinit_left);
            if (!image_put_data(data + p, k, cinit_addr, 0)) {
                *consumed = uint32_t(p);
                return 0;
            }
            cinit_addr += k;
            cinit_left -= k;
        }
        p += k;
        if (p >= len) break;
    }
    *consumed = uint32_t(std::min<uint64_t>(p, len));
    return 1;
}

int coff_load_section(const coff_scn &scn) {
    if (scn.s_size == 0) return 1;
    const bool cinit = coff_is_cinit_copy(scn);

    uint32_t len = scn.s_size;
    if (scn.s_scnptr != 0) {
        // A size the file cannot hold is a read error, found before allocating it.
        if (uint64_t(scn.s_scnptr) + scn.s_size > coff_file_size()) {
            load_error = LOAD_ERR_READ;
            return 0;
        }
    } else if (cinit) {
        len = zero_table_span(scn.s_size);
    }

    // Data read from the file fills the whole buffer; only a table without
    // file data is read as zeros.
    load_buffer buffer(
        static_cast<unsigned char *>(scn.s_scnptr != 0 ? coff_data_buffer(len) : std::calloc(len, 1)));
    if (!buffer) {
        load_error = LOAD_ERR_MEMORY;
        return 0;
    }
    if (scn.s_scnptr != 0 && !coff_read_at(scn.s_scnptr, buffer.get(), len)) {
        load_error = LOAD_ERR_READ;
        return 0;
    }

    int ok;
    if (cinit) {
        uint32_t consumed;
        bool cut_off;
        ok = cinit_load(buffer.get(), len, &consumed, &cut_off);
        if (ok && cut_off) {
            // The rest of a cut-off record header would have to come from
            // beyond the section's data, which is never there.
            load_error = LOAD_ERR_READ;
            return 0;
        }
    } else {
        ok = image_put_data(buffer.get(), len, scn.s_vaddr, scn.s_page);
    }
    if (!ok) {
        load_error = LOAD_ERR_WRITE;
        return 0;
    }
    if (conv_settings.verbose) trace_printf(".");
    return 1;
}

int coff_load_sections() {
    for (int i = 0; i < coff_nscns; ++i) {
        coff_cur_scn = i;
        if (skipped_in_first_pass(coff_scns[i])) continue;
        if (!coff_load_section(coff_scns[i])) return 0;
    }
    for (int i = 0; i < coff_nscns; ++i) {
        coff_cur_scn = i;
        const coff_scn &scn = coff_scns[i];
        if (!coff_is_cinit_copy(scn)) continue;
        if (conv_settings.verbose)
            trace_printf("   Autoinitialization from <%s>", coff_scn_name(scn).c_str());
        int ok = coff_load_section(scn);
        if (conv_settings.verbose) trace_printf("\n");
        if (!ok) return 0;
    }
    return 1;
}
