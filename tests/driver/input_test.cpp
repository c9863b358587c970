// Input files: classification, command files, the format checks and the start
// of the conversion.
#include "../coff/reader_fixture.h"

#include "diag/diag.h"
#include "output/output.h"

#include <filesystem>

// Adds make, which writes the bytes to a named file in the fixture's scratch directory and returns
// its path.
class input_files : public coff_reader {
  protected:
    std::string make(const std::string &name, const std::vector<unsigned char> &bytes) {
        std::string path = dir.file(name);
        write_file(path, bytes);
        return path;
    }
};

// A file counts as COFF when one of its first two bytes is 0xC0, 0xC1, 0xC2 or 0x99 and the other
// is zero, in either order; every other pair here is not COFF.
TEST_F(input_files, ClassifiedByTheFirstTwoBytes) {
    struct {
        std::vector<unsigned char> start;
        bool coff;
    } cases[] = {
        {{0xC0, 0x00}, true},  {{0xC1, 0x00}, true},  {{0xC2, 0x00}, true},
        {{0x99, 0x00}, true},  {{0x00, 0xC0}, true},  {{0x00, 0xC1}, true},
        {{0x00, 0xC2}, true},  {{0x00, 0x99}, true},  {{0xC3, 0x00}, false},
        {{0xC2, 0x01}, false}, {{0xFF, 0xFE}, false}, {{0xEF, 0xBB, 0xBF, '-', 'i'}, false},
        {{'a', 0x80}, false},  {{0x00, 0x00}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.start[0]) << " " << int(c.start[1]));
        // Re-running the fixture setup before each case and input_reset after it keeps a case from
        // seeing the file or names left by the one before.
        SetUp();
        std::vector<unsigned char> bytes = c.start;
        // Padding to 64 bytes makes every case long enough to read, so only the first two bytes
        // decide and a short file never does.
        bytes.resize(64, 0);
        std::string path = make("in.out", bytes);
        testing::internal::CaptureStderr();
        add_input_file(path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        if (c.coff) {
            ASSERT_NE(coff_file, nullptr);
            EXPECT_EQ(coff_name, path);
            EXPECT_EQ(std::ftell(coff_file), 0); // back at the start for the reader
            EXPECT_EQ(err, "");
        } else if ((c.start[0] | c.start[1]) & 0x80) {
            EXPECT_EQ(coff_file, nullptr);
            EXPECT_NE(err.find("illegal input file type: " + path + " ignored"), std::string::npos)
                << err;
            EXPECT_EQ(worst_severity, MSG_WARNING);
        }
        // Every given name is recorded exactly as given, whether it was taken, warned about or
        // neither.
        EXPECT_EQ(input_file_names, std::vector<std::string>{path});
        input_reset();
    }
}

