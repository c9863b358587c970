// Placeholder until the module lands; delete when real sources define these.
#include "symtab/sym.h"
uint32_t sym_hash(const char *) { return 0; }
void sym_clear() {}
void sym_add(coff_syment &) {}
bool sym_lookup(const char *, uint32_t *) { return false; }
void sym_resolve_settings() {}
