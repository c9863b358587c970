/*
 * Runs hdrpatch, a separate program given a scenario file and an offset argument, and checks its
 * exact standard output, standard error and status. It reads five hexadecimal words from the
 * scenario's first line and prints a three-line header built from them. It then copies the
 * remaining lines, dropping blank ones and those starting with a space. A table of cases runs each
 * row in a fresh scratch directory. A second test starts the program through /bin/sh so that its
 * standard output fails, and a third checks that CR LF scenario files give the output of their LF
 * twins.
 */
#include "support/run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Printed on standard output with status 1 whenever the argument count is not exactly two, before
// any file is opened.
const std::string USAGE = "error: please specify scenario file\n"
                          " hdrpatch <scenario file> <0xoffset>\n";

// Header of "10 20 30 40 50": w3 replaced, w5 + 2, length 4 * w5, zero word.
const std::string HEADER_10_50 = "10 20 900000 40 52\n0x00000140\n0x00000000\n";

// One table row: out is the whole expected standard output, which carries the error messages too,
// since standard error is expected to be empty in every row.
struct hdrpatch_case {
    const char *what;
    std::vector<std::string> args;       // "SCN" stands for the scenario file's name
    std::optional<std::string> scenario; // none: no file is created
    std::string out;
    int status;
    // Used with no scenario text, so a directory takes the file's place, and opening it must give
    // the same message as a missing file.
    bool scenario_is_dir = false; // the name is a directory instead
};

// Gives n copies of fill, with the character at blank_at replaced by blank when blank_at < n; the
// default npos changes nothing. The cases place lengths and positions around 1023 and 1024, where
// a long line is read in more than one piece.
std::string long_line(std::size_t n, char fill, std::size_t blank_at = std::string::npos,
                      char blank = ' ') {
    std::string s(n, fill);
    if (blank_at < n) s[blank_at] = blank;
    return s;
}

