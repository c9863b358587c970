// Configuration completion: the default range, widths, fill and the names of
// the output files, and the refusals that protect the files of a run.
#include "support.h"
#include "support/run.h"

#include "output/output.h"

#include <filesystem>

#include <functional>
#include <vector>

namespace {

// One line per range: name, widths in bytes, fill, the files it uses (and,
// after a bar, names given but unused).
std::string describe_ranges() {
    // Prints one line per range, with its name, page, origin-end, ROM and memory width in bytes,
    // fill in hex and the file names, so that a whole configuration can be compared as one string.
    std::string text;
    for (const rom_range *r : rom_ranges) {
        char head[160];
        std::snprintf(head, sizeof head, "%s p%d %x-%x rw%d mw%d fill%x:", r->name, r->page,
                      r->origin, r->end, r->romwidth, r->memwidth, r->fill);
        text += head;
        for (std::size_t j = 0; j < r->files.size(); ++j)
            text += (static_cast<int32_t>(j) == r->nfiles ? " | " : " ") + r->files[j];
        text += "\n";
    }
    return text;
}

struct naming_case {
    const char *what;
    std::function<void()> setup; // settings and ranges, after fresh_config
    const char *ranges;          // describe_ranges() after config_finish
    const char *messages;
};

// Builds a range of length 0x100 with widths in bits, as a ROMS entry states them. A width of 0
// takes the value from the settings, as the "range widths and fill from the settings" case shows.
range_spec rng(const char *name, uint32_t origin, int32_t rw, int32_t mw) {
    return {name, origin, 0x100, rw, mw};
}

TEST(ConfigFinish, NamesAndWidths) {
    // The expected lines show how names are generated from the input's base name, prog, without
    // the directory of c:\work\prog.out. Then comes a format letter (x, i, m, t) and the lane
    // index, with a range index in front when there are several ranges. Range 10, lane 0 thus
    // gives prog.m100.
    const naming_case cases[] = {
        {"no ROMS, defaults", [] {},
         "*DEFAULT* p0 0-ffffffff rw1 mw4 fill0: prog.x0 prog.x1 prog.x2 prog.x3\n", ""},
        {"no ROMS, fill and widths from the settings",
         [] {
             conv_settings.fill = 0xAB;
             conv_settings.romwidth = 2;
             conv_settings.format = FMT_INTEL;
         },
         "*DEFAULT* p0 0-ffffffff rw2 mw4 fillab: prog.i0 prog.i1\n", ""},
        {"Intel, two ranges of two files",
         [] {
             conv_settings.format = FMT_INTEL;
             define_range(rng("A", 0x0, 8, 16));
             define_range(rng("B", 0x100, 8, 16));
         },
         "A p0 0-ff rw1 mw2 fill0: prog.i00 prog.i01\n"
         "B p0 100-1ff rw1 mw2 fill0: prog.i10 prog.i11\n",
         ""},
        {"Motorola-S, eleven ranges of one file",
         [] {
             conv_settings.format = FMT_MOTOROLA;
             const char *names[] = {"R0", "R1", "R2", "R3", "R4", "R5",
                                    "R6", "R7", "R8", "R9", "R10"};
             for (uint32_t i = 0; i < 11; ++i)
                 define_range(rng(names[i], i * 0x100, 8, 8));
         },
         "R0 p0 0-ff rw1 mw1 fill0: prog.m00\n"
         "R1 p0 100-1ff rw1 mw1 fill0: prog.m10\n"
         "R2 p0 200-2ff rw1 mw1 fill0: prog.m20\n"
         "R3 p0 300-3ff rw1 mw1 fill0: prog.m30\n"
         "R4 p0 400-4ff rw1 mw1 fill0: prog.m40\n"
         "R5 p0 500-5ff rw1 mw1 fill0: prog.m50\n"
         "R6 p0 600-6ff rw1 mw1 fill0: prog.m60\n"
         "R7 p0 700-7ff rw1 mw1 fill0: prog.m70\n"
         "R8 p0 800-8ff rw1 mw1 fill0: prog.m80\n"
         "R9 p0 900-9ff rw1 mw1 fill0: prog.m90\n"
         "R10 p0 a00-aff rw1 mw1 fill0: prog.m100\n",
         ""},
        {"QV-TXT, one file",
         [] {
             conv_settings.format = FMT_QV_TXT;
             conv_settings.romwidth = 1;
             conv_settings.memwidth = 1;
         },
         "*DEFAULT* p0 0-ffffffff rw1 mw1 fill0: prog.txt\n", ""},
        {"QV-TXT, two ranges keep .txt",
         [] {
             conv_settings.format = FMT_QV_TXT;
             define_range(rng("A", 0x0, 8, 8));
             define_range({"B", 0x100, 0x100, 8, 8});
             // The FILES name is set after define_range, so B keeps other.txt while A gets the
             // generated prog.txt.
             rom_ranges[1]->files = {"other.txt"};
             rom_ranges[1]->nfiles = 1;
         },
         "A p0 0-ff rw1 mw1 fill0: prog.txt\n"
         "B p0 100-1ff rw1 mw1 fill0: other.txt\n",
         ""},
        {"QV-Tagged without ROMS: ROM width raised, memory width kept",
         [] { conv_settings.format = FMT_QV_TAGGED; },
         "*DEFAULT* p0 0-ffffffff rw2 mw4 fill0: prog.t0 prog.t1\n", ""},
        {"QV-Tagged range with memwidth 8 keeps it",
         [] {
             conv_settings.format = FMT_QV_TAGGED;
             define_range(rng("A", 0, 0, 8));
         },
         "A p0 0-ff rw2 mw1 fill0: prog.t0\n", ""},
        {"QV-Tagged range without widths: memory width at least the minimum",
         [] {
             conv_settings.format = FMT_QV_TAGGED;
             conv_settings.memwidth = 1;
             define_range(rng("A", 0, 0, 0));
         },
         "A p0 0-ff rw2 mw2 fill0: prog.t0\n", ""},
        {"ROM width 16, memory width 8: one file", [] { define_range(rng("A", 0, 16, 8)); },
         "A p0 0-ff rw2 mw1 fill0: prog.x0\n", ""},
        {"range widths and fill from the settings",
         [] {
             conv_settings.romwidth = 2;
             conv_settings.memwidth = 2;
             conv_settings.fill = 0xFFFFFFFF;
             define_range(rng("A", 0, 0, 0));
             // B is given neither a length nor widths. It runs to 0xffffffff and takes widths 2
             // and 2 from the settings. Its own fill 0x5a wins over the settings fill that A
             // takes.
             range_new("B");
             range_set_origin(0x100);
             range_set_fill(0x5A);
             range_finish();
         },
         "A p0 0-ff rw2 mw2 fillffffffff: prog.x00\n"
         "B p0 100-ffffffff rw2 mw2 fill5a: prog.x10\n",
         ""},
        {"-o names queue across ranges",
         [] {
             // -o names are used in order across ranges: x and y fill A's two lanes, and B falls
             // back to generated names.
             conv_settings.out_names = {"x", "y"};
             define_range(rng("A", 0x0, 8, 16));
             define_range(rng("B", 0x100, 8, 16));
         },
         "A p0 0-ff rw1 mw2 fill0: x y\n"
         "B p0 100-1ff rw1 mw2 fill0: prog.x10 prog.x11\n",
         ""},
        {"more -o names than files: the rest stay unused",
         [] {
             conv_settings.out_names = {"a", "b", "c", "d", "e"};
         },
         "*DEFAULT* p0 0-ffffffff rw1 mw4 fill0: a b c d\n", ""},
        {"too many FILES names",
         [] {
             define_range(rng("A", 0, 8, 16));
             cur_range = nullptr;
             rom_ranges[0]->files = {"a", "b", "c"};
             rom_ranges[0]->nfiles = 3;
         },
         "A p0 0-ff rw1 mw2 fill0: a b | c\n",
         ">> WARNING: too many output files for A (3 given, 2 used)\n"},
        {"too few FILES names, completed from -o and generated",
         [] {
             // A names one file and needs four. The error is reported, the one -o name fills the
             // second lane, and the last two are generated.
             conv_settings.out_names = {"q"};
             range_new("A");
             range_set_origin(0);
             range_add_file("a");
             range_finish();
         },
         "A p0 0-ffffffff rw1 mw4 fill0: a q prog.x2 prog.x3\n",
         ">>   ERROR: not enough output files for A (1 given, 4 needed)\n"},
        {"input name with two dots", [] { coff_name = "prog.v2.out"; },
         "*DEFAULT* p0 0-ffffffff rw1 mw4 fill0: prog.x0 prog.x1 prog.x2 prog.x3\n", ""},
        {"eight lanes are allowed", [] { define_range(rng("A", 0, 8, 64)); },
         "A p0 0-ff rw1 mw8 fill0: prog.x0 prog.x1 prog.x2 prog.x3 prog.x4 prog.x5 prog.x6 "
         "prog.x7\n",
         ">> WARNING: memwidth(64) is greater than target width(32)\n"},
        {"-image without ROMS", [] { conv_settings.image = true; },
         "*DEFAULT* p0 0-ffffffff rw1 mw4 fill0: prog.x0 prog.x1 prog.x2 prog.x3\n",
         ">>   ERROR: -image requires ROMS directive\n"},
        {"-zero without -image", [] { conv_settings.zero = true; },
         "*DEFAULT* p0 0-ffffffff rw1 mw4 fill0: prog.x0 prog.x1 prog.x2 prog.x3\n",
         ">> WARNING: -zero requires -image: ignored\n"},
    };
    for (const naming_case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_config();
        coff_name = "c:\\work\\prog.out";
        // stderr_of collects what setup and config_finish write to the error stream, so warnings
        // and errors are compared exactly.
        std::string err = stderr_of([&] {
            c.setup();
            config_finish();
        });
        EXPECT_EQ(describe_ranges(), c.ranges);
        EXPECT_EQ(err, c.messages);
    }
}

TEST(ConfigFinish, ZeroStaysOnlyWithImage) {
    fresh_config();
    coff_name = "prog.out";
    conv_settings.zero = true;
    // Without -image, config_finish clears zero (its warning is captured and ignored). With -image
    // and a ROMS range, zero stays on and nothing is reported.
    std::string err = stderr_of([] { config_finish(); });
    EXPECT_FALSE(conv_settings.zero);

    fresh_config();
    coff_name = "prog.out";
    conv_settings.zero = true;
    conv_settings.image = true;
    define_range({"A", 0, 0x100});
    err = stderr_of([] { config_finish(); });
    EXPECT_EQ(err, "");
    EXPECT_TRUE(conv_settings.zero);
}

TEST(ConfigFinish, OutNamesAreConsumed) {
    fresh_config();
    coff_name = "prog.out";
    conv_settings.out_names = {"a", "b", "c", "d", "e", "f"};
    config_finish();
    // The default range is 32 bits wide over 8-bit ROMs, so it uses four names, a to d, and leaves
    // e and f queued.
    EXPECT_EQ(conv_settings.out_names, (std::deque<std::string>{"e", "f"}));
}

TEST(ConfigFinish, DefaultRangeRecord) {
    fresh_config();
    coff_name = "prog.out";
    conv_settings.fill = 0x77;
    config_finish();
    ASSERT_EQ(rom_ranges.size(), 1u);
    const rom_range *r = rom_ranges[0];
    EXPECT_STREQ(r->name, "*DEFAULT*");
    EXPECT_EQ(r->origin, 0u);
    EXPECT_EQ(r->end, 0xFFFFFFFFu);
    // The default range spans 0..0xFFFFFFFF, and a length of end - origin + 1 wraps to 0. Its fill
    // is copied from the settings while fill_set stays false.
    EXPECT_EQ(r->length, 0u);
    EXPECT_EQ(r->cur_addr, 0u);
    EXPECT_EQ(r->page, 0);
    EXPECT_FALSE(r->fill_set);
    EXPECT_EQ(r->fill, 0x77u);
    EXPECT_EQ(r->nfiles, 4);
}

// Ends the process: the configuration is not usable.
struct fatal_case {
    const char *what;
    std::function<void()> setup;
    const char *message; // regular expression on the standard error stream
};

// The setup and config_finish run inside the death-test child. The child must exit with code 1,
// and its standard error must match the regular expression.
void expect_fatal(const fatal_case &c) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
            fresh_config();
            coff_name = "c:\\work\\prog.out";
            c.setup();
            config_finish();
        },
        testing::ExitedWithCode(1), c.message);
}

