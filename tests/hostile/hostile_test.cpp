// Hostile input through the built program: damaged COFF files, absurd widths,
// degenerate command files. Each ends with one of the program's own messages
// and a defined status, never a crash or an allocation the file cannot back.
#include "support/coffgen.h"
#include "support/conversion.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Under the sanitizers the program reserves terabytes of address space, so an
// address-space limit cannot be set for it there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// Two sections with data, two symbols, one of them with its name in the
// string table: every part of the file has something in it.
coff_builder program() {
    coff_builder b;
    b.entry = 0x100;
    b.add_section(".text", 0x100, {1, 2, 3, 4, 5, 6, 7, 8});
    b.add_section(".data", 0x200, {9, 10, 11, 12});
    b.add_symbol("_c_int00", 0x100);
    b.add_symbol("a_long_symbol_name", 0x200);
    return b;
}

// program() as change leaves it.
coff_builder changed(void (*change)(coff_builder &)) {
    coff_builder b = program();
    change(b);
    return b;
}

// Runs romcast within an address space of 128 MiB (as usual under the
// sanitizers, which cannot run in one).
run_result run_limited(const std::vector<std::string> &args, const std::string &cwd) {
    return sanitized ? run_program(ROMCAST_EXE, args, cwd)
                     : run_in_small_address_space(ROMCAST_EXE, args, cwd);
}

// Runs romcast -q -i on b, as usual or through run_limited.
run_result convert_to_intel(const coff_builder &b, romcast_runner run = run_romcast) {
    return convert(b, {"-q", "-i", "prog.out"}, run);
}

std::string fatal(const std::string &text) {
    return ">> FATAL ERROR: " + text + " (aborting)\n";
}

std::vector<unsigned char> head(const std::vector<unsigned char> &bytes, std::size_t n) {
    return std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(n));
}

struct region {
    const char *what;
    std::size_t from, to; // cut lengths from..to-1
    int status;
    std::string err;
};

// Cuts the file after every length in the regions and runs the program on it.
void expect_cuts(const std::vector<unsigned char> &bytes, const std::vector<region> &regions) {
    scratch_dir dir;
    for (const region &g : regions) {
        for (std::size_t n = g.from; n < g.to; ++n) {
            SCOPED_TRACE(std::string(g.what) + ", cut after " + std::to_string(n) + " bytes");
            write_file(dir.file("prog.out"), head(bytes, n));
            run_result r = run_romcast({"-q", "-i", "prog.out"}, dir.path);
            EXPECT_EQ(r.status, g.status);
            EXPECT_EQ(r.err, g.err);
            EXPECT_EQ(r.out, "");
        }
    }
}

} // namespace

TEST(Hostile, TruncatedAtEveryByte) {
    const coff_builder b = program();
    const std::vector<unsigned char> bytes = b.bytes();
    const std::size_t headers = b.file_header_size() + 28 + 2 * b.section_header_size();
    const std::size_t symbols = headers + 8 + 4;
    const std::size_t strings = symbols + 2 * 18;
    ASSERT_EQ(bytes.size(), strings + 4 + sizeof "a_long_symbol_name");

    expect_cuts(
        bytes,
        {
            {"shorter than the magic word", 0, 2, 1, fatal("cannot read input file prog.out")},
            {"in the file, optional or section headers", 2, headers, 1,
             fatal("error reading COFF file")},
            // The symbol table is read before the section data.
            {"in the section data or the symbol table", headers, strings, 1,
             fatal("symbol read error")},
            // No string table at all: the long name reads as empty.
            {"in the string table's length", strings, strings + 4, 0, ""},
            {"in the string table", strings + 4, bytes.size(), 1, fatal("error reading COFF file")},
        });
}

TEST(Hostile, TruncatedInSectionDataWithoutSymbols) {
    coff_builder b = program();
    b.symbols.clear();
    const std::size_t data = b.file_header_size() + 28 + 2 * b.section_header_size();
    expect_cuts(b.bytes(),
                {{"in the section data", data, data + 12, 1, fatal("error reading COFF file")}});
}

