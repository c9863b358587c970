// Hand-built conversion state for the image builder tests: input sections,
// their entries and ROM ranges whose output files go to a scratch directory.
#pragma once

#include "coff/coff.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "image/image.h"
#include "memcfg/memcfg.h"
#include "output/output.h"
#include "select/select.h"
#include "support/conversion.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

struct range_def {
    const char *name;
    uint32_t origin;
    uint32_t length;
    int memwidth_bits = 8;
    int romwidth_bits = 8;
    std::optional<uint32_t> fill = std::nullopt;
    int page = 0;
};

struct image_test : ::testing::Test {
    scratch_dir dir;
    std::string tag; // prefix of the output file names, one per case of a table

    void SetUp() override {
        set_defaults();
        coff_name = "prog.out";
        conv_settings.format = FMT_BINARY;
        conv_settings.order = ORDER_LS;
        conv_settings.quiet = 1; // tests of the translation line turn it back on
    }

    // Input sections; call before entries are made (entries point into the array).
    void sections(const std::vector<coff_scn> &scns) {
        coff_scns = scns;
        coff_nscns = static_cast<int>(scns.size());
    }

    static coff_scn scn(const char *name, uint32_t vaddr, uint32_t size, uint32_t flags = 0,
                        uint16_t page = 0) {
        coff_scn s{};
        std::memcpy(s.s_name, name, std::min(std::strlen(name), sizeof s.s_name));
        s.s_paddr = s.s_vaddr = vaddr;
        s.s_size = size;
        s.s_scnptr = 0x100;
        s.s_flags = flags;
        s.s_page = page;
        return s;
    }

    sect_spec *entry(int index, uint32_t paddr, int32_t page = 0, uint16_t flags = 0,
                     int32_t datawidth = 1) {
        sect_new(coff_scn_name(coff_scns[index]).c_str());
        sect_finish();
        sect_spec *e = sect_specs.back();
        e->scn = &coff_scns[index];
        e->paddr = e->start = paddr;
        e->page = page;
        e->flags |= flags;
        e->datawidth = datawidth;
        return e;
    }

    // A range with one file per lane, named <name>.<lane> in the scratch dir.
    rom_range *range(const range_def &d) {
        cur_page = d.page;
        range_new(d.name);
        range_set_origin(d.origin);
        range_set_length(d.length);
        range_set_memwidth(d.memwidth_bits);
        range_set_romwidth(d.romwidth_bits);
        if (d.fill) range_set_fill(*d.fill);
        int lanes = d.memwidth_bits > d.romwidth_bits ? d.memwidth_bits / d.romwidth_bits : 1;
        for (int i = 0; i < lanes; ++i)
            range_add_file(dir.file(tag + d.name + "." + std::to_string(i)).c_str());
        range_finish();
        return rom_ranges.back();
    }

    void start() {
        config_finish();
        image_index_entries();
        cur_range = rom_ranges.front();
    }

    void put(int index, const bytes_t &data) { put(index, data.data(), data.size()); }
    void put(int index, const unsigned char *data, std::size_t n) {
        coff_cur_scn = index;
        EXPECT_EQ(image_put_data(data, uint32_t(n), coff_scns[index].s_vaddr, 0), 1);
    }

    std::string file(const std::string &name) {
        return read_output(conv_settings.format == FMT_BINARY, dir.file(tag + name));
    }
    bytes_t file_bytes(const std::string &name) {
        std::string s = file(name);
        return bytes_t(s.begin(), s.end());
    }
    bool exists(const std::string &name) { return file_exists(dir.file(tag + name)); }
};

// Warnings as one line each, whatever the 80-column layout made of them.
inline std::string unwrap(const std::string &err) {
    return unwrap_messages(err);
}