// The second file is COFF too, with its bytes in the other order, yet the first keeps coff_name
// and the second costs only a warning.
TEST_F(input_files, SecondCoffFileIsIgnored) {
    std::string first = make("a.out", {0xC2, 0, 1, 2});
    std::string second = make("b.out", {0, 0xC2, 1, 2});
    testing::internal::CaptureStderr();
    add_input_file(first.c_str());
    add_input_file(second.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(coff_name, first);
    EXPECT_NE(err.find("multiple COFF files: " + second + " ignored"), std::string::npos) << err;
    EXPECT_EQ(worst_severity, MSG_WARNING);
}

TEST_F(input_files, DefaultExtensionOut) {
    std::string path = make("prog.out", {0xC0, 0});
    // Both files exist, so this shows a name without an extension is not tried as it stands:
    // "prog" is opened as "prog.out".
    make("prog", {0xC1, 0}); // not looked at: the name gets ".out"
    add_input_file(dir.file("prog").c_str());
    EXPECT_EQ(coff_name, path);
    input_reset();
    // A name that already has an extension, here ".x", is opened unchanged.
    std::string other = make("prog.x", {0xC0, 0});
    add_input_file(other.c_str());
    EXPECT_EQ(coff_name, other);
}

// The path is the scratch directory plus 200 + 1 + 100 + 4 characters, well over 255, and must
// reach coff_name whole rather than cut off.
TEST_F(input_files, NamesLongerThan255CharactersAreTakenWhole) {
    std::string sub = dir.file(std::string(200, 'd'));
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    std::string path = sub + "/" + std::string(100, 'f') + ".out";
    write_file(path, std::vector<unsigned char>{0xC2, 0});
    add_input_file(path.c_str());
    EXPECT_EQ(coff_name, path);
    EXPECT_NE(coff_file, nullptr);
}

// Each failure must end the death-test child with status 1. A missing name is reported with the
// added ".out"; empty and one-byte files are unreadable, since classifying needs two bytes.
TEST_F(input_files, UnreadableInputsAreFatal) {
    std::string missing = dir.file("missing");
    EXPECT_EXIT(add_input_file(missing.c_str()), testing::ExitedWithCode(1),
                "cannot open input file '" + missing + ".out':\\s+No such file or directory");
    std::string empty = make("empty.out", {});
    EXPECT_EXIT(add_input_file(empty.c_str()), testing::ExitedWithCode(1),
                "cannot read input file " + empty);
    std::string one = make("one.out", {0xC2});
    EXPECT_EXIT(add_input_file(one.c_str()), testing::ExitedWithCode(1),
                "cannot read input file " + one);
}

// A file starting "-i" is read as a command file inside add_input_file: its options are in
// conv_settings on return, cmd_file and cmd_name are null again, and no COFF file is opened.
TEST_F(input_files, CommandFileIsParsedAtOnce) {
    std::string cmd = dir.file("opts.cmd");
    write_file(cmd, std::string("-i\n-q\n"));
    add_input_file(cmd.c_str());
    EXPECT_EQ(conv_settings.format, FMT_INTEL);
    EXPECT_EQ(conv_settings.quiet, 1);
    EXPECT_EQ(cmd_file, nullptr);
    EXPECT_EQ(cmd_name, nullptr);
    EXPECT_EQ(coff_file, nullptr);
    EXPECT_EQ(input_file_names, std::vector<std::string>{cmd});
}

TEST_F(input_files, CommandFileNamesTheCoffFileAndANestedCommandFile) {
    // Names inside command files are plain words: work in the scratch directory.
    const std::filesystem::path here = std::filesystem::current_path();
    // Changing the process working directory lets the bare names in outer.cmd find the scratch
    // files; it is changed back at the end.
    std::filesystem::current_path(dir.path);
    make("prog.out", {0xC2, 0, 0, 0});
    write_file(dir.file("inner.cmd"), std::string("-m\n"));
    write_file(dir.file("outer.cmd"), std::string("-i\nprog\ninner.cmd\n"));
    testing::internal::CaptureStderr();
    add_input_file("outer.cmd");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(coff_name, "prog.out");
    EXPECT_EQ(conv_settings.format, FMT_INTEL); // the inner file's -m was not read
    // The warning carries the outer file's name and line.
    EXPECT_NE(err.find("outer.cmd"), std::string::npos) << err;
    EXPECT_NE(err.find("nested command file: inner.cmd ignored"), std::string::npos) << err;
    // Names are recorded in the order met: the outer file, prog with ".out" added, then the
    // ignored nested file.
    EXPECT_EQ(input_file_names, (std::vector<std::string>{"outer.cmd", "prog.out", "inner.cmd"}));
    // EXPECT failures do not return early, so a failed check above still reaches this restore and
    // later tests run in the old directory.
    std::filesystem::current_path(here);
}

// Widths are in bytes, so 2 means 16 bits; each case sets the settings directly and calls
// check_output_format once.
TEST_F(input_files, FormatChecks) {
    struct {
        const char *what;
        int format;
        int romwidth; // bytes, 0: not given
        int memwidth; // bytes
        const char *fatal;
    } cases[] = {
        {"-t -romwidth 16", FMT_QV_TAGGED, 2, 4, nullptr},
        {"-t -romwidth 8", FMT_QV_TAGGED, 1, 4,
         "QV-Tagged format must have a ROM width of 16 bits"},
        {"-t", FMT_QV_TAGGED, 0, 4, nullptr},
        {"-b", FMT_BINARY, 0, 4, "Binary format must have a memory width of 8 bits"},
        {"-b -memwidth 8", FMT_BINARY, 0, 1, nullptr},
        {"-b -memwidth 16", FMT_BINARY, 0, 2, "Binary format must have a memory width of 8 bits"},
        {"--qv_txt -romwidth 16", FMT_QV_TXT, 2, 1, nullptr},
        {"--qv_txt -romwidth 16 -memwidth 16", FMT_QV_TXT, 2, 2,
         "QV-TXT format does not support -romwidth, -memwidth"},
        {"--qv_txt -memwidth 16", FMT_QV_TXT, 0, 2, nullptr},
        {"-i -romwidth 16 -memwidth 16", FMT_INTEL, 2, 2, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        conv_settings.format = c.format;
        // Without a given ROM width the width is set to 1 byte, and "-t" still passes, so the
        // QV-Tagged rule applies only to a ROM width that was given.
        conv_settings.romwidth_given = c.romwidth != 0;
        conv_settings.romwidth = c.romwidth ? c.romwidth : 1;
        conv_settings.memwidth = c.memwidth;
        if (c.fatal) {
            // Each fatal case must end the death-test child with status 1 and print its message.
            EXPECT_EXIT(check_output_format(), testing::ExitedWithCode(1), c.fatal);
        } else {
            check_output_format();
            // Zero means no diagnostic of any severity was issued.
            EXPECT_EQ(worst_severity, 0);
        }
    }
}

// Only the first call checks: after it, switching to binary with the default widths draws no
// diagnostic.
TEST_F(input_files, FormatCheckRunsOnce) {
    check_output_format();
    conv_settings.format = FMT_BINARY; // would fail now
    check_output_format();
    EXPECT_EQ(worst_severity, 0);
}

// An order of 0 means none was given and becomes MS for big-endian target data and LS otherwise; a
// given order is kept either way.
TEST_F(input_files, OrderFollowsTheTargetDataUnlessGiven) {
    struct {
        int given;
        bool big;
        int expect;
    } cases[] = {{0, false, ORDER_LS},
                 {0, true, ORDER_MS},
                 {ORDER_LS, true, ORDER_LS},
                 {ORDER_MS, false, ORDER_MS}};
    for (const auto &c : cases) {
        conv_settings.order = c.given;
        coff_big_endian = c.big;
        resolve_order();
        EXPECT_EQ(conv_settings.order, c.expect);
    }
}

// The count comes back unchanged for every width, even 0xFFFFFFFF, so units equal bytes here.
TEST_F(input_files, BytesToUnitsIsTheByteCount) {
    for (int width : {1, 2, 4})
        for (uint32_t n : {0u, 1u, 7u, 0xFFFFFFFFu})
            EXPECT_EQ(bytes_to_units(n, width), n);
}

// coff_read_headers prints the format line to stdout unless quiet is 1 or 2, points cur_range at
// the first ROM range and resolves the byte order from the file's flag.
TEST_F(input_files, TranslatingLine) {
    struct {
        int format;
        int quiet;
        bool big;
        const char *line;
    } cases[] = {
        {FMT_INTEL, 0, false, "Translating %s to Intel format...\n"},
        {FMT_QV_TAGGED, 0, true, "Translating %s to QV-Tagged format...\n"},
        {FMT_INTEL, 1, false, ""},
        {FMT_INTEL, 2, false, ""},
    };
    for (const auto &c : cases) {
        SetUp();
        conv_settings.format = c.format;
        conv_settings.quiet = c.quiet;
        coff_builder b = with_text();
        if (c.big) b.flags = COFF_F_BIG_ENDIAN;
        open(b);
        testing::internal::CaptureStdout();
        // It returns 1 when the headers were read.
        ASSERT_EQ(coff_read_headers(), 1);
        std::string out = testing::internal::GetCapturedStdout();
        char expect[512];
        // The quiet cases have an empty pattern, so the expected output is empty as well.
        std::snprintf(expect, sizeof expect, c.line, coff_name.c_str());
        EXPECT_EQ(out, expect);
        EXPECT_EQ(cur_range, rom_ranges.front());
        EXPECT_EQ(conv_settings.order, c.big ? ORDER_MS : ORDER_LS);
        // Closes this case's file so the next case opens its own.
        input_reset();
    }
}

// Neither section counts as initialized: .bss has a size of 0x40 but no data, and .dsect has data
// but the STYP_DSECT type, so the run exits with status 1.
TEST_F(input_files, NothingToConvertIsFatal) {
    coff_builder b;
    b.add_section(".bss", 0x100, {}).no_data = true;
    b.sections[0].size = 0x40;
    b.add_section(".dsect", 0x200, {1, 2}, STYP_DSECT);
    open(b);
    EXPECT_EXIT(coff_read_headers(), testing::ExitedWithCode(1),
                "no initialized sections in " + coff_name);
}
