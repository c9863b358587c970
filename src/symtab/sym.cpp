// The global symbol table: external symbols of the input file by name.
#include "symtab/sym.h"

#include "coff/coff.h"
#include "diag/diag.h"
#include "driver/settings.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

namespace {

struct sym_link {
    sym_entry entry;
    sym_link *next;
};

// Links are never removed while a run lasts; the deque keeps them in place.
std::deque<sym_link> sym_links;
sym_link *buckets[SYM_BUCKETS];

// Every (name, value) pair stored, so the duplicate test of sym_add takes one
// probe instead of a walk along a bucket's chain (which grows with the table).
// Open addressing in one array: a probe touches one slot, not a node of its own.
// The names are held by the name pool, like those of the links.
class stored_pairs {
  public:
    // Adds the pair; false when it is already there.
    bool insert(const char *name, uint32_t value) {
        if (2 * (count + 1) > slots.size()) grow();
        const uint32_t h = hash(name, value);
        for (std::size_t i = h & (slots.size() - 1);; i = (i + 1) & (slots.size() - 1)) {
            slot &s = slots[i];
            if (!s.name) {
                s = slot{name, value, h};
                ++count;
                return true;
            }
            if (s.hash == h && s.value == value && std::strcmp(s.name, name) == 0) return false;
        }
    }
    void clear() {
        slots.clear();
        count = 0;
    }

  private:
    struct slot {
        const char *name; // null: empty
        uint32_t value;
        uint32_t hash;
    };
    std::vector<slot> slots; // a power of two in size, at most half full
    std::size_t count = 0;

    static uint32_t hash(const char *name, uint32_t value) {
        uint32_t h = 2166136261u ^ value;
        for (const char *p = name; *p; ++p)
            h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
        return h ^ (h >> 15);
    }
    void grow() {
        std::vector<slot> old = std::move(slots);
        slots.assign(old.empty() ? 1024 : 2 * old.size(), slot{nullptr, 0, 0});
        for (const slot &s : old) {
            if (!s.name) continue;
            std::size_t i = s.hash & (slots.size() - 1);
            while (slots[i].name)
                i = (i + 1) & (slots.size() - 1);
            slots[i] = s;
        }
    }
};
stored_pairs stored;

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
    stored.clear();
}

void sym_add(coff_syment &entry) {
    sym_entry e{coff_intern_name(entry), entry.n_value, entry.n_type, entry.n_sclass};
    const int index = bucket_of(e.name);
    // A symbol of the same name and value is kept once, the first one.
    if (!stored.insert(e.name, e.value)) return;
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
