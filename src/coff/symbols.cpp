// The symbol table walk and the name pool that holds symbol and section names.
#include "coff/coff.h"
#include "coff/internal.h"
#include "diag/diag.h"
#include "driver/settings.h"
#include "mapfile/mapfile.h"
#include "symtab/sym.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// One block of the name pool. The string table's data and the 1024-byte
// blocks for copied names share one offset space: each block starts where
// the previous one's capacity ends.
struct pool_block {
    uint32_t base;
    uint32_t capacity;
    uint32_t used;
    pool_bytes bytes;
};

constexpr uint32_t POOL_BLOCK_SIZE = 1024;
constexpr uint32_t SYMENT_SIZE = 18;

std::vector<pool_block> name_pool; // oldest first; the newest is at the back
uint32_t strtab_used;

void decode_syment(const unsigned char *raw, coff_syment &e) {
    coff_copy_name(e.name, raw);
    e.n_value = coff_get32(raw + 8);
    e.n_scnum = static_cast<int16_t>(coff_get16(raw + 12));
    e.n_type = coff_get16(raw + 14);
    e.n_sclass = static_cast<int8_t>(raw[16]);
    e.n_numaux = raw[17];
}

} // namespace

void name_pool_clear() {
    name_pool.clear();
    strtab_used = 0;
}

void name_pool_add_strtab(pool_bytes data, uint32_t used) {
    name_pool.push_back(pool_block{4, used, used, std::move(data)});
    strtab_used = used;
}

uint32_t name_pool_strtab_used() {
    return strtab_used;
}

const char *name_pool_string(uint32_t offset) {
    // Bases never decrease from one block to the next: the block that may
    // hold the offset is the newest one starting at or below it.
    auto after = std::upper_bound(name_pool.begin(), name_pool.end(), offset,
                                  [](uint32_t off, const pool_block &b) { return off < b.base; });
    if (after == name_pool.begin()) return "";
    const pool_block &b = *(after - 1);
    // Every used part ends with a NUL, so an offset inside it reads a
    // terminated string; one past it lies in no block.
    if (offset - b.base < b.used) return b.bytes.get() + (offset - b.base);
    return "";
}

const char *coff_symbol_name(const coff_syment &entry) {
    static char inline_name[9];
    if (coff_name_is_offset(entry.name)) return name_pool_string(coff_name_offset(entry.name));
    std::memcpy(inline_name, entry.name, 8);
    inline_name[8] = '\0';
    return inline_name;
}

const char *coff_intern_name(coff_syment &entry) {
    if (coff_name_is_offset(entry.name)) return name_pool_string(coff_name_offset(entry.name));
    if (name_pool.empty() || name_pool.back().capacity - name_pool.back().used < 9) {
        uint32_t base = name_pool.empty() ? 4 : name_pool.back().base + name_pool.back().capacity;
        pool_bytes bytes(static_cast<char *>(chk_malloc(POOL_BLOCK_SIZE)));
        std::memset(bytes.get(), 0, POOL_BLOCK_SIZE);
        name_pool.push_back(pool_block{base, POOL_BLOCK_SIZE, 0, std::move(bytes)});
    }
    pool_block &b = name_pool.back();
    char *copy = b.bytes.get() + b.used;
    uint32_t n = 0;
    while (n < 8 && entry.name[n] != 0) {
        copy[n] = static_cast<char>(entry.name[n]);
        ++n;
    }
    copy[n++] = '\0';
    const uint32_t offset = b.base + b.used;
    b.used += n;
    std::memset(entry.name, 0, 4);
    std::memcpy(entry.name + 4, &offset, 4);
    return copy;
}

namespace {

// The symbol table is read a block at a time (never past the end of the
// file) instead of with a seek and a read for every entry: the walk reads
// every entry, and a large table holds hundreds of thousands.
struct symbol_block {
    static constexpr uint64_t SIZE = 7282 * SYMENT_SIZE; // about 128 KiB of whole entries

    bool sized = false; // file_size is known
    uint64_t file_size = 0;
    uint64_t start = 0; // file offset of bytes[0]
    std::vector<unsigned char> bytes;
};

symbol_block block;

// One entry's bytes at file offset pos, or null when the file ends first.
const unsigned char *entry_bytes_at(uint64_t pos) {
    if (pos >= block.start && pos - block.start + SYMENT_SIZE <= block.bytes.size())
        return block.bytes.data() + (pos - block.start);
    if (!block.sized) {
        block.file_size = coff_file_size();
        block.sized = true;
    }
    if (pos > block.file_size || block.file_size - pos < SYMENT_SIZE) return nullptr;
    block.bytes.resize(std::min(symbol_block::SIZE, block.file_size - pos));
    block.start = pos;
    if (!coff_read_at(pos, block.bytes.data(), block.bytes.size())) {
        block.bytes.clear();
        return nullptr;
    }
    return block.bytes.data();
}

} // namespace

void coff_symbol_block_reset() {
    block = symbol_block{};
}

long coff_read_symbol(uint32_t index, coff_syment &entry, coff_syment &aux) {
    const uint64_t pos = uint64_t(coff_symptr) + uint64_t(SYMENT_SIZE) * index;
    const unsigned char *raw = entry_bytes_at(pos);
    if (!raw) return -1;
    decode_syment(raw, entry);
    if (entry.n_numaux != 0) {
        raw = entry_bytes_at(pos + SYMENT_SIZE);
        if (!raw) return -1;
        decode_syment(raw, aux);
    }
    return long(index) + 1 + entry.n_numaux;
}

int coff_read_symbols() {
    // Even without symbols the entry point is settled (the COFF entry point,
    // or the error for a -e symbol that cannot be found).
    if (coff_nsyms == 0) {
        sym_resolve_settings();
        return 1;
    }
    uint64_t index = 0;
    while (index < coff_nsyms) {
        coff_syment entry{}, aux{};
        long next = coff_read_symbol(static_cast<uint32_t>(index), entry, aux);
        if (next < 0) {
            coff_symbol_block_reset();
            load_error = LOAD_ERR_SYMBOLS;
            return 0;
        }
        if (entry.n_sclass == C_EXT || entry.n_sclass == C_EXTREF)
            sym_add(entry);
        else if (conv_settings.symtrace)
            std::printf("Skip   symbol %-15.15s, type %d\n", coff_symbol_name(entry),
                        entry.n_sclass);
        index = uint64_t(next);
    }
    coff_symbol_block_reset();
    sym_resolve_settings();
    if (conv_settings.map_file) map_write_header();
    return 1;
}
