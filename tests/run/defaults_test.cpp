/*
 * Sets every field of conv_settings, and the globals worst_severity, cmd_name and coff_name, to
 * values other than their start values. It then calls set_defaults once and checks each of them,
 * together with map_file and coff_file, against its start value.
 */
#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/settings.h"

#include <gtest/gtest.h>

namespace {

TEST(SetDefaults, EverySettingGetsItsStartValue) {
    conv_settings.format = 1;
    conv_settings.romwidth = 2;
    conv_settings.romwidth_given = true;
    conv_settings.memwidth = 2;
    conv_settings.datawidth = 4;
    conv_settings.order = ORDER_MS;
    conv_settings.image = conv_settings.linkerfill = conv_settings.zero = true;
    conv_settings.byte_mode = conv_settings.boot = true;
    conv_settings.fill = 0xFF;
    conv_settings.entry_point = 0x100;
    conv_settings.has_entry_symbol = true;
    conv_settings.entry_symbol = "_c_int00";
    conv_settings.bootorg = 0x400;
    conv_settings.bootpage = 1;
    conv_settings.has_bootstrap_section = conv_settings.has_bootsection_name = true;
    conv_settings.bootstrap_section = ".boot";
    conv_settings.bootsection_name = ".bs";
    conv_settings.bootsection_addr = 0x10;
    conv_settings.olength = 8;
    conv_settings.quiet = 2;
    conv_settings.verbose = 3;
    conv_settings.symtrace = 1;
    conv_settings.out_names.push_back("a.hex");
    conv_settings.boot_align = 2;
    worst_severity = MSG_ERROR;
    // cmd_name keeps only a pointer, so it is given storage that outlives the assignment rather
    // than a temporary string.
    static const char cmd[] = "x.cmd";
    cmd_name = cmd;
    coff_name = "prog.out";

    set_defaults();

    const conv_settings_t &s = conv_settings;
    EXPECT_EQ(s.format, 7);
    EXPECT_EQ(s.romwidth, 1);
    EXPECT_FALSE(s.romwidth_given);
    EXPECT_EQ(s.memwidth, 4);
    EXPECT_EQ(s.datawidth, 1);
    EXPECT_EQ(s.order, 0);
    EXPECT_FALSE(s.image);
    EXPECT_FALSE(s.linkerfill);
    EXPECT_FALSE(s.zero);
    EXPECT_FALSE(s.byte_mode);
    EXPECT_FALSE(s.boot);
    EXPECT_EQ(s.fill, 0u);
    // The three addresses come back as all ones. The selection tests use that same value for an
    // address that was not given, and boot_prepare then takes the first range's origin in its
    // place.
    EXPECT_EQ(s.entry_point, 0xFFFFFFFFu);
    EXPECT_FALSE(s.has_entry_symbol);
    EXPECT_EQ(s.entry_symbol, "");
    EXPECT_EQ(s.bootorg, 0xFFFFFFFFu);
    EXPECT_EQ(s.bootpage, 0);
    EXPECT_FALSE(s.has_bootstrap_section);
    EXPECT_FALSE(s.has_bootsection_name);
    EXPECT_EQ(s.bootsection_addr, 0xFFFFFFFFu);
    EXPECT_EQ(s.olength, 20);
    EXPECT_EQ(s.quiet, 0);
    EXPECT_EQ(s.verbose, 0);
    EXPECT_EQ(s.symtrace, 0);
    // map_file and coff_file are not changed beforehand, so their checks show only that the reset
    // leaves them null.
    EXPECT_EQ(s.map_file, nullptr);
    EXPECT_TRUE(s.out_names.empty());
    EXPECT_EQ(s.boot_align, 4);
    EXPECT_EQ(worst_severity, 0);
    EXPECT_EQ(cmd_name, nullptr);
    EXPECT_EQ(coff_name, "");
    EXPECT_EQ(coff_file, nullptr);
}

} // namespace