TEST(ConfigFinishDeathTest, WidthsThatDoNotDivide) {
    // Widths are printed in bits, and each case fails because the memory width is no multiple of
    // the ROM width. For example, 32 over 24 is not a whole number. -memwidth 0 fails the same
    // check.
    const fatal_case cases[] = {
        {"-romwidth 24 with the default memory width", [] { conv_settings.romwidth = 3; },
         "^>> FATAL ERROR: memwidth\\(32\\) not a factor of romwidth\\(24\\) \\(aborting\\)\n$"},
        {"-memwidth 24 with the default ROM width 16",
         [] {
             conv_settings.romwidth = 2;
             conv_settings.memwidth = 3;
         },
         "memwidth\\(24\\) not a factor of romwidth\\(16\\)"},
        {"ROM width above a memory width it is no multiple of",
         [] {
             conv_settings.romwidth = 3;
             conv_settings.memwidth = 2;
         },
         "memwidth\\(16\\) not a factor of romwidth\\(24\\)"},
        {"-memwidth 0", [] { conv_settings.memwidth = 0; },
         "memwidth\\(0\\) not a factor of romwidth\\(8\\)"},
    };
    for (const fatal_case &c : cases)
        expect_fatal(c);
}

TEST(ConfigFinishDeathTest, MoreThanEightLanes) {
    const fatal_case cases[] = {
        {"ROMS memwidth 128 over 8-bit ROMs",
         [] {
             // The quiet level of 2 keeps the greater-than-target warning out of the error stream,
             // so the anchored pattern sees only the fatal line: 128 bits over 8-bit ROMs needs 16
             // lanes.
             conv_settings.quiet = 2; // no greater-than-target warning
             define_range(rng("WIDE", 0, 8, 128));
         },
         "^>> FATAL ERROR: memwidth\\(128\\) of WIDE needs more than 8 ROMs of romwidth\\(8\\)\n"
         "                \\(aborting\\)\n$"},
        {"-memwidth 72 without ROMS", [] { conv_settings.memwidth = 9; },
         "memwidth\\(72\\) of \\*DEFAULT\\* needs more than 8 ROMs of romwidth\\(8\\)"},
    };
    for (const fatal_case &c : cases)
        expect_fatal(c);
}

