// Placeholder until the module lands; delete when real sources define these.
#include "mapfile/mapfile.h"
void mapfile_reset() {}
void map_write_header() {}
void map_write_range() {}