// Worked headers: w5 = 0x50 gives 0x52 and 4 * 0x50 = 0x140; w5 = 0xffffffff gives 0x1 and
// 0x3fffffffc cut to 32 bits, 0xfffffffc; w5 = 0xFF gives 101 and 0x3fc. Every later piece of an
// over-long first line still counts as header, so none of it is copied.
const hdrpatch_case cases[] = {
    {"header is patched and the rest copied",
     {"SCN", "0x100"},
     "10 20 30 40 50\naa bb\ncc\n",
     HEADER_10_50 + "aa bb\ncc\n",
     0},
    {"w5 of zero", {"SCN", "0"}, "1 2 3 4 0\n", "1 2 900000 4 2\n0x00000000\n0x00000000\n", 0},
    {"w5 of 0x4000000",
     {"SCN", "0"},
     "1 2 3 4 4000000\n",
     "1 2 900000 4 4000002\n0x10000000\n0x00000000\n",
     0},
    {"w5 wraps modulo 2^32",
     {"SCN", "0"},
     "1 2 3 4 ffffffff\n",
     "1 2 900000 4 1\n0xfffffffc\n0x00000000\n",
     0},
    {"0x prefixes parse the same, output has none",
     {"SCN", "0"},
     "0x10 0X20 0x30 0x40 0x50\n",
     HEADER_10_50,
     0},
    {"either case of hex digits, lowercase out",
     {"SCN", "0"},
     "A b C d FF\n",
     "a b 900000 d 101\n0x000003fc\n0x00000000\n",
     0},
    {"words beyond the fifth are ignored", {"SCN", "0"}, "10 20 30 40 50 60 70\n", HEADER_10_50, 0},
    {"offset argument is not interpreted",
     {"SCN", "not-a-number"},
     "10 20 30 40 50\n",
     HEADER_10_50,
     0},
    {"blank lines and lines starting with a space are dropped, a tab is kept",
     {"SCN", "0"},
     "10 20 30 40 50\n\nkeep\n indented\n\ttab\n\n",
     HEADER_10_50 + "keep\n\ttab\n",
     0},
    {"CR LF line ends read as LF, a line of only CR LF counts as blank",
     {"SCN", "0"},
     "10 20 30 40 50\r\n\r\nx y\r\n \r\nz\r\n",
     HEADER_10_50 + "x y\nz\n",
     0},
    {"file of only the first line gives three lines",
     {"SCN", "0"},
     "10 20 30 40 50\n",
     HEADER_10_50,
     0},
    {"first line without a line end", {"SCN", "0"}, "10 20 30 40 50", HEADER_10_50, 0},
    {"last line without a line end is copied once",
     {"SCN", "0"},
     "10 20 30 40 50\nlast",
     HEADER_10_50 + "last",
     0},
    {"line of 1023 characters keeps its line end",
     {"SCN", "0"},
     "10 20 30 40 50\n" + long_line(1023, 'a') + "\nnext\n",
     HEADER_10_50 + long_line(1023, 'a') + "\nnext\n",
     0},
    {"long line with a blank where a piece starts is copied whole",
     {"SCN", "0"},
     "10 20 30 40 50\n" + long_line(1500, 'b', 1023) + "\n",
     HEADER_10_50 + long_line(1500, 'b', 1023) + "\n",
     0},
    {"rest of an over-long first line is part of the header",
     {"SCN", "0"},
     "10 20 30 40 50 " + long_line(2000, 'z') + "\nkept\n",
     HEADER_10_50 + "kept\n",
     0},
    {"no arguments", {}, std::nullopt, USAGE, 1},
    {"one argument", {"SCN"}, "10 20 30 40 50\n", USAGE, 1},
    {"three arguments", {"SCN", "0", "extra"}, "10 20 30 40 50\n", USAGE, 1},
    {"one argument naming no file opens nothing", {"missing.txt"}, std::nullopt, USAGE, 1},
    {"file that cannot be opened",
     {"missing.txt", "0"},
     std::nullopt,
     "error: cannot open input file missing.txt\n",
     1},
    {"empty file", {"SCN", "0"}, "", "error: scenario file scenario.txt is empty\n", 1},
    {"a directory cannot be opened as a scenario",
     {"SCN", "0"},
     std::nullopt,
     "error: cannot open input file scenario.txt\n",
     1,
     true},
    {"a NUL byte inside a line is copied with the rest of the line",
     {"SCN", "0"},
     "1 2 3 4 5\nab\0cd\nef\n"s,
     "1 2 900000 4 7\n0x00000014\n0x00000000\nab\0cd\nef\n"s,
     0},
    {"NUL bytes at the start, the end and alone on a line",
     {"SCN", "0"},
     "10 20 30 40 50\n\0x\nx\0\n\0\n\0\0"s,
     HEADER_10_50 + "\0x\nx\0\n\0\n\0\0"s,
     0},
    {"a NUL byte past the 1024th character of a long line",
     {"SCN", "0"},
     "10 20 30 40 50\n" + long_line(1500, 'n', 1100, '\0') + "\nnext\n",
     HEADER_10_50 + long_line(1500, 'n', 1100, '\0') + "\nnext\n",
     0},
    {"a NUL byte in the header line ends its words",
     {"SCN", "0"},
     "10 20 30\0 40 50\n"s,
     "error: first line of scenario file scenario.txt must hold five hexadecimal words\n",
     1},
    {"first line with four words",
     {"SCN", "0"},
     "10 20 30 40\n50\n",
     "error: first line of scenario file scenario.txt must hold five hexadecimal words\n",
     1},
    {"first line with no hex word",
     {"SCN", "0"},
     "hello\n",
     "error: first line of scenario file scenario.txt must hold five hexadecimal words\n",
     1},
    {"first line blank",
     {"SCN", "0"},
     "\n10 20 30 40 50\n",
     "error: first line of scenario file scenario.txt must hold five hexadecimal words\n",
     1},
};

// Each row gets its own scratch directory, so no file left by one row is seen by the next; SCN
// becomes scenario.txt, which is the name the messages show.
TEST(Hdrpatch, Table) {
    for (const auto &c : cases) {
        scratch_dir dir;
        if (c.scenario) write_file(dir.file("scenario.txt"), *c.scenario);
        if (c.scenario_is_dir) {
            // Asserted rather than expected: if the directory could not be made, the row would
            // test a missing file instead.
            ASSERT_TRUE(std::filesystem::create_directory(dir.file("scenario.txt")));
        }
        std::vector<std::string> args;
        for (const auto &a : c.args)
            args.push_back(a == "SCN" ? "scenario.txt" : a);
        run_result r = run_program(HDRPATCH_EXE, args, dir.path, "hdrpatch");
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
    }
}

// Standard output that cannot take the copy fails the run with the reason on
// standard error, whether the failure shows while copying or only when the
// last buffered output is flushed at the end.
struct output_case {
    const char *what;
    std::string redirect; // of standard output, in the shell that starts the program
    std::vector<std::string> args;
    std::string scenario;
    // An errno value; the expected message ends with its strerror text.
    int error; // what the message names; 0: the run succeeds
};