TEST(Hostile, CountsAndOffsetsPastTheEnd) {
    struct {
        const char *what;
        void (*change)(coff_builder &);
        std::string err;
    } cases[] = {
        {"65535 sections", [](coff_builder &b) { b.nscns = 0xFFFF; },
         fatal("error reading COFF file")},
        {"2^32 - 1 symbols", [](coff_builder &b) { b.nsyms = 0xFFFFFFFF; },
         fatal("symbol read error")},
        {"symbol table at 0xFFFFFFF0", [](coff_builder &b) { b.symptr = 0xFFFFFFF0; },
         fatal("symbol read error")},
        {"section data at 0xFFFFFFF0", [](coff_builder &b) { b.sections[1].scnptr = 0xFFFFFFF0; },
         fatal("error reading COFF file")},
        {"section data running past the end", [](coff_builder &b) { b.sections[1].size = 0x1000; },
         fatal("error reading COFF file")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        run_result r = convert_to_intel(changed(c.change));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
}

// A size word of nearly 4 GiB is checked against the file before anything is
// allocated: the run fails at once within an address space of 128 MiB.
TEST(Hostile, HugeSizesFailBeforeAllocating) {
    struct {
        const char *what;
        void (*change)(coff_builder &);
        int status;
        std::string err;
    } cases[] = {
        {"nothing changed: the limit leaves room for the conversion", [](coff_builder &) {}, 0, ""},
        {"section size 0xFFFFFFF0", [](coff_builder &b) { b.sections[0].size = 0xFFFFFFF0; }, 1,
         fatal("error reading COFF file")},
        {"string table length 0xFFFFFFF0", [](coff_builder &b) { b.strtab_length = 0xFFFFFFF0; }, 1,
         fatal("error reading COFF file")},
        {"a .cinit section of 0xFFFFFFF0 bytes without file data",
         [](coff_builder &b) {
             coff_section_def &s = b.add_section(".cinit", 0, {}, 0x10);
             s.no_data = true;
             s.size = 0xFFFFFFF0;
         },
         0, ""},
        {"an uninitialized section of 0xFFFFFFF0 bytes",
         [](coff_builder &b) {
             coff_section_def &s = b.add_section(".bss", 0x400, {});
             s.no_data = true;
             s.size = 0xFFFFFFF0;
         },
         0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        run_result r = convert_to_intel(changed(c.change), run_limited);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
}

namespace {

struct program_case {
    const char *what;
    std::string cmd;               // t.cmd, when not empty
    std::vector<std::string> args; // after -q
    int status;
    std::string err;
    std::vector<std::string> files; // the directory afterwards
    std::string out = "";
};

void expect_program(const program_case &c) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    program().write(dir.file("prog.out"));
    std::vector<std::string> args = {"-q"};
    if (!c.cmd.empty()) {
        write_file(dir.file("t.cmd"), c.cmd);
        args.push_back("t.cmd");
    }
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("prog.out");
    run_result r = run_romcast(args, dir.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(list_files(dir.path), c.files);
    // The inputs are never written to.
    const std::vector<unsigned char> coff = program().bytes();
    EXPECT_EQ(read_file(dir.file("prog.out")), std::string(coff.begin(), coff.end()));
    if (!c.cmd.empty()) {
        EXPECT_EQ(read_file(dir.file("t.cmd")), c.cmd);
    }
}

const std::vector<std::string> four_lanes = {"prog.out", "prog.x0", "prog.x1", "prog.x2",
                                             "prog.x3"};
const std::vector<std::string> four_lanes_cmd = {"prog.out", "prog.x0", "prog.x1",
                                                 "prog.x2",  "prog.x3", "t.cmd"};

} // namespace

// 2^31 bits is negative as a 32-bit number: an illegal width, replaced by the
// default. 2^30 bits is legal: as a memory width it needs more than eight
// lanes and is refused; as a ROM width one ROM holds many memory words.
TEST(Hostile, WidthsOf2To31And2To30Bits) {
    const std::string W = ">> WARNING: ";
    const std::string CW = "\"t.cmd\", line 1: WARNING: ";
    const program_case cases[] = {
        {"-romwidth 2^31",
         "",
         {"-romwidth", "2147483648"},
         0,
         W + "illegal romwidth of -2147483648, using romwidth=8\n",
         four_lanes},
        {"-memwidth 2^31",
         "",
         {"-memwidth", "2147483648"},
         0,
         W + "memwidth(-2147483648) is greater than target width(32)\n" + W +
             "illegal memwidth of -2147483648, using memwidth=32\n",
         four_lanes},
        {"-datawidth 2^31",
         "",
         {"-datawidth", "2147483648"},
         0,
         W + "illegal datawidth of -2147483648, using datawidth=8\n",
         four_lanes},
        {"-romwidth 2^30", "", {"-romwidth", "1073741824"}, 0, "", {"prog.out", "prog.x0"}},
        {"-memwidth 2^30",
         "",
         {"-memwidth", "1073741824"},
         1,
         W + "memwidth(1073741824) is greater than target width(32)\n" +
             ">> FATAL ERROR: memwidth(1073741824) of *DEFAULT* needs more than 8 ROMs of\n"
             "                romwidth(8) (aborting)\n",
         {"prog.out"}},
        {"-datawidth 2^30", "", {"-datawidth", "1073741824"}, 0, "", four_lanes},
        {"ROMS romwidth 2^31",
         "ROMS { R: o 0 l 0x1000 romwidth 0x80000000 }\n",
         {},
         0,
         CW + "illegal width of -2147483648 specified for R\n",
         {"prog.out", "prog.x0", "prog.x1", "prog.x2", "prog.x3", "t.cmd"}},
        {"ROMS memwidth 2^31",
         "ROMS { R: o 0 l 0x1000 memwidth 0x80000000 }\n",
         {},
         0,
         CW + "memwidth(-2147483648) is greater than target width(32)\n" + CW +
             "illegal memory width of -2147483648 specified for R\n",
         four_lanes_cmd},
        {"ROMS romwidth 2^30",
         "ROMS { R: o 0 l 0x1000 romwidth 0x40000000 }\n",
         {},
         0,
         "",
         {"prog.out", "prog.x0", "t.cmd"}},
        {"ROMS memwidth 2^30",
         "ROMS { R: o 0 l 0x1000 memwidth 0x40000000 }\n",
         {},
         1,
         CW + "memwidth(1073741824) is greater than target width(32)\n" +
             ">> FATAL ERROR: memwidth(1073741824) of R needs more than 8 ROMs of romwidth(8)\n"
             "                (aborting)\n",
         {"prog.out", "t.cmd"}},
        {"SECTIONS datawidth 2^31",
         "SECTIONS { .text: datawidth 0x80000000 }\n",
         {},
         0,
         CW + "illegal datawidth of -2147483648 specified for .text\n",
         four_lanes_cmd},
    };
    for (const program_case &c : cases)
        expect_program(c);
}

TEST(Hostile, ElevenThousandNestedParentheses) {
    // The parser's stack holds 10000 entries: the 9992nd parenthesis, the
    // 92nd on line 100, is a syntax error, and the run stops before converting.
    std::string cmd = "ROMS { A: o ";
    for (int i = 0; i < 11000; ++i)
        cmd += i % 100 == 99 ? "(\n" : "(";
    cmd += "0x100";
    for (int i = 0; i < 11000; ++i)
        cmd += i % 100 == 99 ? ")\n" : ")";
    cmd += " }\n-i\n";
    scratch_dir dir;
    program().write(dir.file("prog.out"));
    write_file(dir.file("t.cmd"), cmd);
    run_result r = run_romcast({"-q", "t.cmd", "prog.out"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string(92, '(') + "\n" + std::string(92, ' ') + "^\n");
    EXPECT_EQ(r.err,
              "\"t.cmd\", line 100:   ERROR: syntax error\n" + fatal("errors prevent conversion"));
    EXPECT_EQ(list_files(dir.path), (std::vector<std::string>{"prog.out", "t.cmd"}));
}

TEST(Hostile, OneLineOf100KiB) {
    const std::string blanks(30, ' ');
    const program_case cases[] = {
        {"a comment",
         "/* " + std::string(100 * 1024, 'c') + " */ -i\n",
         {},
         0,
         "",
         {"prog.i0", "prog.i1", "prog.i2", "prog.i3", "prog.out", "t.cmd"}},
        // Lines are read in pieces of 255 characters; the word of the first
        // piece names an input file that cannot exist.
        {"one word",
         std::string(100 * 1024, 'w') + "\n",
         {},
         1,
         "\"t.cmd\", line 1: FATAL ERROR: cannot open input file\n" + blanks + "'" +
             std::string(255, 'w') + ".out':\n" + blanks + OVERLONG_NAME_ERROR + " (aborting)\n",
         {"prog.out", "t.cmd"}},
        // 255 is a multiple of 3: every piece holds whole options.
        {"options",
         [] {
             std::string s;
             while (s.size() < 100 * 1024)
                 s += "-i ";
             return s + "\n";
         }(),
         {},
         0,
         "",
         {"prog.i0", "prog.i1", "prog.i2", "prog.i3", "prog.out", "t.cmd"}},
    };
    for (const program_case &c : cases)
        expect_program(c);
}

TEST(Hostile, BinaryGarbageCommandFile) {
    const program_case cases[] = {
        // A first byte with the top bit set: not a command file at all.
        {"top bit in the first two bytes",
         "\xC3\x28\x01garbage",
         {},
         0,
         ">> WARNING: illegal input file type: t.cmd ignored\n",
         four_lanes_cmd},
        // A NUL byte ends the line's text like a line end.
        {"a word, then NUL",
         std::string("AB\0\xFF\xFE", 5),
         {},
         1,
         "\"t.cmd\", line 1: FATAL ERROR: cannot open input file 'AB.out': No such file or\n"
         "                              directory (aborting)\n",
         {"prog.out", "t.cmd"}},
        {"control characters",
         "\x01\x02{\x7f",
         {},
         1,
         "\"t.cmd\", line 1:   ERROR: illegal input character: 0x01\n"
         "\"t.cmd\", line 1:   ERROR: illegal input character: 0x02\n"
         "\"t.cmd\", line 1:   ERROR: syntax error\n"
         "\"t.cmd\", line 1:   ERROR: illegal input character: 0x7F\n" +
             fatal("errors prevent conversion"),
         {"prog.out", "t.cmd"},
         "\x01\x02{\n   ^\n"},
    };
    for (const program_case &c : cases)
        expect_program(c);

    // Random bytes: the run ends with the program's own messages, status 0 or 1.
    std::mt19937 random(2026);
    scratch_dir dir;
    program().write(dir.file("prog.out"));
    for (int k = 0; k < 40; ++k) {
        std::string cmd;
        const int n = 1 + static_cast<int>(random() % 4096);
        for (int i = 0; i < n; ++i)
            cmd += static_cast<char>(k % 2 ? random() % 128 : random() % 256);
        SCOPED_TRACE("garbage file " + std::to_string(k));
        write_file(dir.file("g.cmd"), cmd);
        run_result r = run_romcast({"-q", "g.cmd", "prog.out"}, dir.path);
        EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
        std::size_t at = 0;
        while (at < r.err.size()) {
            const std::size_t end = r.err.find('\n', at);
            ASSERT_NE(end, std::string::npos) << r.err;
            const std::string line = r.err.substr(at, end - at);
            EXPECT_TRUE(line.rfind("\"g.cmd\", line ", 0) == 0 || line.rfind(">> ", 0) == 0 ||
                        line.rfind("   ", 0) == 0)
                << line;
            at = end + 1;
        }
    }
}

// Nothing the user owns is destroyed: output files that would overwrite each
// other or an input are refused before any file is written.
TEST(Hostile, RefusedBeforeAnythingIsWritten) {
    const program_case cases[] = {
        // The name check comes before the format check, which admits a ROM
        // width of 8 with any memory width.
        {"QV-TXT, four lanes from -memwidth 32",
         "",
         {"--qv_txt", "-memwidth", "32"},
         1,
         fatal("output file prog.txt is named more than once"),
         {"prog.out"}},
        {"QV-TXT, four lanes from -memwidth 32 -romwidth 8",
         "",
         {"--qv_txt", "-memwidth", "32", "-romwidth", "8"},
         1,
         fatal("output file prog.txt is named more than once"),
         {"prog.out"}},
        {"QV-TXT, four lanes of a range",
         "ROMS { R: o 0 l 0x1000 memwidth 32 romwidth 8 }\n",
         {"--qv_txt"},
         1,
         fatal("output file prog.txt is named more than once"),
         {"prog.out", "t.cmd"}},
        {"a FILES list naming the COFF file",
         "ROMS { R: o 0 l 0x1000 memwidth 8 files { prog.out } }\n",
         {"-a"},
         1,
         ">> FATAL ERROR: output file prog.out would overwrite input file prog.out\n"
         "                (aborting)\n",
         {"prog.out", "t.cmd"}},
        {"a FILES list naming the command file",
         "ROMS { R: o 0 l 0x1000 memwidth 16 files { lo.hex t.cmd } }\n",
         {"-i"},
         1,
         fatal("output file t.cmd would overwrite input file t.cmd"),
         {"prog.out", "t.cmd"}},
        {"a FILES list naming the COFF file by another path",
         "ROMS { R: o 0 l 0x1000 memwidth 8 files { ./prog.out } }\n",
         {"-a"},
         1,
         ">> FATAL ERROR: output file ./prog.out would overwrite input file prog.out\n"
         "                (aborting)\n",
         {"prog.out", "t.cmd"}},
    };
    for (const program_case &c : cases)
        expect_program(c);
}
