/*
 * Checks the diagnostic writer: how diag_layout wraps text under a head, and how diag_message
 * builds prefixes and severity words, obeys quiet levels and ends the process. It also covers
 * report_load_error's fatal messages, trace_printf and chk_malloc. The layout table sends
 * diag_layout's output through a scratch file and compares the exact bytes. The other tests wrap
 * each call in capture, which collects stdout and stderr around it. The Diag fixture calls
 * set_defaults and clears the command-file globals, so prefix, quiet level and worst_severity
 * start fresh in every test; calls that exit run under EXPECT_EXIT, which forks and matches status
 * 1 and stderr.
 */
#include "cmdfile/lexer.h"
#include "coff/coff.h"
#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The out-of-memory test asks for an impossible block; under AddressSanitizer
// that must come back empty instead of stopping the test program.
extern "C" const char *__asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

// diag_layout writes only to a FILE pointer, so its output goes to a scratch file; the fclose
// flushes it before read_file reads the bytes back.
std::string layout(const std::string &head, const std::string &text) {
    // A binary stream: the bytes of the layout itself, whatever the platform's line ends.
    scratch_dir dir;
    std::FILE *f = std::fopen(dir.file("layout").c_str(), "wb");
    diag_layout(f, head.c_str(), text.c_str());
    std::fclose(f);
    return read_file(dir.file("layout"));
}

std::string rep(std::size_t n, char c) {
    return std::string(n, c);
}
std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

// ">> WARNING:" is 11 characters: text starts in column 12, 68 characters of
// room on the first line, continuation lines indented by 12 blanks.
const std::string H = ">> WARNING:";

// what labels a failing row; head and text are the inputs, and expected is the exact output
// including every line end.
struct layout_case {
    const char *what;
    std::string head;
    std::string text;
    std::string expected;
};

const layout_case layout_cases[] = {
    {"empty text", H, "", H + " \n"},
    {"short text", H, "short text", H + " short text\n"},
    {"text of exactly the room fits", H, rep(30, 'a') + " " + rep(37, 'b'),
     H + " " + rep(30, 'a') + " " + rep(37, 'b') + "\n"},
    {"one character more breaks at the blank", H, rep(30, 'a') + " " + rep(38, 'b'),
     H + " " + rep(30, 'a') + "\n" + blanks(12) + rep(38, 'b') + "\n"},
    {"blank right after the room is the break", H, rep(68, 'a') + " bbb",
     H + " " + rep(68, 'a') + "\n" + blanks(12) + "bbb\n"},
    {"break blank at the very end adds no line", H, rep(68, 'a') + " ",
     H + " " + rep(68, 'a') + "\n"},
    {"word longer than the line stays whole", H, rep(100, 'x'), H + " " + rep(100, 'x') + "\n"},
    {"long word then more text", H, rep(100, 'x') + " tail",
     H + " " + rep(100, 'x') + "\n" + blanks(12) + "tail\n"},
    {"continuation lines hold one character less", H,
     rep(5, 'a') + " " + rep(67, 'c') + " " + rep(5, 'd'),
     H + " " + rep(5, 'a') + "\n" + blanks(12) + rep(67, 'c') + "\n" + blanks(12) + rep(5, 'd') +
         "\n"},
    // The second line's words take 68 characters: one too many after the indent.
    {"several breaks", H,
     "one two three four five six seven eight nine ten eleven twelve thirteen "
     "fourteen fifteen sixteen seventeen eighteen nineteen twenty",
     H + " one two three four five six seven eight nine ten eleven twelve\n" + blanks(12) +
         "thirteen fourteen fifteen sixteen seventeen eighteen nineteen\n" + blanks(12) +
         "twenty\n"},
    {"embedded newline is written as it is", H, "first\nsecond", H + " first\nsecond\n"},
    {"text ending in a newline ends with an empty line", H, "text\n", H + " text\n\n"},
    {"head of 64 characters stays on the line", rep(64, 'h'), rep(15, 'a') + " " + rep(3, 'b'),
     rep(64, 'h') + " " + rep(15, 'a') + "\n" + blanks(65) + "bbb\n"},
    {"head of 65 characters stands alone", rep(65, 'h'), rep(69, 'a') + " b",
     rep(65, 'h') + "\n" + blanks(9) + rep(69, 'a') + "\n" + blanks(11) + "b\n"},
    {"head of 300 characters stands alone", rep(300, 'h'), "text",
     rep(300, 'h') + "\n" + blanks(9) + "text\n"},
};

// One test walks the whole table; streaming c.what names the failing row.
TEST(DiagLayout, Table) {
    for (const auto &c : layout_cases)
        EXPECT_EQ(layout(c.head, c.text), c.expected) << c.what;
}

