// Shared helpers of the memory-configuration tests.
#pragma once

#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Fresh run state: default settings, no ranges, no entries.
inline void fresh_config() {
    set_defaults();
    memcfg_reset();
}

// Runs f and returns what it wrote to the standard error stream.
template <class F> std::string stderr_of(F f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// One range as given in a ROMS directive; fields left at their marker are not set.
struct range_spec {
    const char *name;
    uint32_t origin = ALL_ONES;
    uint32_t length = ALL_ONES;
    int32_t romwidth_bits = 0; // 0: not given
    int32_t memwidth_bits = 0;
    int32_t page = 0;
};

inline void define_range(const range_spec &r) {
    cur_page = r.page;
    range_new(r.name);
    if (r.origin != ALL_ONES) range_set_origin(r.origin);
    if (r.length != ALL_ONES) range_set_length(r.length);
    if (r.romwidth_bits) range_set_romwidth(r.romwidth_bits);
    if (r.memwidth_bits) range_set_memwidth(r.memwidth_bits);
    range_finish();
}
