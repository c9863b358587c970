// Shared set-up of the reader tests: a generated file opened as the input.
#pragma once

#include "support/coffgen.h"
#include "support/run.h"

#include "coff/coff.h"
#include "driver/driver.h"
#include "driver/input.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"
#include "symtab/sym.h"

#include <gtest/gtest.h>

#include <cstdio>

class coff_reader : public ::testing::Test {
  protected:
    scratch_dir dir;

    void SetUp() override {
        input_reset();
        set_defaults();
        sym_clear();
        conv_settings.quiet = 1;
    }
    void TearDown() override { input_reset(); }

    // Writes the file and makes it the run's input with the default range
    // in place, as the run sequence has it before the load.
    void open(const coff_builder &b) {
        std::string path = dir.file("t.out");
        b.write(path);
        coff_file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(coff_file, nullptr);
        coff_name = path;
        // The default range as the configuration completes it.
        range.origin = 0;
        range.end = ALL_ONES;
        range.romwidth = 1;
        range.memwidth = 4;
        rom_ranges = {&range};
    }
    rom_range range;
    // A file with one ordinary section with data, so that conversion starts.
    static coff_builder with_text(uint16_t magic = 0x00C2, bool swapped = false) {
        coff_builder b;
        b.magic = magic;
        b.swapped = swapped;
        b.add_section(".text", 0x100, {1, 2, 3, 4});
        return b;
    }
};
