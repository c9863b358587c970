// Run-long storage of the configuration records (internal to memcfg).
#pragma once

#include "memcfg/memcfg.h"

#include <deque>
#include <string>
#include <unordered_set>

extern std::deque<rom_range> range_store;
extern std::deque<sect_spec> spec_store;
extern std::unordered_set<std::string> spec_names; // names in sect_specs
