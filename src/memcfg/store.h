// Run-long storage of the configuration records (internal to memcfg).
#pragma once

#include "memcfg/memcfg.h"

#include <deque>

extern std::deque<rom_range> range_store;
extern std::deque<sect_spec> spec_store;
