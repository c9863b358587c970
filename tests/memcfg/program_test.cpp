// The configuration through the program: command files, generated names, and
// the refusals that leave every file of the directory as it was.
#include "support/coffgen.h"
#include "support/run.h"

#include <gtest/gtest.h>


#include <string>
#include <vector>

namespace {

// Each case writes cmd as t.cmd next to a freshly built prog.out, runs the program with args, and
// then checks the exit status, the exact standard error text and the directory listing.
struct program_case {
    const char *what;
    std::string cmd; // contents of t.cmd
    std::vector<std::string> args;
    int status;
    std::string err;
    // On every refusal the listing must be just prog.out and t.cmd, so a refused run leaves no
    // partial output behind.
    std::vector<std::string> files; // the directory afterwards
};

TEST(ConfigProgram, RunsAndRefusals) {
    const program_case cases[] = {
        {"default range: four Tektronix files",
         "",
         {"-q", "prog.out"},
         0,
         "",
         {"prog.out", "prog.x0", "prog.x1", "prog.x2", "prog.x3", "t.cmd"}},
        {"two ranges, Intel, names from the directive, -o and generated",
         "-i\nROMS { A: o 0 l 0x100 mw 16 files { lo.hex hi.hex }\n"
         "       B: o 0x100 l 0x100 mw 16 }\n-o b0.hex\n",
         {"-q", "t.cmd", "prog.out"},
         0,
         "",
         {"b0.hex", "hi.hex", "lo.hex", "prog.i11", "prog.out", "t.cmd"}},
        {"a statement-level syntax error keeps the next line",
         "-romwidth 16 = x\n-i\n",
         {"-q", "t.cmd", "prog.out"},
         1,
         "\"t.cmd\", line 1:   ERROR: syntax error\n"
         ">> FATAL ERROR: errors prevent conversion (aborting)\n",
         {"prog.out", "t.cmd"}},
        {"more than eight lanes",
         "ROMS { WIDE: o 0 l 0x100 mw 128 }\n",
         {"-qq", "t.cmd", "prog.out"},
         1,
         ">> FATAL ERROR: memwidth(128) of WIDE needs more than 8 ROMs of romwidth(8)\n"
         "                (aborting)\n",
         {"prog.out", "t.cmd"}},
        {"one name for two lanes",
         "ROMS { A: o 0 l 0x100 mw 16 files { a.hex a.hex } }\n",
         {"t.cmd", "prog.out"},
         1,
         ">> FATAL ERROR: output file a.hex is named more than once (aborting)\n",
         {"prog.out", "t.cmd"}},
        {"QV-TXT lanes",
         "--qv_txt -memwidth 16\n",
         {"t.cmd", "prog.out"},
         1,
         ">> FATAL ERROR: output file prog.txt is named more than once (aborting)\n",
         {"prog.out", "t.cmd"}},
        {"an output over the command file",
         "-o t.cmd\n",
         {"t.cmd", "prog.out"},
         1,
         ">> FATAL ERROR: output file t.cmd would overwrite input file t.cmd (aborting)\n",
         {"prog.out", "t.cmd"}},
        {"an output over the COFF file",
         "-o ./prog.out\n",
         {"t.cmd", "prog.out"},
         1,
         ">> FATAL ERROR: output file ./prog.out would overwrite input file prog.out\n"
         "                (aborting)\n",
         {"prog.out", "t.cmd"}},
    };
    for (const program_case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new scratch directory for each case keeps the outputs of one case out of the next
        // case's listing.
        scratch_dir dir;
        coff_builder b;
        // Two sections, eight bytes at 0 and four bytes at 0x100, give the conversions something
        // to write into each range.
        b.add_section(".text", 0x0, {1, 2, 3, 4, 5, 6, 7, 8});
        b.add_section(".data", 0x100, {9, 10, 11, 12});
        b.write(dir.file("prog.out"));
        write_file(dir.file("t.cmd"), c.cmd);
        const std::string coff_before = read_file(dir.file("prog.out"));

        // The run gets dir.path, where prog.out and t.cmd were just written.
        run_result r = run_romcast(c.args, dir.path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(list_files(dir.path), c.files);
        EXPECT_EQ(read_file(dir.file("prog.out")), coff_before);
        // The command file must come back byte for byte as well. This matters most for "-o t.cmd",
        // which is refused because it would overwrite its own input.
        EXPECT_EQ(read_file(dir.file("t.cmd")), c.cmd);
    }
}

} // namespace
