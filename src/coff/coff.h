// COFF object reader: file and section headers, string table and name pool,
// symbol table walk, section data and .cinit autoinitialization.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum {
    LOAD_ERR_READ = 1,
    LOAD_ERR_MAGIC = 2,
    LOAD_ERR_SYMBOLS = 4,
    LOAD_ERR_MEMORY = 5,
    LOAD_ERR_WRITE = 7,
};

enum : uint32_t {
    STYP_DSECT = 0x01,
    STYP_NOLOAD = 0x02,
    STYP_COPY = 0x10,
};

// Version words of the three header layouts. The target identifier also
// stands as a version word, for the oldest layout.
enum : uint16_t {
    COFF_VERSION_C0 = 0x00C0,
    COFF_VERSION_C1 = 0x00C1,
    COFF_VERSION_C2 = 0x00C2,
    COFF_TARGET_ID = 0x0099,
};
// True for the first word of a COFF file this reader takes, read in the
// file's header byte order.
bool coff_is_version_word(uint16_t word);

constexpr uint16_t C_EXT = 2;
constexpr uint16_t C_EXTREF = 5;

// In-memory section record: the 48-byte header layout in host byte order.
// A name whose first four bytes are zero refers to the name pool by the
// offset held in bytes 4..7 (host order).
struct coff_scn {
    char s_name[8];
    uint32_t s_paddr;
    uint32_t s_vaddr;
    uint32_t s_size;
    uint32_t s_scnptr;
    uint32_t s_relptr;
    uint32_t s_lnnoptr;
    uint32_t s_nreloc;
    uint32_t s_nlnno;
    uint32_t s_flags;
    uint16_t s_reserved;
    uint16_t s_page;
};

// The section's name: the inline name (at most 8 characters) or the pool string.
std::string coff_scn_name(const coff_scn &scn);
// True for a copy section whose inline header name is ".cinit" (the
// autoinitialization table); a name held in the string table never matches.
bool coff_is_cinit_copy(const coff_scn &scn);

extern std::vector<coff_scn> coff_scns;
extern int coff_nscns;
extern bool coff_swapped;
extern bool coff_big_endian;
extern int coff_version;
extern uint32_t coff_entry;
extern int load_error;
extern int coff_cur_scn;

// File header fields the later steps need.
extern uint32_t coff_symptr;
extern uint32_t coff_nsyms;

// Raw 18-byte symbol entry with its multi-byte fields in host order.
struct coff_syment {
    unsigned char name[8]; // inline, or 4 zero bytes + host-order offset
    uint32_t n_value;
    int16_t n_scnum;
    uint16_t n_type;
    int8_t n_sclass;
    uint8_t n_numaux;
};

// Resets all loader state (section array, name pool, flags, walk state).
void coff_reset();
// Resets the .cinit walk state of section loading; coff_reset() calls it.
void coff_load_reset();

int load_coff_file();
int coff_read_headers();
int coff_read_strtab();
int coff_read_symbols();
// Returns the next index, or -1 on failure (load_error not set here).
long coff_read_symbol(uint32_t index, coff_syment &entry, coff_syment &aux);
// Inline names: copy in a 9-byte buffer overwritten by the next call.
const char *coff_symbol_name(const coff_syment &entry);
const char *coff_intern_name(coff_syment &entry);
// Resolves a name-pool offset; empty string where no block holds it.
const char *name_pool_string(uint32_t offset);
int coff_load_sections();
int coff_load_section(const coff_scn &scn);
// Walks .cinit records over data[0..len). Returns 0 only when image_put_data
// fails; *consumed receives the bytes walked and *cut_off whether a cut-off
// record header is left.
int cinit_load(const unsigned char *data, uint32_t len, uint32_t *consumed, bool *cut_off);