// Writing to /dev/full fails with ENOSPC. big reaches 4 MiB, so that copy fails while it is still
// copying, whereas the short copy can fail only at the final flush. The usage and open errors also
// go to standard output, so they too end in the write error.
TEST(Hdrpatch, FailedStandardOutputIsAnError) {
    if (!file_exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
    std::string big = "10 20 30 40 50\n";
    while (big.size() < 4 * 1024 * 1024)
        big += "0123456789abcdef 0123456789abcdef\n";
    const output_case cases[] = {
        {"to a file: the control", ">out.txt", {"SCN", "0"}, big, 0},
        {"a short copy to a full device",
         ">/dev/full",
         {"SCN", "0"},
         "10 20 30 40 50\nab\n",
         ENOSPC},
        {"a copy larger than any stream buffer to a full device",
         ">/dev/full",
         {"SCN", "0"},
         big,
         ENOSPC},
        {"standard output closed", ">&-", {"SCN", "0"}, "10 20 30 40 50\nab\n", EBADF},
        {"the usage error to a full device", ">/dev/full", {"SCN"}, "", ENOSPC},
        {"the open error to a full device", ">/dev/full", {"missing.txt", "0"}, "", ENOSPC},
    };
    for (const auto &c : cases) {
        scratch_dir dir;
        write_file(dir.file("scenario.txt"), c.scenario);
        // sh -c takes HDRPATCH_EXE as $0 and the row's arguments as $@; the shell applies the
        // redirection and exec replaces the shell with hdrpatch, so the status and standard error
        // seen here are the program's own.
        std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" " + c.redirect, HDRPATCH_EXE};
        for (const auto &a : c.args)
            args.push_back(a == "SCN" ? "scenario.txt" : a);
        run_result r = run_program("/bin/sh", args, dir.path);
        if (c.error == 0) {
            EXPECT_EQ(r.err, "") << c.what;
            EXPECT_EQ(r.status, 0) << c.what;
            // Compared whole but not printed: 4 MiB would drown the report.
            EXPECT_TRUE(read_file(dir.file("out.txt")) ==
                        HEADER_10_50 + c.scenario.substr(c.scenario.find('\n') + 1))
                << c.what;
        } else {
            // The failure is reported on standard error, the one stream still writable, with
            // status 1.
            EXPECT_EQ(r.err,
                      "error: cannot write to standard output: "s + std::strerror(c.error) + "\n")
                << c.what;
            EXPECT_EQ(r.status, 1) << c.what;
        }
    }
}

// A scenario file edited with CR LF line ends gives exactly the output of the
// same file with LF line ends, also where a CR LF straddles two pieces of a
// long line.
TEST(Hdrpatch, CrLfScenarioGivesTheOutputOfLf) {
    // Lines of 1021, 1022 and 2045 characters put the added CR, or its LF, next to where a long
    // line is split into pieces. The last two scenarios end in the first-line error, whose message
    // names the file.
    const std::string scenarios[] = {
        "10 20 30 40 50\naa bb\n\n indented\n\ttab\nlast\n",
        "1 2 3 4 ffffffff\n" + long_line(1022, 'c') + "\nafter\n",
        "10 20 30 40 50\n" + long_line(1021, 'd') + "\n" + long_line(2045, 'e', 1023) + "\n",
        long_line(1022, 'f') + "\n",
        "10 20 30 40\n",
    };
    for (const auto &lf : scenarios) {
        scratch_dir dir;
        write_file(dir.file("lf.txt"), lf);
        write_file(dir.file("crlf.txt"), with_crlf(lf));
        run_result want = run_program(HDRPATCH_EXE, {"lf.txt", "0"}, dir.path, "hdrpatch");
        run_result got = run_program(HDRPATCH_EXE, {"crlf.txt", "0"}, dir.path, "hdrpatch");
        // The LF output must hold no CR, so matching it shows that every CR of the other file was
        // dropped.
        ASSERT_EQ(want.out.find('\r'), std::string::npos);
        std::string renamed = want.out;
        // Only an error message names the scenario file; replacing the six characters of lf.txt
        // with crlf.txt makes the two outputs comparable.
        if (auto at = renamed.find("lf.txt"); at != std::string::npos) renamed.replace(at, 6, "crlf.txt");
        EXPECT_EQ(got.out, renamed) << lf.substr(0, 40);
        EXPECT_EQ(got.status, want.status) << lf.substr(0, 40);
    }
}

} // namespace
