// Placeholder until the exclusion list lands; delete when exclude.cpp defines these.
#include "select/select.h"
std::vector<exclude_pattern> exclude_list;
void exclude_add(const char *) {}
bool exclude_match(const char *) { return false; }
