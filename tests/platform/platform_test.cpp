// What must hold the same on every platform the programs are built for: the
// wildcard expansion of the command line, the refusal to write over an input,
// command files with CR LF line ends, and how the tests' own runner reports a
// program it could not start.
#include "support/coffgen.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void write_coff(const std::string &path, unsigned char first) {
    coff_builder b;
    b.add_section(".text", 0x0, {first, 2, 3, 4, 5, 6, 7, 8});
    b.write(path);
}

struct typed_case {
    const char *what;
    std::string typed;
    int status;
    std::string err;
    std::vector<std::string> files; // the directory afterwards
};

TEST(Wildcards, UnquotedPatternsBecomeTheMatchingFileNames) {
    const typed_case cases[] = {
        {"two COFF files: the first is converted, the second ignored",
         "-q -i *.out",
         0,
         ">> WARNING: multiple COFF files: b.out ignored\n",
         {"a.i0", "a.i1", "a.i2", "a.i3", "a.out", "b.out", "c.cmd"}},
        {"a question mark matches one character",
         "-q -i ?.out",
         0,
         ">> WARNING: multiple COFF files: b.out ignored\n",
         {"a.i0", "a.i1", "a.i2", "a.i3", "a.out", "b.out", "c.cmd"}},
        {"a command file found by a pattern is read",
         "-q *.cmd b.out",
         0,
         "",
         {"a.out", "b.m0", "b.m1", "b.m2", "b.m3", "b.out", "c.cmd"}},
        {"a pattern matching nothing stays as typed",
         "-q -i *.none",
         1,
         "",
         {"a.out", "b.out", "c.cmd"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        write_coff(dir.file("a.out"), 1);
        write_coff(dir.file("b.out"), 9);
        write_file(dir.file("c.cmd"), std::string("-m\n"));
        run_result r = run_romcast_typed(c.typed, dir.path);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 0)
            EXPECT_EQ(r.err, c.err);
        else
            EXPECT_EQ(r.err.rfind(">> FATAL ERROR: cannot open input file '*.none': ", 0), 0u)
                << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(list_files(dir.path), c.files);
    }
}

TEST(OutputOverInput, RefusedByIdentityAndDistinctFilesAreWritten) {
    struct refusal_case {
        const char *what;
        std::vector<std::string> args;
        int status;
        std::string err;
        std::vector<std::string> files;
    };
    const refusal_case cases[] = {
        {"-o a.out a.out",
         {"-q", "-i", "-romwidth", "32", "-o", "a.out", "a.out"},
         1,
         ">> FATAL ERROR: output file a.out would overwrite input file a.out (aborting)\n",
         {"a.out", "old.hex"}},
        {"the same file by another spelling",
         {"-q", "-i", "-romwidth", "32", "-o", "./a.out", "a.out"},
         1,
         ">> FATAL ERROR: output file ./a.out would overwrite input file a.out (aborting)\n",
         {"a.out", "old.hex"}},
        {"an existing file that is not the input is replaced",
         {"-q", "-i", "-romwidth", "32", "-o", "old.hex", "a.out"},
         0,
         "",
         {"a.out", "old.hex"}},
        {"a new file",
         {"-q", "-i", "-romwidth", "32", "-o", "new.hex", "a.out"},
         0,
         "",
         {"a.out", "new.hex", "old.hex"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        write_coff(dir.file("a.out"), 1);
        write_file(dir.file("old.hex"), std::string("old\n"));
        const std::string before = read_file(dir.file("a.out"));
        run_result r = run_romcast(c.args, dir.path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(unwrap_messages(r.err), c.err);
        EXPECT_EQ(list_files(dir.path), c.files);
        EXPECT_EQ(read_file(dir.file("a.out")), before);
        const std::string written = c.args[c.args.size() - 2];
        if (c.status == 0)
            EXPECT_EQ(read_text_file(dir.file(written)).rfind(":", 0), 0u)
                << "Intel records in " << written;
        else
            EXPECT_EQ(read_file(dir.file("old.hex")), "old\n");
    }
}

// A command file edited with CR LF line ends converts exactly as with LF:
// the same messages with the same line numbers, status and output files.
TEST(CommandFiles, CrLfLinesReadAsLfLines) {
    const std::string command_files[] = {
        "/* ranges */\n-i -q\nROMS {\n  A: origin 0, length 0x100, romwidth 8,\n"
        "     files { \"lo.hex\" hi.hex x.hex y.hex }\n}\n",
        "-m\n-order LS\nSECTIONS { .text: paddr = 0x10 }\n-map prog.map\n",
        "-x\n-bogus\nROMS { A: origin 0 length }\n",
        "-a\n\n\nprog\n",
    };
    for (const std::string &lf : command_files) {
        SCOPED_TRACE(lf);
        run_result result[2];
        std::vector<std::string> names[2];
        std::vector<std::string> contents[2];
        for (int crlf = 0; crlf < 2; ++crlf) {
            scratch_dir dir;
            write_coff(dir.file("prog.out"), 1);
            write_file(dir.file("t.cmd"), crlf ? with_crlf(lf) : lf);
            result[crlf] = run_romcast({"t.cmd", "prog.out"}, dir.path);
            names[crlf] = list_files(dir.path);
            for (const std::string &n : names[crlf])
                if (n != "t.cmd") contents[crlf].push_back(read_file(dir.file(n)));
        }
        EXPECT_EQ(result[1].status, result[0].status);
        EXPECT_EQ(result[1].out, result[0].out);
        EXPECT_EQ(result[1].err, result[0].err);
        EXPECT_EQ(names[1], names[0]);
        EXPECT_EQ(contents[1], contents[0]);
    }
}

// A start that fails must not pass for a run: the status is 127, as from a
// shell, and the reason is in err, where a failed check on the status shows it.
TEST(TestRunner, AProgramThatCannotStartGivesStatus127AndSaysWhy) {
    scratch_dir dir;
    const std::string gone = dir.file("gone");
    run_result r = run_romcast({"-v"}, gone);
    EXPECT_EQ(r.status, 127);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("cannot start ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(gone), std::string::npos) << r.err;
}

} // namespace
