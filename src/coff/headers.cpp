// COFF file header, optional header, string table and section headers.
#include "coff/coff.h"
#include "coff/internal.h"
#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::vector<coff_scn> coff_scns;
int coff_nscns;
bool coff_swapped;
bool coff_big_endian;
int coff_version;
uint32_t coff_entry;
int load_error;
int coff_cur_scn;
uint32_t coff_symptr;
uint32_t coff_nsyms;

namespace {

uint16_t f_opthdr;
bool have_strtab; // a string table with data is in memory (first pool block)

// Both section-name errors bypass the message system and end at once.
[[noreturn]] void section_name_failure(const char *text) {
    std::fputs(text, stderr);
    diag_exit(-1);
}

} // namespace

uint16_t coff_get16(const unsigned char *p) {
    return coff_swapped ? static_cast<uint16_t>(p[0] << 8 | p[1])
                        : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint32_t coff_get32(const unsigned char *p) {
    return coff_swapped ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                        : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

bool coff_read_at(uint64_t offset, void *buf, std::size_t n) {
    if (!coff_file || offset > uint64_t(LONG_MAX)) return false;
    if (std::fseek(coff_file, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(buf, 1, n, coff_file) == n;
}

bool coff_is_version_word(uint16_t word) {
    return word == COFF_VERSION_C0 || word == COFF_VERSION_C1 || word == COFF_VERSION_C2 ||
           word == COFF_TARGET_ID;
}

bool coff_name_is_offset(const void *name) {
    static const unsigned char zeros[4] = {};
    return std::memcmp(name, zeros, 4) == 0;
}

uint32_t coff_name_offset(const void *name) {
    uint32_t offset;
    std::memcpy(&offset, static_cast<const unsigned char *>(name) + 4, 4);
    return offset;
}

void coff_copy_name(void *dest, const unsigned char *raw) {
    std::memcpy(dest, raw, 8);
    if (coff_name_is_offset(raw)) {
        const uint32_t offset = coff_get32(raw + 4);
        std::memcpy(static_cast<unsigned char *>(dest) + 4, &offset, 4);
    }
}

uint64_t coff_file_size() {
    if (!coff_file || std::fseek(coff_file, 0, SEEK_END) != 0) return 0;
    long size = std::ftell(coff_file);
    return size < 0 ? 0 : uint64_t(size);
}

void coff_reset() {
    coff_scns.clear();
    coff_nscns = 0;
    coff_swapped = false;
    coff_big_endian = false;
    coff_version = 0;
    coff_entry = 0;
    load_error = 0;
    coff_cur_scn = 0;
    coff_symptr = 0;
    coff_nsyms = 0;
    f_opthdr = 0;
    have_strtab = false;
    name_pool_clear();
    coff_symbol_block_reset();
    coff_load_reset();
}

int load_coff_file() {
    load_error = 0;
    return coff_read_headers() && coff_read_symbols() && coff_load_sections();
}

std::string coff_scn_name(const coff_scn &scn) {
    if (coff_name_is_offset(scn.s_name)) return name_pool_string(coff_name_offset(scn.s_name));
    return std::string(scn.s_name, strnlen(scn.s_name, sizeof scn.s_name));
}

bool coff_is_cinit_copy(const coff_scn &scn) {
    return (scn.s_flags & STYP_COPY) && std::strncmp(scn.s_name, ".cinit", 8) == 0;
}

int coff_read_strtab() {
    name_pool_clear();
    have_strtab = false;
    if (coff_nsyms == 0) return 1;

    const uint64_t table_pos = uint64_t(coff_symptr) + 18 * uint64_t(coff_nsyms);
    unsigned char word[4];
    if (!coff_read_at(table_pos, word, 4))
        return 1; // no string table; only a name that refers to one fails
    const uint32_t length = coff_get32(word);
    if (conv_settings.verbose)
        trace_printf("   %ld symbols.  String table size=%ld\n", long(int32_t(coff_nsyms)),
                     long(int32_t(length - 4)));
    if (length == 4) return 1;
    if (length < 4) {
        load_error = LOAD_ERR_READ;
        return 0;
    }
    // A length the file cannot hold is a read error, found before allocating it.
    const uint64_t size = length - 4;
    if (table_pos + 4 + size > coff_file_size()) {
        load_error = LOAD_ERR_READ;
        return 0;
    }
    pool_bytes data(static_cast<char *>(std::malloc(size)));
    if (!data) {
        load_error = LOAD_ERR_MEMORY;
        return 0;
    }
    if (!coff_read_at(table_pos + 4, data.get(), size)) {
        load_error = LOAD_ERR_READ;
        return 0;
    }
    uint32_t used = static_cast<uint32_t>(size);
    while (used > 0 && data.get()[used - 1] != '\0')
        --used;
    name_pool_add_strtab(std::move(data), used);
    have_strtab = true;
    return 1;
}

namespace {

// Widens one raw section header of either size into its record.
coff_scn widen_header(const unsigned char *h, bool wide) {
    coff_scn s{};
    coff_copy_name(s.s_name, h);
    // Both layouts share the six address and pointer words at the same offsets.
    s.s_paddr = coff_get32(h + 8);
    s.s_vaddr = coff_get32(h + 12);
    s.s_size = coff_get32(h + 16);
    s.s_scnptr = coff_get32(h + 20);
    s.s_relptr = coff_get32(h + 24);
    s.s_lnnoptr = coff_get32(h + 28);
    if (wide) {
        s.s_nreloc = coff_get32(h + 32);
        s.s_nlnno = coff_get32(h + 36);
        s.s_flags = coff_get32(h + 40);
        // The reserved word is not reversed in swapped files: read it as stored.
        s.s_reserved = static_cast<uint16_t>(h[44] | h[45] << 8);
        s.s_page = coff_get16(h + 46);
    } else {
        // The name is a string of at most 8 characters; a leading NUL leaves
        // an all-zero name, which then fails as a table offset below 4.
        std::size_t n = strnlen(s.s_name, 8);
        std::memset(s.s_name + n, 0, 8 - n);
        s.s_nreloc = coff_get16(h + 32);
        s.s_nlnno = coff_get16(h + 34);
        s.s_flags = coff_get16(h + 36);
        s.s_reserved = 0;
        s.s_page = h[39];
    }
    return s;
}

void resolve_section_name(const coff_scn &s) {
    const uint32_t offset = coff_name_offset(s.s_name);
    if (!have_strtab) section_name_failure("Error reading COFF file - corrupted section header");
    // Offsets past the table's strings would read outside it.
    if (offset < 4 || offset - 4 >= name_pool_strtab_used())
        section_name_failure("Error reading COFF file - "
                             "illegal string table offset in section header\n");
}

} // namespace

namespace {

// Every failed header step sets the loader code and fails the read.
bool load_failure(int code) {
    load_error = code;
    return false;
}

// The version word settles the header byte order: the file is swapped when
// the word only matches with its two bytes exchanged.
bool settle_byte_order(const unsigned char *fh, uint16_t &magic) {
    coff_swapped = false;
    magic = coff_get16(fh);
    if (coff_is_version_word(magic)) return true;
    coff_swapped = true;
    magic = coff_get16(fh);
    if (coff_is_version_word(magic)) return true;
    coff_swapped = false;
    return load_failure(LOAD_ERR_MAGIC);
}

// The file header: byte order, layout and where the symbols are. Gives the
// section count and the header's size.
bool read_file_header(uint16_t &nscns, int &fh_size) {
    // 22 bytes whatever the layout: the layout is known only from what is
    // read, so a file shorter than that fails even in the 20-byte layout.
    unsigned char fh[22];
    if (!coff_read_at(0, fh, sizeof fh)) return load_failure(LOAD_ERR_READ);
    uint16_t magic;
    if (!settle_byte_order(fh, magic)) return false;
    nscns = coff_get16(fh + 2);
    coff_symptr = coff_get32(fh + 8);
    coff_nsyms = coff_get32(fh + 12);
    coff_symbol_block_reset();
    f_opthdr = coff_get16(fh + 16);
    const uint16_t flags = coff_get16(fh + 18);
    coff_big_endian = (flags & 0x0200) != 0;
    if (magic == COFF_VERSION_C1 || magic == COFF_VERSION_C2) {
        // The two later layouts name their target; only one target is taken.
        if (coff_get16(fh + 20) != COFF_TARGET_ID) return load_failure(LOAD_ERR_MAGIC);
        coff_version = magic;
    } else {
        // The target identifier as the first word stands for the oldest layout.
        coff_version = COFF_VERSION_C0;
    }
    fh_size = coff_version == COFF_VERSION_C0 ? 20 : 22;
    return true;
}

// Only the entry point is used. An optional header of any other size is not
// this one: it is skipped unread and the entry point stays 0.
bool read_optional_header(int fh_size) {
    if (f_opthdr != 28) return true;
    unsigned char opt[28];
    if (!coff_read_at(fh_size, opt, sizeof opt)) return load_failure(LOAD_ERR_READ);
    coff_entry = coff_get32(opt + 16);
    return true;
}

// The section headers, all in one read, into coff_scns. A count the file
// cannot hold is a read error, found before allocating for it.
bool read_section_headers(uint16_t nscns, int fh_size) {
    const bool wide = coff_version == COFF_VERSION_C2;
    const std::size_t sh_size = wide ? 48 : 40;
    const uint64_t sh_pos = uint64_t(fh_size) + f_opthdr;
    const std::size_t total = sh_size * nscns;
    coff_scns.clear();
    coff_nscns = 0;
    if (sh_pos + total > coff_file_size()) return load_failure(LOAD_ERR_READ);
    std::vector<unsigned char> raw(total);
    if (total > 0 && !coff_read_at(sh_pos, raw.data(), total)) return load_failure(LOAD_ERR_READ);
    coff_scns.reserve(nscns);
    for (std::size_t i = 0; i < nscns; ++i) {
        coff_scn s = widen_header(raw.data() + i * sh_size, wide);
        if (coff_name_is_offset(s.s_name)) resolve_section_name(s);
        coff_scns.push_back(s);
    }
    coff_nscns = nscns;
    return true;
}

} // namespace

int coff_read_headers() {
    uint16_t nscns;
    int fh_size;
    if (!read_file_header(nscns, fh_size) || !read_optional_header(fh_size)) return 0;
    // The string table comes first: long section names resolve through it
    // while the section headers are read.
    if (!coff_read_strtab() || !read_section_headers(nscns, fh_size)) return 0;

    start_conversion();

    if (conv_settings.verbose)
        trace_printf("   %d sections, %s format, %s data\n   %s\n", coff_nscns,
                     coff_swapped ? "swapped" : "unswapped", coff_big_endian ? "big-E" : "little-E",
                     "No relocation");
    return 1;
}
