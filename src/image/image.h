// Image builder: places section data into the ROM ranges, pads, fills gaps in
// image mode, packs boot-loaded data into the boot table, reports misplaced data.
#pragma once

#include <cstdint>

void image_reset(); // run-wide chunk count and entry index (run start)
// Indexes every input section's first entry; called once the entry list and
// the section array are in conversion order, before any data is placed.
void image_index_entries();

int image_put_data(const unsigned char *bytes, uint32_t nbytes, uint32_t addr, int page);
uint32_t image_translate_addr(uint32_t addr);
void image_boot_section(const unsigned char *bytes, uint32_t addr, uint32_t size, uint32_t extra);
// Writes a run at output address addr; returns the bytes written into ranges,
// pad bytes included. Never writes to the caller's bytes.
uint32_t image_place_bytes(const unsigned char *bytes, uint32_t len, uint32_t addr);
void store_target_value(uint32_t value, unsigned char *dest, int count);
void image_fill_to(uint32_t limit);
void image_report_misplaced(uint32_t addr);
void image_next_range();
void finish_conversion();
