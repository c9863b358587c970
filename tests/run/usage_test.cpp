/*
 * Checks the program's fixed texts byte for byte: the banner, the short and long usage messages
 * and the tool version line. Each call runs through run_in_child, which hands back what the child
 * wrote to stdout and stderr and its exit status, so functions that end the process can be tested
 * and their output compared whole. The fixture resets the settings and fixes prog_name before each
 * test. has_shape checks the version and build strings by the pattern of their characters rather
 * than by value.
 */
#include "child.h"

#include "driver/driver.h"
#include "driver/settings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// True when text is made of runs of characters of the class, in the given
// lengths (0: any length of at least one), separated by sep.
bool has_shape(const std::string &text, const char *chars, std::vector<std::size_t> lengths,
               char sep) {
    // Walks the text once: for each expected run it first takes one separator (none before the
    // first run), then counts the characters found in chars. With DIGITS, {0, 0, 0} and '.', the
    // text "1.10.3" reads runs of 1, 2 and 1 and ends exactly at the end, so it passes; "1.2"
    // fails for want of a third run and "1.2.3x" for the unread 'x'.
    std::size_t at = 0;
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        if (k > 0) {
            if (at >= text.size() || text[at] != sep) return false;
            ++at;
        }
        std::size_t n = 0;
        // strchr also finds the terminating NUL of chars, so without the explicit test a NUL
        // inside text would count as a match.
        while (at + n < text.size() && std::strchr(chars, text[at + n]) && text[at + n] != '\0')
            ++n;
        // A zero in lengths still demands at least one character.
        if (n == 0 || (lengths[k] != 0 && n != lengths[k])) return false;
        at += n;
    }
    return at == text.size();
}

const char DIGITS[] = "0123456789";
const char CODED[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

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
    // The leading 'v' is skipped here and checked on its own below; what follows must be three
    // dot-separated digit runs of any length.
    EXPECT_TRUE(has_shape(romcast_version + 1, DIGITS, {0, 0, 0}, '.')) << romcast_version;
    EXPECT_EQ(romcast_version[0], 'v');
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(romcast_build_code[0])));
    // One upper-case letter, then exactly five digits; with a single run the separator is never
    // looked for.
    EXPECT_TRUE(has_shape(romcast_build_code + 1, DIGITS, {5}, '-')) << romcast_build_code;
}

TEST_F(Usage, Banner) {
    run_result r = run_in_child([] { print_banner(stdout); });
    EXPECT_EQ(r.out, BANNER);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Usage, ShortUsageIsBannerAndUsageLineThenStatusOne) {
    // The status 1 comes from print_usage ending the child itself; the banner test shows 0 when
    // the function just returns.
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
        // Set inside the child, so the value the fixture gave stays in place in the test process.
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
    const std::string prefix = "Build Number ";
    const std::string rest = r.out.substr(first.size());
    ASSERT_EQ(rest.substr(0, prefix.size()), prefix);
    // The ASSERT on the prefix above guarantees that rest is not empty, which back() needs.
    ASSERT_EQ(rest.back(), '\n');
    std::string number = rest.substr(prefix.size(), rest.size() - prefix.size() - 1);
    EXPECT_EQ(number, romcast_build_number);
    EXPECT_TRUE(has_shape(number, CODED, {8, 0, 0, 0}, '-')) << number;
}

} // namespace
