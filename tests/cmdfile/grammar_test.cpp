// The command-file grammar: what small command files configure, and the
// position displays and messages of their syntax errors.
#include "support.h"

#include "output/output.h"

#include <filesystem>

namespace {

// One command-file text and what parsing it must give: the parse result, what goes to stdout (the
// caret position display), the messages on stderr, and a text dump of the configuration built from
// it. The field what only labels the case in failure output.
struct grammar_case {
    const char *what;
    std::string text;
    int result;
    std::string out;
    std::string err;
    std::string config;
};

// Parses c.text in its own scratch_dir and compares all four outcomes. SCOPED_TRACE adds c.what to
// every failing expectation, so a failure in a table of cases names its row.
void check(const grammar_case &c) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    parse_outcome o = parse_text(dir, c.text);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.config, c.config);
}

// In the dump, numbers are hex without a prefix. A width of -1 means not given, and given widths
// appear divided by 8 (w 16 gives 2, mw 32 gives 4, romwidth = 8 gives 1). An unset length comes
// out as zero minus the origin in 32 bits: origin 5 gives 0x100000000 - 5 = fffffffb, and origin 0
// gives 0. A redefined ROMS directive is reported but its ranges are still added, with the page
// back at 0.
TEST(Grammar, RomsDirective) {
    const grammar_case cases[] = {
        {"parameters without separators", "ROMS { A: origin 0 length 0x100 B: o 0x100 l 0x100 }\n",
         0, "", "",
         "range A page 0 origin 0 length 100 romwidth -1 memwidth -1\n"
         "range B page 0 origin 100 length 100 romwidth -1 memwidth -1\n"},
        {"spread over lines, with equals signs and commas",
         "ROMS {\n"
         "  EPROM1: origin = 0x0, length = 0x4000, romwidth = 8, files = { lo.hex hi.hex }\n"
         "  EPROM2: o 0x4000 l 0x4000\n"
         "}\n",
         0, "", "",
         "range EPROM1 page 0 origin 0 length 4000 romwidth 1 memwidth -1 files lo.hex hi.hex\n"
         "range EPROM2 page 0 origin 4000 length 4000 romwidth -1 memwidth -1\n"},
        {"every parameter, no colon after the name",
         "ROMS { A o 0 w 16 mw 32, f 0FFh files { a.hex, b.hex c.hex } }\n", 0, "", "",
         "range A page 0 origin 0 length 0 romwidth 2 memwidth 4 fill ff files a.hex b.hex "
         "c.hex\n"},
        {"FILES braces are outside the directive, the context comes back after them",
         "ROMS { A: files { origin c:\\rom\\a.hex } o 5 }\n", 0, "", "",
         "range A page 0 origin 5 length fffffffb romwidth -1 memwidth -1 files origin "
         "c:\\rom\\a.hex\n"},
        {"value in parentheses", "ROMS { A: origin = ((0x100)) length (0x10) }\n", 0, "", "",
         "range A page 0 origin 100 length 10 romwidth -1 memwidth -1\n"},
        {"PAGE items", "ROMS { PAGE 1: A: o 0 l 0x100 B: o 0x100 l 0x100 PAGE 2: C: o 0 l 0x10 }\n",
         0, "", "",
         "range A page 1 origin 0 length 100 romwidth -1 memwidth -1\n"
         "range B page 1 origin 100 length 100 romwidth -1 memwidth -1\n"
         "range C page 2 origin 0 length 10 romwidth -1 memwidth -1\n"},
        {"a PAGE item alone", "ROMS { PAGE 1: }\n", 0, "", "", ""},
        {"a second directive starts again at page 0",
         "ROMS { PAGE 1: A: o 0 l 0x100 }\nROMS { B: o 0x100 l 0x100 }\n", 0, "",
         "\"t.cmd\", line 2:   ERROR: ROMS directive redefined\n"
         "\"t.cmd\", line 2:   ERROR: memory ranges A and B out of order\n",
         "range A page 1 origin 0 length 100 romwidth -1 memwidth -1\n"
         "range B page 0 origin 100 length 100 romwidth -1 memwidth -1\n"},
        {"parameter messages carry the line", "ROMS { A: o 0\n o 0x10 w 12 }\n", 0, "",
         "\"t.cmd\", line 2:   ERROR: origin redefined for A\n"
         "\"t.cmd\", line 2: WARNING: illegal width of 12 specified for A\n",
         "range A page 0 origin 10 length fffffff0 romwidth -1 memwidth -1\n"},
        {"comments anywhere", "/* c */ ROMS /* x\n y */ { A: /* z */ o 1 l 2 } /* end\n", 0, "", "",
         "range A page 0 origin 1 length 2 romwidth -1 memwidth -1\n"},
    };
    // Each case runs through check, so each parses in its own scratch directory.
    for (const grammar_case &c : cases)
        check(c);
}

