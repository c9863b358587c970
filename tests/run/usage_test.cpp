#include "child.h"

#include "driver/driver.h"
#include "driver/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>

namespace {

const std::string BANNER = "Varnel COFF/Hex Converter               v1.0.0A00001\n"
                           "Copyright (c) 2026                      Varnel Systems\n";

const std::string USAGE_LINE = "\nUsage: romcast [-options | -h] filename\n\n";

const std::string OPTIONS_TEXT = "Options:\n"
                                 " -@<file>      Read commands from 'file'\n"
                                 " -q            Quiet Operation\n"
                                 " -e<addr>      Specify entrypoint address or symbol name\n"
                                 " -o<file>      Specify output file names\n"
                                 " -image        Select image mode\n"
                                 " -linkerfill   Include linker fill sections in images\n"
                                 " -zero         Zero based addressing\n"
                                 " -fill<x>      Specify fill value\n"
                                 " -romwidth<x>  Specify rom width\n"
                                 " -memwidth<x>  Specify memory width\n"
                                 " -datawidth<x> Specify data width\n"
                                 " -order        Specify data ordering (endianness)\n"
                                 " -bootorg<adr> Specify origin address or symbol of boot table "
                                 "ROM\n"
                                 " -map<file>    Specify map file name\n"
                                 "\n"
                                 "Output Format Specification:\n"
                                 " -a            Output ASCII hex format\n"
                                 " -i            Output Intel hex format\n"
                                 " -m[1|2|3]     Output Motorola S hex format\n"
                                 " -t            Output QV-Tagged hex format\n"
                                 " -x            Output Extended Tektronix hex format\n"
                                 " --qv_txt      Output QV-TXT hex format\n"
                                 "\n"
                                 "            See the User's guide for additional information\n"
                                 "            and target specific options.\n"
                                 "\n";

class Usage : public testing::Test {
  protected:
    void SetUp() override {
        set_defaults();
        prog_name = "romcast";
    }
};

TEST_F(Usage, BuildConstantsHaveTheirShapes) {
    EXPECT_EQ(std::strlen(romcast_title), 25u);
    EXPECT_TRUE(
        std::regex_match(std::string(romcast_version), std::regex("v[0-9]+\\.[0-9]+\\.[0-9]+")));
    EXPECT_TRUE(std::regex_match(std::string(romcast_build_code), std::regex("[A-Z][0-9]{5}")));
}

TEST_F(Usage, Banner) {
    run_result r = run_in_child([] { print_banner(stdout); });
    EXPECT_EQ(r.out, BANNER);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Usage, ShortUsageIsBannerAndUsageLineThenStatusOne) {
    run_result r = run_in_child([] { print_usage(false); });
    EXPECT_EQ(r.out, BANNER + USAGE_LINE);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
}

TEST_F(Usage, FullUsageAddsTheOptionsText) {
    run_result r = run_in_child([] { print_usage(true); });
    EXPECT_EQ(r.out, BANNER + USAGE_LINE + OPTIONS_TEXT);
    EXPECT_EQ(r.status, 1);
}

TEST_F(Usage, UsageLineNamesTheProgramAsInvoked) {
    run_result r = run_in_child([] {
        prog_name = "/opt/tools/bin/romcast";
        print_usage(false);
    });
    EXPECT_EQ(r.out, BANNER + "\nUsage: /opt/tools/bin/romcast [-options | -h] filename\n\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(Usage, ToolVersionReportsTheBuildNumberWithStatusZero) {
    run_result r = run_in_child([] { print_tool_version(); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string first = "Varnel COFF/Hex Converter               v1.0.0A00001\n";
    ASSERT_EQ(r.out.substr(0, first.size()), first);
    // Date and hour, account, compiler, configuration: four coded groups.
    EXPECT_TRUE(std::regex_match(r.out.substr(first.size()),
                                 std::regex("Build Number [0-9A-Z]{8}(-[0-9A-Z]+){3}\n")))
        << r.out;
}

TEST_F(Usage, BuildNumberHasFourGroups) {
    EXPECT_NE(std::strlen(romcast_build_number), 0u);
    EXPECT_EQ(std::count(romcast_build_number,
                         romcast_build_number + std::strlen(romcast_build_number), '-'),
              3);
}

} // namespace