TEST(ConfigFinishDeathTest, OutputFileNamedTwice) {
    const fatal_case cases[] = {
        {"QV-TXT lanes all named prog.txt",
         [] {
             conv_settings.format = FMT_QV_TXT;
             // QV-TXT names every lane prog.txt, so two lanes collide.
             conv_settings.memwidth = 2;
         },
         "^>> FATAL ERROR: output file prog.txt is named more than once \\(aborting\\)\n$"},
        {"two ranges given the same FILES name",
         [] {
             for (const char *name : {"A", "B"}) {
                 range_new(name);
                 range_set_origin(name[0] == 'A' ? 0 : 0x100);
                 range_set_length(0x100);
                 range_set_memwidth(8);
                 range_add_file("same.hex");
                 range_finish();
             }
         },
         "output file same.hex is named more than once"},
        {"a repeated -o name",
         [] {
             // The default range uses the first four -o names, so a.hex lands on lanes 0 and 2.
             conv_settings.out_names = {"a.hex", "b.hex", "a.hex"};
         },
         "output file a.hex is named more than once"},
    };
    for (const fatal_case &c : cases)
        expect_fatal(c);
}

TEST(ConfigFinish, UnusedNamesMayRepeat) {
    fresh_config();
    coff_name = "prog.out";
    range_new("A");
    range_set_memwidth(8);
    range_add_file("a.hex");
    // Only used names are checked for repeats. The second a.hex is beyond the one lane, so it only
    // draws the too-many warning.
    range_add_file("a.hex"); // given but not used
    range_finish();
    std::string err = stderr_of([] { config_finish(); });
    EXPECT_EQ(err, ">> WARNING: too many output files for A (2 given, 1 used)\n");
}

