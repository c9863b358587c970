// Placeholder until section loading lands; delete when load.cpp defines these.
#include "coff/coff.h"
int coff_load_sections() { return 1; }
int coff_load_section(const coff_scn &) { return 1; }
int cinit_load(const unsigned char *, uint32_t, uint32_t *, bool *) { return 1; }
