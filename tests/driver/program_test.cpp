// The run sequence through the built program: usage paths, the stops before
// the conversion, and the exit status rules.
#include "support/coffgen.h"
#include "support/run.h"
#include "texts.h"

#include "driver/driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A full usage is the short one with the options list appended.
const std::string SHORT_USAGE = BANNER + USAGE_LINE;
const std::string FULL_USAGE = SHORT_USAGE + OPTIONS_TEXT;

// INPUTS is the directory listing when nothing is written; CONVERTED adds the four files of a
// default conversion.
const std::vector<std::string> INPUTS = {"only.cmd", "prog.out"};
const std::vector<std::string> CONVERTED = {"only.cmd", "prog.out", "prog.x0",
                                            "prog.x1",  "prog.x2",  "prog.x3"};

struct program_case {
    const char *what;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
    std::vector<std::string> files; // every file in the directory afterwards
};

// Usage, an option error and a fatal stop give status 1 and write nothing; warnings alone keep
// status 0; an error during the load still writes the output yet gives status 1. "-h" ends the run
// even after other options and before the input name.
const program_case cases[] = {
    {"no arguments: short usage", {}, SHORT_USAGE, "", 1, INPUTS},
    {"only options: short usage", {"-x"}, SHORT_USAGE, "", 1, INPUTS},
    {"-h: full usage", {"-h"}, FULL_USAGE, "", 1, INPUTS},
    {"--help: full usage", {"--help"}, FULL_USAGE, "", 1, INPUTS},
    {"-h after options ends the run before its inputs",
     {"-q", "-i", "-h", "prog.out"},
     FULL_USAGE,
     "",
     1,
     INPUTS},
    {"command file naming no COFF file",
     {"only.cmd"},
     "",
     ">> FATAL ERROR: no input files (aborting)\n",
     1,
     INPUTS},
    {"an option error stops before the conversion",
     {"-order", "X", "prog.out"},
     "",
     ">>   ERROR: invalid -order option: specify MS or LS\n"
     ">> FATAL ERROR: errors prevent conversion (aborting)\n",
     1,
     INPUTS},
    {"warnings alone keep status 0",
     {"-q", "-romwidth", "12", "prog.out"},
     "",
     ">> WARNING: illegal romwidth of 12, using romwidth=8\n",
     0,
     CONVERTED},
    {"-qq silences warnings", {"-qq", "-romwidth", "12", "prog.out"}, "", "", 0, CONVERTED},
    {"an error during the load still writes the output, status 1",
     {"-q", "-e", "nosuch", "prog.out"},
     "",
     ">>   ERROR: Requested boot table entry point symbol 'nosuch' not found\n\n",
     1,
     CONVERTED},
    {"clean conversion", {"-q", "prog.out"}, "", "", 0, CONVERTED},
};

class Program : public testing::Test {
  protected:
    scratch_dir dir;
    // The inputs are built once here; each case copies them into a fresh directory, so one run's
    // outputs never appear in another's listing.
    void SetUp() override {
        coff_builder b;
        b.entry = 0;
        b.add_section(".text", 0x0000, {1, 2, 3, 4, 5, 6, 7, 8});
        b.add_symbol("_c_int00", 0x0000);
        b.write(dir.file("prog.out"));
        write_file(dir.file("only.cmd"), "-i\n");
    }
};

TEST_F(Program, RunSequenceTable) {
    for (const auto &c : cases) {
        scratch_dir run_dir;
        write_file(run_dir.file("prog.out"), read_file(dir.file("prog.out")));
        write_file(run_dir.file("only.cmd"), read_file(dir.file("only.cmd")));
        run_result r = run_romcast(c.args, run_dir.path);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        // The listing must hold exactly the expected files, so a stray or a missing output fails
        // the case.
        EXPECT_EQ(list_files(run_dir.path), c.files) << c.what;
    }
}

// The version text reaches stdout even with -q, and the run ends with status 0.
TEST_F(Program, ToolVersionEndsWithStatusZero) {
    run_result r = run_romcast({"-q", "--toolversion", "prog.out"}, dir.path);
    EXPECT_EQ(r.out, std::string("Varnel COFF/Hex Converter               v1.0.0A00001\n") +
                         "Build Number " + romcast_build_number + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

} // namespace