TEST(ConfigFinishDeathTest, OutputOverInput) {
    scratch_dir dir;
    write_file(dir.file("prog.x0"), std::string("\xC2\x00", 2));
    write_file(dir.file("prog.cmd"), "-x\n");
    if (SYMLINKS_RESOLVED) {
        ASSERT_TRUE(make_symlink("prog.cmd", dir.file("link.hex")));
    }
    // Runs in the scratch directory, where generated names are created.
    auto run = [&dir](std::deque<std::string> out_names) {
        fresh_config();
        // run is only called inside EXPECT_EXIT, so this change of the working directory happens
        // in the death-test child.
        std::filesystem::current_path(dir.path);
        input_file_names = {"prog.cmd", "prog.x0"};
        coff_name = "prog.x0";
        conv_settings.out_names = std::move(out_names);
        config_finish();
    };
    // A generated name equal to the input's name.
    EXPECT_EXIT(run({}), testing::ExitedWithCode(1),
                "^>> FATAL ERROR: output file prog.x0 would overwrite input file prog.x0\n"
                "                \\(aborting\\)\n$");
    // Other names of the command file: same device and inode.
    EXPECT_EXIT(run({"./prog.cmd"}), testing::ExitedWithCode(1),
                "^>> FATAL ERROR: output file ./prog.cmd would overwrite input file prog.cmd\n"
                "                \\(aborting\\)\n$");
    if (SYMLINKS_RESOLVED) {
        EXPECT_EXIT(run({"link.hex"}), testing::ExitedWithCode(1),
                    "^>> FATAL ERROR: output file link.hex would overwrite input file prog.cmd\n"
                    "                \\(aborting\\)\n$");
    }
}

// An output file that already exists but is not an input is accepted. The memory width of 1 byte
// leaves one lane, so the single -o name fills it and no generated name is needed.
TEST(ConfigFinish, ExistingOutputThatIsNoInputIsFine) {
    scratch_dir dir;
    write_file(dir.file("prog.out"), std::string("\xC2\x00", 2));
    write_file(dir.file("old.hex"), "old\n");
    fresh_config();
    input_file_names = {dir.file("prog.out")};
    coff_name = dir.file("prog.out");
    conv_settings.memwidth = 1;
    conv_settings.out_names = {dir.file("old.hex")};
    std::string err = stderr_of([] { config_finish(); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(rom_ranges[0]->files[0], dir.file("old.hex"));
}

} // namespace
