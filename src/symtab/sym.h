// The global symbol table: external symbols of the input file, by name.
#pragma once

#include <cstdint>

struct coff_syment;

struct sym_entry {
    const char *name; // held by the name pool
    uint32_t value;
    uint16_t type;
    int8_t sclass;
};

constexpr int SYM_BUCKETS = 2030;

uint32_t sym_hash(const char *name);
void sym_clear();
void sym_add(coff_syment &entry);
// Returns true and the value of the most recently stored symbol of that name.
bool sym_lookup(const char *name, uint32_t *value);
void sym_resolve_settings();
