/*
 * Checks the usage and version output. Each printing call runs in a child through run_in_child,
 * because print_usage ends the process with status 1 and print_tool_version with status 0. The
 * child's stdout, stderr and status are then compared with the fixed texts. The build constants
 * are checked by shape through has_shape, which matches a text against runs of a character class
 * joined by one separator.
 */
#include "support/run.h"
#include "texts.h"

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
    // Walks the text run by run: "1.20.3" with lengths {0, 0, 0} and '.' takes 1, then 20, then 3
    // and ends at the text's end; "1.2" fails because the third run is empty.
    std::size_t at = 0;
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        if (k > 0) {
            if (at >= text.size() || text[at] != sep) return false;
            ++at;
        }
        std::size_t n = 0;
        // strchr also finds the terminating zero of chars, so the extra test keeps a zero byte in
        // text from counting as a class character.
        while (at + n < text.size() && std::strchr(chars, text[at + n]) && text[at + n] != '\0')
            ++n;
        if (n == 0 || (lengths[k] != 0 && n != lengths[k])) return false;
        at += n;
    }
    // Anything left after the last run makes the shape fail.
    return at == text.size();
}

const char DIGITS[] = "0123456789";
const char CODED[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

class Usage : public testing::Test {
  protected:
    void SetUp() override {
        set_defaults();
        prog_name = "romcast";
    }
};

TEST_F(Usage, BuildConstantsHaveTheirShapes) {
    // Skips the leading 'v', checked on the next line, and needs three dot-separated digit runs.
    EXPECT_TRUE(has_shape(romcast_version + 1, DIGITS, {0, 0, 0}, '.')) << romcast_version;
    EXPECT_EQ(romcast_version[0], 'v');
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(romcast_build_code[0])));
    // After the upper-case letter comes exactly one run of five digits, so no separator may
    // appear.
    EXPECT_TRUE(has_shape(romcast_build_code + 1, DIGITS, {5}, '-')) << romcast_build_code;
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
    const std::string prefix = "Build Number ";
    const std::string rest = r.out.substr(first.size());
    ASSERT_EQ(rest.substr(0, prefix.size()), prefix);
    ASSERT_EQ(rest.back(), '\n');
    // Drops the prefix and the final newline.
    std::string number = rest.substr(prefix.size(), rest.size() - prefix.size() - 1);
    EXPECT_EQ(number, romcast_build_number);
    EXPECT_TRUE(has_shape(number, CODED, {8, 0, 0, 0}, '-')) << number;
}

} // namespace