// Each syntax error writes the caret display, up to the offending token, to stdout and
// syntax_error(line) to stderr. The result stays 0 while recovery succeeds and becomes 1 only when
// input ends inside the directive. Recovery can drop the range being built: in the first case A is
// lost and only B reaches the dump. After one error, others stay silent until three tokens have
// been shifted.
TEST(Grammar, RomsSyntaxErrors) {
    const grammar_case cases[] = {
        {"comma between two ranges: the first is dropped",
         "ROMS { A: origin=0, B: origin=0x100 }\n", 0, caret("ROMS { A: origin=0, B"),
         syntax_error(1), "range B page 0 origin 100 length ffffff00 romwidth -1 memwidth -1\n"},
        {"comma after the last parameter", "ROMS { A: o 0, }\n", 0, caret("ROMS { A: o 0, }"),
         syntax_error(1), ""},
        {"empty ROMS", "ROMS { }\n", 0, caret("ROMS { }"), syntax_error(1), ""},
        {"empty FILES", "ROMS { A: files = { } }\n", 0, caret("ROMS { A: files = { }"),
         syntax_error(1), ""},
        {"PAGE without its colon", "ROMS { PAGE 1 A: o 0 }\n", 0, caret("ROMS { PAGE 1 A"),
         syntax_error(1), "range A page 0 origin 0 length 0 romwidth -1 memwidth -1\n"},
        {"further errors are silent until three tokens are shifted",
         "ROMS { A: o 0 , , , B: o 0x100 }\n", 0, caret("ROMS { A: o 0 , ,"), syntax_error(1),
         "range B page 0 origin 100 length ffffff00 romwidth -1 memwidth -1\n"},
        {"two errors far enough apart", "ROMS { A: o 0, B: o 0x100, C: o 0x200 }\n", 0,
         caret("ROMS { A: o 0, B") + caret("ROMS { A: o 0, B: o 0x100, C"),
         syntax_error(1) + syntax_error(1),
         "range C page 0 origin 200 length fffffe00 romwidth -1 memwidth -1\n"},
        // An unexpected token after a parameter leaves the range unfinished.
        {"stray token after a parameter", "ROMS { A: o 0 = B: o 0x100 }\n", 0,
         caret("ROMS { A: o 0 ="), syntax_error(1),
         "range B page 0 origin 100 length ffffff00 romwidth -1 memwidth -1\n"},
        {"end of input inside the directive", "ROMS { A: o 0 l 0x100\n", 1,
         caret("ROMS { A: o 0 l 0x100"), syntax_error(1), ""},
    };
    // The results depend only on each case's own text.
    for (const grammar_case &c : cases)
        check(c);
}

