// The manual pages render cleanly and document what the programs do.
#include "support/run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// TEST_SOURCE_DIR comes from the build; each render runs with DOC_DIR as its working directory, so
// pages are named without a path.
const std::string DOC_DIR = std::string(TEST_SOURCE_DIR) + "/../doc";

// Renders a page as plain text without hyphenation on wide lines, so that
// words can be looked up; with -ww every groff warning is reported.
run_result render(const std::string &page, bool plain_text) {
    // groff is preferred because only it gives the plain-text form. With -Tascii, -rHY=0 and
    // -rLL=250n, lines are wide and unhyphenated, and -P-cbou asks grotty for no bold overstriking
    // or underlining, so words appear as plain characters. In the warning check, -z discards the
    // output and keeps only the diagnostics.
    std::string groff = find_tool("groff");
    if (!groff.empty()) {
        if (plain_text)
            return run_program(
                groff, {"-man", "-ww", "-Tascii", "-rHY=0", "-rLL=250n", "-P-cbou", page}, DOC_DIR);
        return run_program(groff, {"-man", "-ww", "-z", page}, DOC_DIR);
    }
    // Without groff, man -l renders the local file and --warnings reports its complaints on
    // stderr.
    return run_program(find_tool("man"), {"--warnings", "-l", page}, DOC_DIR);
}

// Rendered text with every run of blanks and line ends made one blank, since
// justification spreads words apart.
std::string words_of(const std::string &text) {
    // Example: "-a \n   file" becomes "-a file". A blank at the very start is kept as one blank,
    // since the collapse only applies after a first character.
    std::string out;
    for (char c : text) {
        bool blank = c == ' ' || c == '\n' || c == '\t';
        if (blank && !out.empty() && out.back() == ' ') continue;
        out += blank ? ' ' : c;
    }
    return out;
}

bool have_renderer() {
    return !find_tool("groff").empty() || !find_tool("man").empty();
}

class ManPage : public ::testing::TestWithParam<const char *> {};

// The existence check makes a missing page fail clearly, not through the renderer's message. With
// -ww, status 0 and empty stderr mean groff raised no warning at all.
TEST_P(ManPage, RendersWithoutWarnings) {
    if (!have_renderer()) GTEST_SKIP() << "neither groff nor man is installed";
    ASSERT_TRUE(file_exists(DOC_DIR + "/" + GetParam()));
    run_result r = render(GetParam(), false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Pages, ManPage, ::testing::Values("romcast.1", "hdrpatch.1"));

TEST(ManPageText, RomcastDocumentsOptionsFormatsAndStatuses) {
    // This test needs groff itself, since the man fallback does not produce the plain-text form.
    if (find_tool("groff").empty()) GTEST_SKIP() << "groff is not installed";
    run_result r = render("romcast.1", true);
    ASSERT_EQ(r.status, 0);
    // A trailing blank keeps short options from matching longer ones: "-b " is not found inside
    // "-byte", nor "-m " inside "-m1".
    const char *expected[] = {
        // options
        "-a ", "-b ", "-i ", "-m ", "-m1", "-m2", "-m3", "-t ", "-x ", "--qv_txt", "--b ", "--w ",
        "--d ", "-romwidth bits", "-memwidth bits", "-datawidth bits", "-order MS|LS",
        "-fill value", "-image", "-zero, -z", "-byte", "-linkerfill", "-exclude pattern", "-boot ",
        "-bootorg address", "-bootpage page", "-bootsection name address", "-bootstrap=name",
        "-e address|symbol", "-o file", "-map file", "-olength n", "-q ", "-qq", "--v ", "--s ",
        "-h, --help", "--toolversion",
        // command-file language
        "ROMS {", "SECTIONS {", "origin, org, o", "length, len, l", "romwidth, width, w",
        "memwidth, mwidth, mw", "fill, f", "files = { name ... }", "PAGE number:", "paddr",
        "datawidth", "boot", "/*",
        // the twelve formats
        "Intel", "Motorola-S1", "Motorola-S2", "Motorola-S3", "Motorola-S ", "QV-Tagged",
        "Extended Tektronix", "ASCII-Hex", "QV-TXT", "Generic", "Binary", "DEBUG",
        // names and statuses
        "prog.x0 to prog.x3", "prog.i00", "EXIT STATUS", " 0 Conversion completed",
        " 1 An error was reported", " 2 The program received a signal", "EXAMPLES",
        // what a user can rely on
        "WHAT YOU CAN RELY ON", "A file under its final name is complete",
        "leaves no partial file", "cannot write output file"};
    // Each entry is a substring search in the collapsed text, so a phrase still matches where
    // justification or a line end split it.
    std::string text_words = words_of(r.out);
    for (const char *text : expected)
        EXPECT_NE(text_words.find(text), std::string::npos) << "missing: " << text;
}

TEST(ManPageText, HdrpatchDocumentsBehaviourAndStatuses) {
    if (find_tool("groff").empty()) GTEST_SKIP() << "groff is not installed";
    run_result r = render("hdrpatch.1", true);
    ASSERT_EQ(r.status, 0);
    const char *expected[] = {"hdrpatch scenario-file offset",
                              "10 20 900000 40 52",
                              "0x00000140",
                              "error: please specify scenario file",
                              "error: cannot open input file",
                              "begin with a space",
                              " 0 The file was copied completely",
                              " 1 The number of arguments was not two"};
    // Same lookup as for romcast; the leading blank in " 0 The file..." requires the status to
    // start a word.
    std::string text_words = words_of(r.out);
    for (const char *text : expected)
        EXPECT_NE(text_words.find(text), std::string::npos) << "missing: " << text;
}

} // namespace