struct captured {
    std::string err;
    std::string out;
};

// gtest capture is only active between CaptureStdout/CaptureStderr and the matching Get call, so
// each diagnostic is wrapped on its own. That lets stdout and stderr be checked separately.
template <typename F> captured capture(F f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    captured c;
    c.err = testing::internal::GetCapturedStderr();
    c.out = testing::internal::GetCapturedStdout();
    return c;
}

// diag_message reads conv_settings, cmd_name, cmd_line_no and worst_severity as globals. Without
// this reset, a quiet level or command-file prefix set by one test would change another test's
// output.
class Diag : public testing::Test {
  protected:
    void SetUp() override {
        set_defaults();
        cmd_name = nullptr;
        cmd_line_no = 0;
    }
    // Tests point cmd_name at their own strings; clearing it keeps later code from printing that
    // name.
    void TearDown() override { cmd_name = nullptr; }
};

// The severity word is right-aligned so every colon lines up under ">> ". Values with no word, 0
// and 6 here, leave just the blank before the text, and nothing goes to stdout.
TEST_F(Diag, SeverityWordsLineUp) {
    struct {
        int severity;
        const char *expected;
    } cases[] = {
        {MSG_INFO, ">>    INFO: value 12\n"},
        {MSG_WARNING, ">> WARNING: value 12\n"},
        {MSG_ERROR, ">>   ERROR: value 12\n"},
        {0, ">>  value 12\n"},
        {6, ">>  value 12\n"},
    };
    for (const auto &c : cases) {
        captured r = capture([&] { diag_message(c.severity, "value %d", 12); });
        EXPECT_EQ(r.err, c.expected) << c.severity;
        EXPECT_EQ(r.out, "");
    }
}

// Once a command file is being read, the ">>" prefix is replaced by its quoted name and line
// number.
TEST_F(Diag, CommandFilePrefix) {
    static const char name[] = "cmd.txt";
    cmd_name = name;
    cmd_line_no = 3;
    captured r = capture([] { diag_message(MSG_ERROR, "syntax error"); });
    EXPECT_EQ(r.err, "\"cmd.txt\", line 3:   ERROR: syntax error\n");
}

TEST_F(Diag, LongCommandFileNamePutsTextOnNextLine) {
    static const std::string name = "/very/long/path/to/a/command/file/" + rep(40, 'c') + ".cmd";
    cmd_name = name.c_str();
    cmd_line_no = 12;
    captured r = capture([] { diag_message(MSG_WARNING, "first words and then some more"); });
    EXPECT_EQ(r.err, "\"" + name + "\", line 12: WARNING:\n" + blanks(9) +
                         "first words and then some more\n");
}

// A 3000-character word has no blank to break at, so it comes out whole on the head's line.
TEST_F(Diag, TextLongerThanAnyFixedBuffer) {
    std::string word = rep(3000, 'z');
    captured r = capture([&] { diag_message(MSG_WARNING, "%s", word.c_str()); });
    EXPECT_EQ(r.err, ">> WARNING: " + word + "\n");
}

// worst_severity keeps the maximum: the INFO after the ERROR leaves it at MSG_ERROR.
TEST_F(Diag, WorstSeverityRemembersTheHighestWritten) {
    EXPECT_EQ(worst_severity, 0);
    capture([] { diag_message(MSG_WARNING, "w"); });
    EXPECT_EQ(worst_severity, MSG_WARNING);
    capture([] { diag_message(MSG_ERROR, "e"); });
    EXPECT_EQ(worst_severity, MSG_ERROR);
    capture([] { diag_message(MSG_INFO, "i"); });
    EXPECT_EQ(worst_severity, MSG_ERROR);
}

