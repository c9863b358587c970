// The global symbol table: external symbols of the input file by name.
#include "symtab/sym.h"

#include "coff/coff.h"
#include "diag/diag.h"
#include "driver/settings.h"

#include <cstdio>
#include <cstring>
#include <deque>

namespace {

struct sym_link {
    sym_entry entry;
    sym_link *next;
};

// Links are never removed while a run lasts; the deque keeps them in place.
std::deque<sym_link> sym_links;
sym_link *buckets[SYM_BUCKETS];

int bucket_of(const char *name) {
    return static_cast<int>(sym_hash(name) % SYM_BUCKETS);
}

} // namespace

uint32_t sym_hash(const char *name) {
    uint32_t h = 0;
    for (const char *p = name; *p; ++p) {
        // Bytes from 0x80 upwards count as negative, sign-extended.
        const int32_t b = static_cast<int8_t>(*p);
        h = (h << 1) ^ static_cast<uint32_t>(b);
    }
    return h;
}

void sym_clear() {
    for (auto &b : buckets)
        b = nullptr;
    sym_links.clear();
}

void sym_add(coff_syment &entry) {
    sym_entry e{coff_intern_name(entry), entry.n_value, entry.n_type, entry.n_sclass};
    const int index = bucket_of(e.name);
    for (sym_link *l = buckets[index]; l; l = l->next)
        if (l->entry.value == e.value && std::strcmp(l->entry.name, e.name) == 0) return;
    sym_links.push_back(sym_link{e, buckets[index]});
    buckets[index] = &sym_links.back();
    if (conv_settings.symtrace) {
        std::printf("Adding symbol %-15.15s, type ", e.name);
        std::fputs(e.sclass == C_EXT ? "C_EXT" : "C_EXTREF", stdout);
        std::printf(", address %#08x, index %d\n", e.value, index);
    }
}

bool sym_lookup(const char *name, uint32_t *value) {
    for (sym_link *l = buckets[bucket_of(name)]; l; l = l->next) {
        if (std::strcmp(l->entry.name, name) == 0) {
            if (value) *value = l->entry.value;
            return true;
        }
    }
    return false;
}

void sym_resolve_settings() {
    if (conv_settings.has_entry_symbol) {
        uint32_t value;
        if (sym_lookup(conv_settings.entry_symbol.c_str(), &value))
            conv_settings.entry_point = value;
        else
            diag_message(MSG_ERROR, "Requested boot table entry point symbol '%s' not found\n",
                         conv_settings.entry_symbol.c_str());
    }
    if (conv_settings.entry_point == ALL_ONES) conv_settings.entry_point = coff_entry;
}