// datawidth appears divided by 8 (16 gives 2). "paddr = boot" gives the same entry as a boot mark.
// A redefined paddr is an error that keeps the first value (0x100). A repeated section name draws
// a warning and adds no second entry.
TEST(Grammar, SectionsDirective) {
    const grammar_case cases[] = {
        {"plain, boot-marked and parameter entries",
         "SECTIONS { .text .data: boot, .bss(boot) .const: paddr 0x100 datawidth 16 }\n", 0, "", "",
         "section .text\nsection .data boot\nsection .bss boot\n"
         "section .const paddr 100 datawidth 2\n"},
        {"the four boot marks", "SECTIONS { a boot b = boot c : boot d(boot) e:boot, x, y: }\n", 0,
         "", "",
         "section a boot\nsection b boot\nsection c boot\nsection d boot\nsection e boot\n"
         "section x\nsection y\n"},
        {"paddr = boot", "SECTIONS { .text: paddr = boot }\n", 0, "", "", "section .text boot\n"},
        {"parameters with equals signs and commas",
         "SECTIONS\n{ .text: paddr = (0x10), datawidth = 32 .data paddr 0x20 }\n", 0, "", "",
         "section .text paddr 10 datawidth 4\nsection .data paddr 20\n"},
        {"entry messages carry the line",
         "SECTIONS { .text: paddr = 0x100,\n paddr = 0x200 .text }\n", 0, "",
         "\"t.cmd\", line 2:   ERROR: physical address redefined for .text\n"
         "\"t.cmd\", line 2: WARNING: duplicate section name '.text' (ignored)\n",
         "section .text paddr 100\n"},
    };
    // Section entries appear in the dump in the order they were written.
    for (const grammar_case &c : cases)
        check(c);
}

// The dump shows which entries survive each error. The "f" case has no entry because in directive
// context "f" is a spelling of FILL, not a name.
TEST(Grammar, SectionsSyntaxErrors) {
    const grammar_case cases[] = {
        {"comma after an entry with parameters", "SECTIONS { .text: paddr = 0x100, .data }\n", 0,
         caret("SECTIONS { .text: paddr = 0x100, .data"), syntax_error(1), "section .data\n"},
        {"empty SECTIONS", "SECTIONS { }\n", 0, caret("SECTIONS { }"), syntax_error(1), ""},
        // The colon already completes the plain entry before the equals sign shows the error.
        {"name : = boot", "SECTIONS { a : = boot b }\n", 0, caret("SECTIONS { a : ="),
         syntax_error(1), "section a\nsection b\n"},
        // Unlike a range, the entry is complete before the stray token is seen.
        {"stray token after a parameter", "SECTIONS { .text: paddr 0 = .data }\n", 0,
         caret("SECTIONS { .text: paddr 0 ="), syntax_error(1),
         "section .text paddr 0\nsection .data\n"},
        {"a keyword spelling cannot name a section", "SECTIONS { f }\n", 0, caret("SECTIONS { f"),
         syntax_error(1), ""},
        {"end of input inside the directive", "SECTIONS { .text: paddr\n", 1,
         caret("SECTIONS { .text: paddr"), syntax_error(1), ""},
    };
    // Each case shows where the error is detected and which entries are kept.
    for (const grammar_case &c : cases)
        check(c);
}

// Outside a directive, recovery skips to the end of the erroneous line. The -i on the following
// line must still take effect, which the FMT_INTEL check after each case confirms. Each erroneous
// line gets its own report, with its own line number.
TEST(Grammar, StatementRecoveryKeepsTheNextLine) {
    const grammar_case cases[] = {
        {"the rest of the line is skipped, the next line is parsed whole",
         "-romwidth 16 = x y\n-i\n", 0, caret("-romwidth 16 ="), syntax_error(1), ""},
        {"an error on every line is reported every time", "= a\n= b\n-i\n", 0,
         caret("=") + caret("="), syntax_error(1) + syntax_error(2), ""},
        {"error at the last token of the file", "-i =\n", 0, caret("-i ="), syntax_error(1), ""},
        {"a directive keyword without its brace", "ROMS x y\n-i\n", 0, caret("ROMS x"),
         syntax_error(1), ""},
    };
    for (const grammar_case &c : cases) {
        check(c);
        // FMT_INTEL here shows that the last line's -i was parsed after the earlier error.
        EXPECT_EQ(conv_settings.format, FMT_INTEL) << c.what;
    }
}

TEST(Grammar, OptionsTakeTheirValuesFromTheFile) {
    scratch_dir dir;
    parse_outcome o =
        parse_text(dir, "-romwidth 16 -o a.hex -o\nb.hex\n- - v\n--verbose -datawidth\n"
                        "/* value on a later line */ 16 -i\n");
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(conv_settings.romwidth, 2);
    EXPECT_TRUE(conv_settings.romwidth_given);
    EXPECT_EQ(conv_settings.out_names, (std::deque<std::string>{"a.hex", "b.hex"}));
    EXPECT_EQ(conv_settings.verbose, 2);
    EXPECT_EQ(conv_settings.datawidth, 2);
    EXPECT_EQ(conv_settings.format, FMT_INTEL);
}

