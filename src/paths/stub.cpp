// Placeholder until the module lands; delete when real sources define these.
#include "paths/paths.h"
void split_path(const char *, std::string *, std::string *, std::string *) {}
void add_extension(std::string &, const char *, bool) {}
