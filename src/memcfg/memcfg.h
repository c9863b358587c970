// Memory configuration: ROMS ranges, SECTIONS entries, completion of the
// configuration and output file names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct coff_scn;

constexpr std::size_t RANGE_NAME_MAX = 31;

struct rom_range {
    rom_range *next = nullptr;
    char name[RANGE_NAME_MAX + 1] = {};
    uint32_t origin = 0xFFFFFFFFu;
    uint32_t end = 0xFFFFFFFFu; // inclusive
    uint32_t cur_addr = 0;      // image builder / output engine
    uint32_t last_addr = 0;     // output engine
    uint32_t out_addr = 0;      // output engine
    int32_t page = 0;
    uint32_t length = 0xFFFFFFFFu;
    int32_t romwidth = -1; // bytes
    int32_t memwidth = -1; // bytes
    bool fill_set = false;
    uint32_t fill = 0;
    int32_t nfiles = 0;
    std::vector<std::string> files; // file_name_node list, in order given
    bool files_open = false;
};

// Completed ranges, in completion order; records live until the process ends.
extern std::vector<rom_range *> rom_ranges;
extern rom_range *cur_range;
extern int32_t cur_page;

void memcfg_reset(); // empties ranges and entries (run start)

void roms_begin();
void range_new(const char *name);
void range_set_origin(uint32_t value);
void range_set_length(uint32_t value);
void range_set_romwidth(int32_t bits);
void range_set_memwidth(int32_t bits);
void range_set_fill(uint32_t value);
void range_add_file(const char *name);
void range_finish();
bool width_is_legal(int32_t bits);

enum : uint16_t {
    SPEC_BOOT = 0x0001,
    SPEC_RAM_CINIT = 0x0002,
    SPEC_INCOMPLETE = 0x0004,
    SPEC_ORDERED = 0x0008,
    SPEC_MAP_LISTED = 0x0010,
};

struct sect_spec {
    std::string name;
    coff_scn *scn = nullptr;
    uint32_t paddr = 0xFFFFFFFFu;
    uint32_t start = 0xFFFFFFFFu;
    int32_t page = 0;
    uint32_t end_addr = 0;
    int32_t datawidth = -1; // bytes
    rom_range *range = nullptr;
    uint16_t flags = 0;
};

extern std::vector<sect_spec *> sect_specs;
extern sect_spec *cur_sect;

void sections_begin();
void sect_new(const char *name);
void sect_set_boot();
void sect_set_paddr(uint32_t addr);
void sect_set_datawidth(int32_t bits);
void sect_finish();

void config_finish();
void range_assign_files(rom_range *range, int position);
