// Placeholder until the module lands; delete when real sources define these.
#include "coff/coff.h"
std::string coff_scn_name(const coff_scn &) { return {}; }
bool coff_is_cinit_copy(const coff_scn &) { return false; }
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
void coff_reset() {}
// Returns 1 without opening or reading a file, so callers see a successful load while load_error
// is left unchanged.
int load_coff_file() { return 1; }
int coff_read_headers() { return 1; }
int coff_read_strtab() { return 1; }
int coff_read_symbols() { return 1; }
// Always returns -1, which the header defines as failure, so any walk calling this stops at its
// first symbol.
long coff_read_symbol(uint32_t, coff_syment &, coff_syment &) { return -1; }
const char *coff_symbol_name(const coff_syment &) { return ""; }
const char *coff_intern_name(coff_syment &) { return ""; }
const char *name_pool_string(uint32_t) { return ""; }
