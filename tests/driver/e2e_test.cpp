// The whole program over generated input files: the Translating line, the
// loader failures and their exit statuses.
#include "support/coffgen.h"
#include "support/conversion.h"
#include "support/run.h"

#include <gtest/gtest.h>

namespace {

// By default the magic is 0x00C2, unswapped, with one 8-byte .text section at 0x100 and _c_int00
// on the entry point; tests change magic and swapped, or edit the builder afterwards.
coff_builder program(uint16_t magic = 0x00C2, bool swapped = false) {
    coff_builder b;
    b.magic = magic;
    b.swapped = swapped;
    b.entry = 0x100;
    b.add_section(".text", 0x100, {1, 2, 3, 4, 5, 6, 7, 8});
    b.add_symbol("_c_int00", 0x100);
    return b;
}

} // namespace

// Both "prog" and "prog.out" show up as prog.out in the line, and the format name follows the
// option.
TEST(InputEndToEnd, TranslatingLineAndQuiet) {
    struct {
        std::vector<std::string> args;
        const char *out;
    } cases[] = {
        {{"-i", "prog"}, "Translating prog.out to Intel format...\n"},
        {{"-t", "prog.out"}, "Translating prog.out to QV-Tagged format...\n"},
        {{"-q", "-i", "prog"}, ""},
    };
    for (const auto &c : cases) {
        run_result r = convert(program(), c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        // The first line; with -q nothing at all is written.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST(InputEndToEnd, EveryLayoutConverts) {
    // Four magic values, each with swapped false and true: eight files, all expected to convert
    // silently under -q.
    for (uint16_t magic : {0x00C0, 0x00C1, 0x00C2, 0x0099}) {
        for (bool swapped : {false, true}) {
            run_result r = convert(program(magic, swapped), {"-q", "-a", "prog"});
            EXPECT_EQ(r.status, 0) << magic << " " << swapped << r.err;
            EXPECT_EQ(r.err, "");
        }
    }
}

// These errors skip the ">>" layout and exit with 255. The "no string table" text has no line end.
TEST(InputEndToEnd, SectionNameErrorsEndWithStatus255) {
    struct {
        const char *what;
        bool symbols;
        uint32_t offset;
        const char *err;
    } cases[] = {
        {"offset below 4", true, 3,
         "Error reading COFF file - illegal string table offset in section header\n"},
        {"offset past the table", true, 99,
         "Error reading COFF file - illegal string table offset in section header\n"},
        {"no string table", false, 4, "Error reading COFF file - corrupted section header"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        coff_builder b = program();
        // Clearing the symbols and setting nsyms to 0 leaves a file with no string table, while
        // the bad section still points at offset 4.
        if (!c.symbols) b.symbols.clear();
        b.add_symbol("a_long_symbol_name", 0);
        if (!c.symbols) b.nsyms = 0;
        // add_section returns the new section, so its name_offset can be pointed outside the
        // string table.
        b.add_section("bad", 0x200, {1}).name_offset = c.offset;
        run_result r = convert(b, {"-q", "prog"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST(InputEndToEnd, LoaderFailuresAreFatal) {
    struct {
        const char *what;
        void (*change)(coff_builder &);
        const char *message;
    } cases[] = {
        {"target 0x0098", [](coff_builder &b) { b.magic = 0x00C1, b.target = 0x0098; },
         "COFF file has wrong magic number"},
        {"string table too long", [](coff_builder &b) { b.strtab_length = 0x40000000; },
         "error reading COFF file"},
        {"section count too large", [](coff_builder &b) { b.nscns = 500; },
         "error reading COFF file"},
        {"aux entry past the end",
         [](coff_builder &b) {
             // aux_written = 0 with no string table written leaves the file without the aux entry
             // the case is named after, which ends in "symbol read error".
             b.add_symbol("last", 0, 3, 1).aux_written = 0;
             b.write_strtab = false;
         },
         "symbol read error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        coff_builder b = program();
        c.change(b);
        run_result r = convert(b, {"-q", "prog"});
        EXPECT_EQ(r.status, 1);
        // Unlike the section-name errors, these go through the fatal diagnostic: status 1 and the
        // " (aborting)" suffix.
        EXPECT_EQ(r.err, std::string(">> FATAL ERROR: ") + c.message + " (aborting)\n");
    }
}

TEST(InputEndToEnd, UnknownEntrySymbolIsAnErrorButConverts) {
    scratch_dir dir;
    program().write(dir.file("prog.out"));
    // run_romcast is called directly so the output file can be checked afterwards; the only symbol
    // is _c_int00, so "main" is not found.
    run_result r = run_romcast({"-q", "-a", "-e", "main", "prog"}, dir.path);
    EXPECT_EQ(r.status, 1);
    // The message text ends with its own line end, so an empty line follows.
    EXPECT_EQ(r.err, ">>   ERROR: Requested boot table entry point symbol 'main' not found\n\n");
    // The error sets exit status 1, yet the conversion still writes prog.a0.
    EXPECT_TRUE(file_exists(dir.file("prog.a0")));
}

TEST(InputEndToEnd, VerboseReaderTrace) {
    coff_builder b = program();
    // Together with _c_int00 this gives the two symbols in the trace.
    b.add_symbol("a_long_name", 4);
    run_result r = convert(b, {"--v", "-a", "prog"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Under --v the reader prints the symbol line before the Translating line and the section and
    // relocation lines after it; only this head is compared.
    const std::string head = "   2 symbols.  String table size=12\n"
                             "Translating prog.out to ASCII-Hex format...\n"
                             "   1 sections, unswapped format, little-E data\n"
                             "   No relocation\n";
    EXPECT_EQ(r.out.substr(0, head.size()), head);
}
