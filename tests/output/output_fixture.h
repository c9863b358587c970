// Drives the output engine directly on a hand-built ROM range, and reads
// written files back through independent readers (srec_cat, objcopy).
#pragma once

#include "coff/coff.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"
#include "output/output.h"
#include "support/bytes.h"
#include "support/conversion.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One ROM range under test with its output files in a scratch directory.
class OutputTest : public ::testing::Test {
  protected:
    scratch_dir dir;
    rom_range range;

    void SetUp() override;
    void TearDown() override;

    // Selects the format and widths; names the range's files f0, f1, ...
    void use(int format, int romwidth, int memwidth, int order = ORDER_MS);
    // Orders and writes one run at target address addr of cur_range, as the
    // image builder does.
    void put(uint32_t addr, const bytes_t &bytes);
    // Ends the records (as at a section start outside image mode).
    void flush() { out_flush_records(); }
    // Closes the files and returns their contents in file order.
    std::vector<std::string> finish();
    std::string path(int i) const { return range.files[static_cast<std::size_t>(i)]; }
};

// Target memory as a reader sees it: byte address -> value.
using image_t = std::map<uint32_t, unsigned char>;
image_t image_at(uint32_t addr, const bytes_t &bytes);
void add_at(image_t &img, uint32_t addr, const bytes_t &bytes);

// The file as read by srec_cat / objcopy; nullopt when the reader refused it.
std::optional<image_t> read_with_srec_cat(const std::string &path, int format);
std::optional<image_t> read_with_objcopy(const std::string &path, int format);

// Checks that every available independent reader finds exactly `expected` in
// the file. Readers that are not installed are passed over here; the Interop
// tests report their absence as a skip.
void expect_reads_back(const std::string &path, int format, const image_t &expected);
