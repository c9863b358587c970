// Placeholder until the module lands; delete when real sources define these.
#include "memcfg/memcfg.h"
// Empty bodies: nothing is recorded, so rom_ranges and sect_specs stay empty.
std::vector<rom_range *> rom_ranges;
rom_range *cur_range;
int32_t cur_page;
void memcfg_reset() {}
void roms_begin() {}
void range_new(const char *) {}
void range_set_origin(uint32_t) {}
void range_set_length(uint32_t) {}
void range_set_romwidth(int32_t) {}
void range_set_memwidth(int32_t) {}
void range_set_fill(uint32_t) {}
void range_add_file(const char *) {}
void range_finish() {}
// Returns false, so every width would be called illegal.
bool width_is_legal(int32_t) { return false; }
std::vector<sect_spec *> sect_specs;
sect_spec *cur_sect;
void sections_begin() {}
void sect_new(const char *) {}
void sect_set_boot() {}
void sect_set_paddr(uint32_t) {}
void sect_set_datawidth(int32_t) {}
void sect_finish() {}
// Builds no default range and assigns no output files, so a run finds no ranges to convert.
void config_finish() {}
void range_assign_files(rom_range *, int) {}
