// Helpers shared by the COFF reader's sources; not part of the module interface.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>

// Header fields in the header byte order of the file being read.
uint16_t coff_get16(const unsigned char *p);
uint32_t coff_get32(const unsigned char *p);

// Seeks to offset in coff_file and reads exactly n bytes.
bool coff_read_at(uint64_t offset, void *buf, std::size_t n);
uint64_t coff_file_size();

// Section and symbol names share one 8-byte field: a name whose first four
// bytes are zero refers to the string table by the offset in bytes 4..7.
bool coff_name_is_offset(const void *name);
// The offset of such a name, as coff_copy_name stored it (host order).
uint32_t coff_name_offset(const void *name);
// Copies a name field from the file; the offset of a string-table name is
// stored in host order, so that no reader of the record needs the file's.
void coff_copy_name(void *dest, const unsigned char *raw);

// The symbol table's bytes are read in large blocks; a new file forgets
// the block of the last one, and the walk lets its block go when done.
void coff_symbol_block_reset();

// A buffer for len bytes of section data, released with std::free; null when
// there is no memory. Where the system offers it, a large one asks for huge
// pages: reading into it then takes a few page faults, not one per 4 KiB. One
// source per platform (buffer_posix.cpp, buffer_win32.cpp).
unsigned char *coff_data_buffer(uint32_t len);

struct pool_free {
    void operator()(char *p) const { std::free(p); }
};
using pool_bytes = std::unique_ptr<char, pool_free>;

void name_pool_clear();
// Makes the string table's data (used bytes up to its last NUL) the first block.
void name_pool_add_strtab(pool_bytes data, uint32_t used);
// Used length of the string-table block; 0 when there is none.
uint32_t name_pool_strtab_used();