// At quiet 1 both messages still print. At quiet 2 they are dropped and do not raise
// worst_severity, yet an ERROR always prints.
TEST_F(Diag, QuietLevelsSuppressInfoAndWarningOnly) {
    struct {
        int quiet;
        const char *below_error; // what an INFO and a WARNING write
        int worst;               // suppressed messages do not count
    } cases[] = {
        {1, ">>    INFO: info\n>> WARNING: warning\n", MSG_WARNING},
        {2, "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quiet);
        // SetUp runs once per test, so each row resets the settings itself; the quiet-2 row then
        // starts from worst_severity 0 instead of the previous row's MSG_ERROR.
        set_defaults();
        conv_settings.quiet = c.quiet;
        captured r = capture([] {
            diag_message(MSG_INFO, "info");
            diag_message(MSG_WARNING, "warning");
        });
        EXPECT_EQ(r.err, c.below_error);
        EXPECT_EQ(worst_severity, c.worst);
        r = capture([] { diag_message(MSG_ERROR, "error"); });
        EXPECT_EQ(r.err, ">>   ERROR: error\n");
        EXPECT_EQ(worst_severity, MSG_ERROR);
    }
}

// EXPECT_EXIT runs the call in a child process, so exit status 1 does not end the test program;
// the pattern must match the whole of stderr.
TEST_F(Diag, FatalAppendsAbortingAndExitsOne) {
    EXPECT_EXIT(diag_message(MSG_FATAL, "no input files"), testing::ExitedWithCode(1),
                "^>> FATAL ERROR: no input files \\(aborting\\)\n$");
}

// The 15-character head ">> FATAL ERROR:" plus its blank sets the 16-blank indent. Sixty f's fill
// the line, so " (aborting)" is wrapped like any other word.
TEST_F(Diag, FatalAbortingTakesPartInTheLayout) {
    // 68 characters of room: the appended " (aborting)" goes to the next line.
    EXPECT_EXIT(diag_message(MSG_FATAL, "%s", rep(60, 'f').c_str()), testing::ExitedWithCode(1),
                "^>> FATAL ERROR: ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff\n                \\(aborting\\)\n$");
}

// An INTERNAL message also exits with 1 but gets no " (aborting)" suffix.
TEST_F(Diag, InternalExitsOneWithoutAborting) {
    EXPECT_EXIT(diag_message(MSG_INTERNAL, "bad state %d", 7), testing::ExitedWithCode(1),
                "^>> INTERNAL ERROR: bad state 7\n$");
}

// quiet 2 silences INFO and WARNING, but not a fatal message or its exit.
TEST_F(Diag, FatalIsNotQuietened) {
    conv_settings.quiet = 2;
    EXPECT_EXIT(diag_message(MSG_FATAL, "stop"), testing::ExitedWithCode(1),
                "^>> FATAL ERROR: stop \\(aborting\\)\n$");
}

// report_load_error reads the global load_error; each of these codes maps to its own fatal text
// and exit status 1.
TEST_F(Diag, LoadErrorsWithAMessageAreFatal) {
    struct {
        int code;
        const char *pattern;
    } cases[] = {
        {LOAD_ERR_READ, "^>> FATAL ERROR: error reading COFF file \\(aborting\\)\n$"},
        {LOAD_ERR_MAGIC, "^>> FATAL ERROR: COFF file has wrong magic number \\(aborting\\)\n$"},
        {LOAD_ERR_SYMBOLS, "^>> FATAL ERROR: symbol read error \\(aborting\\)\n$"},
        {LOAD_ERR_MEMORY, "^>> FATAL ERROR: out of memory \\(aborting\\)\n$"},
        {LOAD_ERR_WRITE, "^>> FATAL ERROR: error writing target memory \\(aborting\\)\n$"},
    };
    for (const auto &c : cases) {
        load_error = c.code;
        EXPECT_EXIT(report_load_error(), testing::ExitedWithCode(1), c.pattern) << c.code;
    }
}

// Codes outside the mapped set, negative included, print nothing, do not exit and leave
// worst_severity at 0.
TEST_F(Diag, LoadErrorsWithoutAMessageWriteNothing) {
    for (int code : {0, 3, 6, 8, -1}) {
        load_error = code;
        captured r = capture([] { report_load_error(); });
        EXPECT_EQ(r.err, "") << code;
        EXPECT_EQ(r.out, "") << code;
    }
    EXPECT_EQ(worst_severity, 0);
}

// trace_printf is plain printf to stdout: no prefix, no wrapping, and %08x pads 0x80 to eight
// digits.
TEST_F(Diag, TracePrintfIsPlainStdout) {
    captured r = capture([] { trace_printf("section %s at %08x\n", ".text", 0x80u); });
    EXPECT_EQ(r.out, "section .text at 00000080\n");
    EXPECT_EQ(r.err, "");
}

// Even a zero-byte request must return non-null, and the block must be one std::free can release.
TEST_F(Diag, ChkMallocGivesUsableBlocks) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}}) {
        void *p = chk_malloc(size);
        ASSERT_NE(p, nullptr) << size;
        std::free(p);
    }
}

// With allocator_may_return_null set, AddressSanitizer returns null for SIZE_MAX / 2 instead of
// stopping, so chk_malloc's own fatal path runs.
TEST_F(Diag, ChkMallocFailureIsFatal) {
    // No anchor at the start: AddressSanitizer warns about the failed request first.
    EXPECT_EXIT(chk_malloc(SIZE_MAX / 2), testing::ExitedWithCode(1),
                "\n?>> FATAL ERROR: out of memory \\(aborting\\)\n$");
}

} // namespace