TEST(Grammar, BootstrapOptionInAFile) {
    scratch_dir dir;
    parse_outcome o = parse_text(dir, "-bootstrap=boot\n-i\n");
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.out, caret("-bootstrap="));
    EXPECT_EQ(o.err, "\"t.cmd\", line 1: WARNING: invalid option: -bootstrap\n" + syntax_error(1));
    EXPECT_FALSE(conv_settings.has_bootstrap_section);
    EXPECT_EQ(conv_settings.format, FMT_INTEL);
}

TEST(Grammar, InputFiles) {
    scratch_dir dir;
    // prog.out is given four bytes so that the bare name prog, once .out is added, names a file
    // that exists in the working directory.
    write_file(dir.file("prog.out"), std::string("\xC2\x00\x00\x00", 4));
    write_file(dir.file("inner.cmd"), "-i\n");
    const std::string cwd = std::filesystem::current_path().string();
    // The names in the text are relative, so the parse runs with the scratch directory as the
    // working directory. The old directory is restored before any expectation is checked.
    std::filesystem::current_path(dir.path);
    // A name without extension gets .out; a name in quotes may hold anything.
    parse_outcome o = parse_text(dir, "prog\n\"inner.cmd\"\n");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.out, "");
    // The quoted name is taken as a nested command file, which is only reported and skipped. So no
    // -i is read, and the format stays FMT_TEKTRONIX.
    EXPECT_EQ(o.err, "\"t.cmd\", line 2: WARNING: nested command file: inner.cmd ignored\n");
    EXPECT_EQ(coff_name, "prog.out");
    EXPECT_EQ(conv_settings.format, FMT_TEKTRONIX);
    // The parse left the input file open in coff_file. It is closed and cleared so no later test
    // sees the handle.
    if (coff_file) std::fclose(coff_file);
    coff_file = nullptr;
}

// A parse that ends inside a directive leaves the lexer in LEX_DIRECTIVE. A later parse of a
// complete directive ends in LEX_OUTSIDE again.
TEST(Grammar, LexerStaysInTheDirectiveAfterEndOfInput) {
    scratch_dir dir;
    parse_outcome o = parse_text(dir, "ROMS { A: o 0\n");
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(lex_context, LEX_DIRECTIVE);
    o = parse_text(dir, "ROMS { A: o 0 }\n");
    EXPECT_EQ(lex_context, LEX_OUTSIDE);
}

std::string nested_value(int depth) {
    std::string text = "ROMS { A: o ";
    for (int i = 0; i < depth; ++i)
        text += i % 100 == 99 ? "(\n" : "(";
    text += "0x100";
    for (int i = 0; i < depth; ++i)
        text += i % 100 == 99 ? ")\n" : ")";
    return text + " }\n";
}

// 9000 levels need more parser stack than its first allocation, and the parse still succeeds.
// Origin 0x100 gives length ffffff00.
TEST(Grammar, DeepParenthesesGrowTheStack) {
    scratch_dir dir;
    parse_outcome o = parse_text(dir, nested_value(9000));
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.config, "range A page 0 origin 100 length ffffff00 romwidth -1 memwidth -1\n");
}

TEST(Grammar, StackOverflowEndsTheParse) {
    scratch_dir dir;
    parse_outcome o = parse_text(dir, nested_value(11000) + "-i\n");
    // Result 2 marks a parse ended by stack exhaustion rather than by a recovered error.
    EXPECT_EQ(o.result, 2);
    // Eight entries hold the start, the statement list and the directive up to
    // the origin's empty equals sign; the 9992nd parenthesis (line 100, 92nd on
    // it) takes the 10000th entry, and the stack cannot grow further.
    EXPECT_EQ(o.out, caret(std::string(92, '(')));
    EXPECT_EQ(o.err, syntax_error(100));
    EXPECT_EQ(o.config, "");
    // The parse stops before the trailing -i is read, so the format keeps its default,
    // FMT_TEKTRONIX.
    EXPECT_EQ(conv_settings.format, FMT_TEKTRONIX);
}

} // namespace
