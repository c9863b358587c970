/*
 * Drives the option parser through walk_arguments and parse_option, then checks the resulting
 * conv_settings and the exact text written to stderr. Each table row starts from set_defaults,
 * walks the program name, an empty command file and the row's words, and compares the whole
 * settings record, printed by describe, with a default-constructed record that the row's lambda
 * has changed. A field that changes when it should not therefore fails the row. The fixture resets
 * the global settings, the exclusion list and the lexer's character classes before each test, and
 * closes any map stream afterwards. Command-file tests hand parse_option a temporary cmd_file that
 * must be closed with close_cmdfile. The death tests check that usage and version requests end the
 * process with status 1 or 0.
 */
#include "cmdfile/lexer.h"
#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "select/select.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every option-settable field, so a row also shows that nothing else changed.
std::string describe(const conv_settings_t &s) {
    // Each field is printed with its name in a fixed order, so a failing EXPECT_EQ shows which
    // field differs. Symbols and section names are quoted next to their has_ flag, which keeps an
    // empty name apart from no name. map_file prints only whether a stream is set, because pointer
    // values differ from run to run.
    std::ostringstream o;
    o << "format=" << s.format << " romwidth=" << s.romwidth
      << " romwidth_given=" << s.romwidth_given << " memwidth=" << s.memwidth
      << " datawidth=" << s.datawidth << " order=" << s.order << " image=" << s.image
      << " linkerfill=" << s.linkerfill << " zero=" << s.zero << " byte=" << s.byte_mode
      << " boot=" << s.boot << " fill=" << s.fill << " entry_point=" << s.entry_point
      << " entry_symbol=" << s.has_entry_symbol << "'" << s.entry_symbol << "'"
      << " bootorg=" << s.bootorg << " bootpage=" << s.bootpage
      << " bootstrap=" << s.has_bootstrap_section << "'" << s.bootstrap_section << "'"
      << " bootsection=" << s.has_bootsection_name << "'" << s.bootsection_name << "'"
      << " bootsection_addr=" << s.bootsection_addr << " olength=" << s.olength
      << " quiet=" << s.quiet << " verbose=" << s.verbose << " symtrace=" << s.symtrace
      << " map_file=" << (s.map_file != nullptr) << " out_names=";
    // Each name is bracketed, so empty names, names with blanks and the order of the names all
    // show in the text.
    for (const std::string &n : s.out_names)
        o << "[" << n << "]";
    return o.str();
}

// Renders the global exclude_list in list order as "[kind:text]" per entry, with the kind printed
// as its number, so one string compare checks both the kinds and the stored texts.
std::string describe_excludes() {
    std::string out;
    for (const exclude_pattern &p : exclude_list)
        out += "[" + std::to_string(p.kind) + ":" + p.text + "]";
    return out;
}

// The parser writes process-wide globals (conv_settings, exclude_list, lexer state, cmd_file), so
// the fixture resets them itself and does not rely on test order.
class options_test : public testing::Test {
  protected:
    // Scratch directory for the empty command file and for any file a test creates, such as map
    // files or a command file with options.
    scratch_dir dir;
    std::string empty_cmd;

    // The reset runs before every test because a previous test may have left formats, exclusions
    // or lexer classes set.
    void SetUp() override {
        set_defaults();
        exclude_list.clear();
        // Character classes must be set up before any command file is lexed, including the empty
        // one that each walk reads.
        lex_init_classes();
        // Every walk needs an input word; a command file without statements
        // changes nothing.
        empty_cmd = dir.file("empty.cmd");
        write_file(empty_cmd, "/* no statements */\n");
    }
    // A test may leave an open map stream in conv_settings.map_file. Closing it and clearing the
    // pointer means the next test's settings start with no stream.
    void TearDown() override {
        if (conv_settings.map_file != nullptr) std::fclose(conv_settings.map_file);
        conv_settings.map_file = nullptr;
    }

    // Walks "romcast <empty.cmd> words..." and returns what went to stderr.
    std::string walk(const std::vector<std::string> &words) {
        // argv[0] is the program name and argv[1] the command file, so argc is the number of row
        // words plus 2.
        std::vector<std::string> all = {"romcast", empty_cmd};
        all.insert(all.end(), words.begin(), words.end());
        std::vector<char *> argv;
        // argv points into the strings held by all, so all must outlive walk_arguments. data()
        // gives the writable char pointers that main's argv would hold.
        for (std::string &w : all)
            argv.push_back(w.data());
        // The trailing null pointer mirrors argv[argc] being null in a real main.
        argv.push_back(nullptr);
        // Capture starts before the walk and is collected after it, so the returned text is
        // exactly what this walk printed.
        testing::internal::CaptureStderr();
        walk_arguments(static_cast<int>(all.size()), argv.data());
        return testing::internal::GetCapturedStderr();
    }

    // Parses one option inside a command file whose remaining text is text.
    std::string parse_in_cmdfile(const char *option, const std::string &text) {
        // Clears tokens or look-ahead left by a previous parse, so the value is read from this
        // text.
        lex_reset();
        // The text goes into an anonymous temporary file, which is rewound so the lexer reads it
        // from the start. The stream stays open after return, so the test can read the tokens left
        // behind with lex_token. close_cmdfile must follow.
        cmd_file = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), cmd_file);
        std::rewind(cmd_file);
        testing::internal::CaptureStderr();
        // With true, the checks after each call show the value being read from cmd_file through
        // the lexer rather than from argv.
        parse_option(option, true);
        return testing::internal::GetCapturedStderr();
    }
    // Closes the stream parse_in_cmdfile left in cmd_file and clears the global, so a later walk
    // does not read a stale file.
    void close_cmdfile() {
        std::fclose(cmd_file);
        cmd_file = nullptr;
    }
};

// One row of an option table: the words that follow the empty command file, the changes from the
// start values, and the exact stderr text (empty when nothing is printed).
struct option_case {
    std::vector<std::string> words;
    // A null expect means the settings must end equal to their start values.
    std::function<void(conv_settings_t &)> expect; // changes from the start values
    std::string err;
};

// Message prefixes as the diagnostics print them; ERROR is padded to the width of WARNING.
const std::string W = ">> WARNING: ";
const std::string E = ">>   ERROR: ";

// Runs every row on its own. The walk is passed in as a function, so the table check does not
// depend on how the words reach the parser.
void check_rows(const std::vector<option_case> &rows,
                const std::function<std::string(const std::vector<std::string> &)> &walk) {
    for (const option_case &row : rows) {
        // Rows share the global settings, so each row starts again from the defaults. Without
        // this, one row's format would show up in the next row.
        set_defaults();
        std::string err = walk(row.words);
        // The expected record is default-constructed, so the comparison also requires set_defaults
        // to leave the same values as a fresh conv_settings_t.
        conv_settings_t expected;
        if (row.expect) row.expect(expected);
        std::string words;
        for (const std::string &w : row.words)
            words += "'" + w + "' ";
        // The row's words are quoted in the failure message, so a failing row can be found among
        // many.
        EXPECT_EQ(describe(conv_settings), describe(expected)) << words;
        EXPECT_EQ(err, row.err) << words;
    }
}

TEST_F(options_test, options_without_value) {
    // Repeated flags count up: "--verbose --v" gives verbose 2 and three symbol flags give
    // symtrace 3. -qq sets quiet 2 in a single word. Some formats also set widths: -b and --qv_txt
    // set romwidth and memwidth to 1, --b sets romwidth 1 and --w sets romwidth 2. "-a -x" ends
    // with format 7, whereas -a alone gives 8.
    const std::vector<option_case> rows = {
        {{"-a"}, [](conv_settings_t &s) { s.format = 8; }, ""},
        {{"-b"}, [](conv_settings_t &s) { s.format = 10, s.romwidth = 1, s.memwidth = 1; }, ""},
        {{"-i"}, [](conv_settings_t &s) { s.format = 1; }, ""},
        {{"-m"}, [](conv_settings_t &s) { s.format = 2; }, ""},
        {{"-m1"}, [](conv_settings_t &s) { s.format = 3; }, ""},
        {{"-m2"}, [](conv_settings_t &s) { s.format = 4; }, ""},
        {{"-m3"}, [](conv_settings_t &s) { s.format = 5; }, ""},
        {{"-t"}, [](conv_settings_t &s) { s.format = 6; }, ""},
        {{"-a", "-x"}, [](conv_settings_t &s) { s.format = 7; }, ""},
        {{"--qv_txt"},
         [](conv_settings_t &s) { s.format = 11, s.romwidth = 1, s.memwidth = 1; },
         ""},
        {{"--b"}, [](conv_settings_t &s) { s.format = 9, s.romwidth = 1; }, ""},
        {{"--binary"}, [](conv_settings_t &s) { s.format = 9, s.romwidth = 1; }, ""},
        {{"--w"}, [](conv_settings_t &s) { s.format = 9, s.romwidth = 2; }, ""},
        {{"--word"}, [](conv_settings_t &s) { s.format = 9, s.romwidth = 2; }, ""},
        {{"--d"}, [](conv_settings_t &s) { s.format = 0; }, ""},
        {{"--dump"}, [](conv_settings_t &s) { s.format = 0; }, ""},
        {{"--v"}, [](conv_settings_t &s) { s.verbose = 1; }, ""},
        {{"--verbose", "--v"}, [](conv_settings_t &s) { s.verbose = 2; }, ""},
        {{"--s", "--sym", "--s"}, [](conv_settings_t &s) { s.symtrace = 3; }, ""},
        {{"-q"}, [](conv_settings_t &s) { s.quiet = 1; }, ""},
        {{"-qq"}, [](conv_settings_t &s) { s.quiet = 2; }, ""},
        {{"-image"}, [](conv_settings_t &s) { s.image = true; }, ""},
        {{"-linkerfill"}, [](conv_settings_t &s) { s.linkerfill = true; }, ""},
        {{"-zero"}, [](conv_settings_t &s) { s.zero = true; }, ""},
        {{"-z"}, [](conv_settings_t &s) { s.zero = true; }, ""},
        {{"-byte"}, [](conv_settings_t &s) { s.byte_mode = true; }, ""},
        {{"-boot"}, [](conv_settings_t &s) { s.boot = true; }, ""},
    };
    // The lambda binds this fixture's walk, so check_rows sees each row's stderr.
    check_rows(rows, [this](const auto &w) { return walk(w); });
}

TEST_F(options_test, option_words_are_case_insensitive_values_keep_their_case) {
    // Option words match in any case, but values keep theirs: "-E Start" stores "Start" and "-O
    // Out.HEX" stores "Out.HEX". A width is given in bits and stored in bytes: 16 becomes 2.
    // "-bootstrap=" with nothing after the sign still marks a bootstrap section, with an empty
    // name. An unknown word in capitals is echoed as typed.
    const std::vector<option_case> rows = {
        {{"-ROMWIDTH", "16"},
         [](conv_settings_t &s) { s.romwidth = 2, s.romwidth_given = true; },
         ""},
        {{"-I"}, [](conv_settings_t &s) { s.format = 1; }, ""},
        {{"-M3"}, [](conv_settings_t &s) { s.format = 5; }, ""},
        {{"--QV_TXT"},
         [](conv_settings_t &s) { s.format = 11, s.romwidth = 1, s.memwidth = 1; },
         ""},
        {{"-ImAgE", "-QQ"}, [](conv_settings_t &s) { s.image = true, s.quiet = 2; }, ""},
        {{"-E", "Start"},
         [](conv_settings_t &s) { s.has_entry_symbol = true, s.entry_symbol = "Start"; },
         ""},
        {{"-O", "Out.HEX"}, [](conv_settings_t &s) { s.out_names = {"Out.HEX"}; }, ""},
        {{"-bootstrap=Boot"},
         [](conv_settings_t &s) { s.has_bootstrap_section = true, s.bootstrap_section = "Boot"; },
         ""},
        {{"-BootStrap=.Boot_Sect"},
         [](conv_settings_t &s) {
             s.has_bootstrap_section = true, s.bootstrap_section = ".Boot_Sect";
         },
         ""},
        {{"-bootstrap="},
         [](conv_settings_t &s) { s.has_bootstrap_section = true, s.bootstrap_section = ""; },
         ""},
        {{"-BOOTSECTION", ".Boot", "0x10"},
         [](conv_settings_t &s) {
             s.has_bootsection_name = true, s.bootsection_name = ".Boot", s.bootsection_addr = 0x10;
         },
         ""},
        {{"--HELPME"}, nullptr, W + "invalid option: --HELPME\n"},
    };
    check_rows(rows, [this](const auto &w) { return walk(w); });
}

// Widths become bytes (16 gives 2, 24 gives 3). A width that is not a multiple of 8, such as 12,
// warns and falls back to 8 bits. Out-of-range values print as signed 32-bit numbers: 0x80000000
// is -2147483648 and 0x80000008 is -2147483648 + 8 = -2147483640. A memwidth of 64 is kept as 8
// bytes, with a warning that it exceeds the 32-bit target.
TEST_F(options_test, options_with_values) {
    // -e takes either a number or a symbol; "-e 0x100 -e start" leaves entry_point at its start
    // value, and a later "-e =" is passed over silently. -fill reads "0FFFFh" as 0xFFFF and keeps
    // the leading 5 of "5abc". An empty value, or one starting with a blank, makes the lexer
    // report the character it met before the option warns. -order takes MS, msb, lsb or Little;
    // other words print an ERROR rather than a warning.
    const std::vector<option_case> rows = {
        {{"-e", "0x100"}, [](conv_settings_t &s) { s.entry_point = 0x100; }, ""},
        {{"-e", "_c_int00"},
         [](conv_settings_t &s) { s.has_entry_symbol = true, s.entry_symbol = "_c_int00"; },
         ""},
        {{"-e", "0x100", "-e", "start"},
         [](conv_settings_t &s) { s.has_entry_symbol = true, s.entry_symbol = "start"; },
         ""},
        // A number after a symbol drops the symbol.
        {{"-e", "start", "-e", "0x100"}, [](conv_settings_t &s) { s.entry_point = 0x100; }, ""},
        {{"-e", "start", "-e", "="},
         [](conv_settings_t &s) { s.has_entry_symbol = true, s.entry_symbol = "start"; },
         ""},
        {{"-o", "a.hex", "-o", "b.hex"},
         [](conv_settings_t &s) {
             // Each -o adds a name, in the order given, rather than replacing the previous one.
             s.out_names = {"a.hex", "b.hex"};
         },
         ""},
        // The value reader consumes the next word even when it looks like an option.
        {{"-o", "-x"}, [](conv_settings_t &s) { s.out_names = {"-x"}; }, ""},
        {{"-o", "two words"}, [](conv_settings_t &s) { s.out_names = {"two words"}; }, ""},
        {{"-o", ""}, nullptr, W + "no name on -o (ignored)\n"},
        {{"-o", "   "}, nullptr, W + "no name on -o (ignored)\n"},
        {{"-fill", "0xFF"}, [](conv_settings_t &s) { s.fill = 0xFF; }, ""},
        {{"-f", "0FFFFh"}, [](conv_settings_t &s) { s.fill = 0xFFFF; }, ""},
        {{"-fill", "5abc"}, [](conv_settings_t &s) { s.fill = 5; }, ""},
        {{"-fill", "x"}, nullptr, W + "invalid value for -fill option (ignored)\n"},
        {{"-FILL", "ROMS"}, nullptr, W + "invalid value for -FILL option (ignored)\n"},
        {{"-fill", ""},
         nullptr,
         E + "illegal input character: 0x00\n" + W + "invalid value for -fill option (ignored)\n"},
        {{"-fill", " 5"},
         nullptr,
         E + "illegal input character: 0x20\n" + W + "invalid value for -fill option (ignored)\n"},
        {{"-romwidth", "16"},
         [](conv_settings_t &s) { s.romwidth = 2, s.romwidth_given = true; },
         ""},
        {{"-romwidth", "24"},
         [](conv_settings_t &s) { s.romwidth = 3, s.romwidth_given = true; },
         ""},
        {{"-romwidth", "16", "-romwidth", "12"},
         [](conv_settings_t &s) { s.romwidth = 1, s.romwidth_given = true; },
         W + "illegal romwidth of 12, using romwidth=8\n"},
        {{"-romwidth", "16", "-romwidth", "wide"},
         [](conv_settings_t &s) { s.romwidth = 1, s.romwidth_given = true; },
         W + "invalid value for -romwidth option (ignored)\n"},
        // Widths print as the signed 32-bit numbers they are on the target.
        {{"-romwidth", "0x80000008"},
         [](conv_settings_t &s) { s.romwidth = 1, s.romwidth_given = true; },
         W + "illegal romwidth of -2147483640, using romwidth=8\n"},
        {{"-romwidth", "0x80000000"},
         [](conv_settings_t &s) { s.romwidth = 1, s.romwidth_given = true; },
         W + "illegal romwidth of -2147483648, using romwidth=8\n"},
        {{"-memwidth", "16"}, [](conv_settings_t &s) { s.memwidth = 2; }, ""},
        {{"-memwidth", "64"},
         [](conv_settings_t &s) { s.memwidth = 8; },
         W + "memwidth(64) is greater than target width(32)\n"},
        {{"-memwidth", "8", "-memwidth", "12"},
         [](conv_settings_t &s) { s.memwidth = 4; },
         W + "illegal memwidth of 12, using memwidth=32\n"},
        {{"-memwidth", "8", "-memwidth", "bad"},
         [](conv_settings_t &s) { s.memwidth = 4; },
         W + "invalid value for -memwidth option (ignored)\n"},
        {{"-memwidth", "0xFFFFFFF8"},
         [](conv_settings_t &s) { s.memwidth = 4; },
         W + "memwidth(-8) is greater than target width(32)\n" + W +
             "illegal memwidth of -8, using memwidth=32\n"},
        {{"-datawidth", "16"}, [](conv_settings_t &s) { s.datawidth = 2; }, ""},
        {{"-datawidth", "16", "-datawidth", "4"},
         [](conv_settings_t &s) { s.datawidth = 1; },
         W + "illegal datawidth of 4, using datawidth=8\n"},
        {{"-datawidth", "0"}, nullptr, W + "illegal datawidth of 0, using datawidth=8\n"},
        {{"-datawidth", "0x80000000"},
         nullptr,
         W + "illegal datawidth of -2147483648, using datawidth=8\n"},
        {{"-olength", "40"}, [](conv_settings_t &s) { s.olength = 40; }, ""},
        {{"-olength", "0"},
         [](conv_settings_t &s) { s.olength = 1; },
         W + "illegal value 0 for -olength, using 1\n"},
        {{"-olength", "0xFFFFFFFF"},
         [](conv_settings_t &s) { s.olength = 1; },
         W + "illegal value -1 for -olength, using 1\n"},
        {{"-order", "MS"}, [](conv_settings_t &s) { s.order = ORDER_MS; }, ""},
        {{"-order", "msb"}, [](conv_settings_t &s) { s.order = ORDER_MS; }, ""},
        {{"-order", "lsb"}, [](conv_settings_t &s) { s.order = ORDER_LS; }, ""},
        {{"-order", "Little"}, [](conv_settings_t &s) { s.order = ORDER_LS; }, ""},
        {{"-order", "X"}, nullptr, E + "invalid -order option: specify MS or LS\n"},
        {{"-bootorg", "0x8000"}, [](conv_settings_t &s) { s.bootorg = 0x8000; }, ""},
        {{"-bootorg", "start"}, nullptr, W + "illegal -bootorg value (ignored)\n"},
        {{"-bootorg", "="}, nullptr, W + "illegal value on -bootorg (ignored)\n"},
        {{"-bootpage", "3"}, [](conv_settings_t &s) { s.bootpage = 3; }, ""},
        {{"-bootpage", "p"}, nullptr, W + "invalid value for -bootpage option (ignored)\n"},
        {{"-bootsection", ".boot", "0x8000"},
         [](conv_settings_t &s) {
             // The word after the section name is read as its address; when that word is not a
             // number the name is still stored and only the address is left unset.
             s.has_bootsection_name = true, s.bootsection_name = ".boot",
             s.bootsection_addr = 0x8000;
         },
         ""},
        {{"-bootsection", ".boot", "later"},
         [](conv_settings_t &s) { s.has_bootsection_name = true, s.bootsection_name = ".boot"; },
         W + "invalid value for -bootsection option (ignored)\n"},
    };
    // Every row here starts from the defaults, so earlier rows' -o names do not pile up in later
    // rows.
    check_rows(rows, [this](const auto &w) { return walk(w); });
}

TEST_F(options_test, missing_values_at_the_end_of_the_command_line) {
    // Options at the end of argv have no word to read. Most warn, the same as for an unreadable
    // value, while -e and a bare -bootsection end silently. "-bootsection .boot" keeps the name
    // and warns about the missing address.
    const std::vector<option_case> rows = {
        {{"-e"}, nullptr, ""},
        {{"-o"}, nullptr, W + "no name on -o (ignored)\n"},
        {{"-map"}, nullptr, W + "no name on -map (ignored)\n"},
        {{"-exclude"}, nullptr, W + "exclude section not specified\n"},
        {{"-fill"}, nullptr, W + "invalid value for -fill option (ignored)\n"},
        {{"-f"}, nullptr, W + "invalid value for -f option (ignored)\n"},
        {{"-romwidth", "16", "-romwidth"},
         [](conv_settings_t &s) { s.romwidth = 1, s.romwidth_given = true; },
         W + "invalid value for -romwidth option (ignored)\n"},
        {{"-memwidth", "8", "-memwidth"},
         nullptr,
         W + "invalid value for -memwidth option (ignored)\n"},
        {{"-datawidth", "16", "-datawidth"},
         nullptr,
         W + "invalid value for -datawidth option (ignored)\n"},
        {{"-olength"}, nullptr, W + "invalid value for -olength option (ignored)\n"},
        {{"-order"}, nullptr, E + "invalid -order option: specify MS or LS\n"},
        {{"-bootorg"}, nullptr, W + "illegal value on -bootorg (ignored)\n"},
        {{"-bootpage"}, nullptr, W + "invalid value for -bootpage option (ignored)\n"},
        {{"-bootsection"}, nullptr, ""},
        {{"-bootsection", ".boot"},
         [](conv_settings_t &s) { s.has_bootsection_name = true, s.bootsection_name = ".boot"; },
         W + "invalid value for -bootsection option (ignored)\n"},
    };
    check_rows(rows, [this](const auto &w) { return walk(w); });
}

TEST_F(options_test, invalid_options) {
    // Unknown words only warn, and the walk goes on. Some spellings are not accepted: -qv_txt and
    // -s need the double dash, -bootstrap needs "=", a value glued to its option ("-romwidth16")
    // is not split off, and "-ee" is not read as -e.
    const std::vector<option_case> rows = {
        {{"-c"}, nullptr, W + "invalid option: -c\n"},
        {{"-s"}, nullptr, W + "invalid option: -s\n"},
        {{"-Foo"}, nullptr, W + "invalid option: -Foo\n"},
        {{"-toolversion"}, nullptr, W + "invalid option: -toolversion\n"},
        {{"-qv_txt"}, nullptr, W + "invalid option: -qv_txt\n"},
        {{"--x"}, nullptr, W + "invalid option: --x\n"},
        {{"--"}, nullptr, W + "invalid option: --\n"},
        {{"-"}, nullptr, W + "invalid option: -\n"},
        {{"-@cmd.txt"}, nullptr, W + "invalid option: -@cmd.txt\n"},
        {{"-bootstrap"}, nullptr, W + "invalid option: -bootstrap\n"},
        {{"-romwidth16"}, nullptr, W + "invalid option: -romwidth16\n"},
        {{"-ee"}, nullptr, W + "invalid option: -ee\n"},
    };
    check_rows(rows, [this](const auto &w) { return walk(w); });
}

TEST_F(options_test, widths_and_formats_combine_in_order) {
    // Options apply from left to right. -b forces romwidth to 1 even after "-romwidth 16", and a
    // later -romwidth overrides -b. --b and --w keep a romwidth given before them: 16 stays 2, and
    // 8 stays 1 under --w.
    const std::vector<option_case> rows = {
        {{"-b", "-romwidth", "16"},
         [](conv_settings_t &s) {
             s.format = 10, s.romwidth = 2, s.romwidth_given = true, s.memwidth = 1;
         },
         ""},
        {{"-romwidth", "16", "--b"},
         [](conv_settings_t &s) { s.format = 9, s.romwidth = 2, s.romwidth_given = true; },
         ""},
        {{"-romwidth", "8", "--w"},
         [](conv_settings_t &s) { s.format = 9, s.romwidth = 1, s.romwidth_given = true; },
         ""},
        {{"-romwidth", "16", "-b"},
         [](conv_settings_t &s) {
             s.format = 10, s.romwidth = 1, s.romwidth_given = true, s.memwidth = 1;
         },
         ""},
    };
    check_rows(rows, [this](const auto &w) { return walk(w); });
}

TEST_F(options_test, long_values_are_taken_whole) {
    // A 304-character output name and a 280-character section name are stored whole, and the word
    // after the long section name is still read as address 16.
    std::string name = std::string(300, 'n') + ".hex";
    EXPECT_EQ(walk({"-o", name, "-bootsection", std::string(280, 's'), "16"}), "");
    ASSERT_EQ(conv_settings.out_names.size(), 1u);
    EXPECT_EQ(conv_settings.out_names[0], name);
    EXPECT_EQ(conv_settings.bootsection_name, std::string(280, 's'));
    EXPECT_EQ(conv_settings.bootsection_addr, 16u);
}

// -map records the name and creates the file at once only when it does not exist yet, which
// map_created reports. An existing file keeps its contents, and a later -map replaces the name.
TEST_F(options_test, map_creates_its_file_at_once_and_truncates_nothing) {
    std::string first = dir.file("first.map");
    std::string second = dir.file("second.map");
    std::string third = dir.file("third map");
    write_file(first, "old contents");
    write_file(third, "kept until the run writes its map");
    // first.map already existed and keeps its old text, while second.map did not exist, so it is
    // created and becomes map_name.
    EXPECT_EQ(walk({"-map", first, "-map", second}), "");
    EXPECT_EQ(conv_settings.map_name, second);
    EXPECT_TRUE(conv_settings.map_created);
    EXPECT_TRUE(file_exists(second));
    EXPECT_EQ(read_file(first), "old contents");
    // Opened only when the configuration is complete and checked.
    EXPECT_EQ(conv_settings.map_file, nullptr);

    // The name contains a blank and is taken whole. The file exists, so it is not marked as
    // created and its text is kept.
    EXPECT_EQ(walk({"-map", third}), "");
    EXPECT_EQ(conv_settings.map_name, third);
    EXPECT_FALSE(conv_settings.map_created);
    EXPECT_EQ(read_file(third), "kept until the run writes its map");
}

// When the file cannot be created, the warning carries the system error text and map_name is
// cleared, so no map is recorded.
TEST_F(options_test, map_that_cannot_be_opened) {
    EXPECT_EQ(walk({"-map", "/no/such/x.map"}),
              W + "cannot open map file '/no/such/x.map': No such file or directory\n");
    EXPECT_EQ(conv_settings.map_file, nullptr);
    EXPECT_EQ(conv_settings.map_name, "");
}

TEST_F(options_test, exclude_feeds_the_exclusion_list) {
    // As the expected text shows, a trailing star gives kind 1 and a leading star kind 2, with the
    // star removed from the stored text, while a plain name gives kind 0 with its case kept.
    EXPECT_EQ(walk({"-exclude", ".debug*", "-EXCLUDE", "*.cinit", "-exclude", ".Text"}), "");
    EXPECT_EQ(describe_excludes(), "[1:.debug][2:.cinit][0:.Text]");
    // A star in the middle, a star on its own and an empty pattern each only warn, and the list
    // keeps its three earlier entries.
    EXPECT_EQ(walk({"-exclude", "a*b", "-exclude", "*", "-exclude", ""}),
              W + "-exclude section wildcard invalid (a*b)\n" + W +
                  "-exclude section wildcard invalid (*)\n" + W +
                  "exclude section not specified\n");
    EXPECT_EQ(describe_excludes(), "[1:.debug][2:.cinit][0:.Text]");
}

TEST_F(options_test, quiet_level_two_silences_the_option_warnings) {
    // Quiet level 2 hides the -olength warning but not the -order error, and the bad length is
    // still corrected to 1.
    EXPECT_EQ(walk({"-qq", "-olength", "0", "-order", "x"}),
              E + "invalid -order option: specify MS or LS\n");
    EXPECT_EQ(conv_settings.olength, 1);
}

TEST_F(options_test, input_words_go_to_add_input_file) {
    // A command file named on the command line is parsed where it stands.
    std::string cmd = dir.file("opts.cmd");
    // A command-file word in the middle of argv is parsed where it stands, so its -o name lands
    // between the two on the command line and its -romwidth 16 takes effect as 2.
    write_file(cmd, "-romwidth 16 -o from_file.hex\n");
    EXPECT_EQ(walk({"-o", "first.hex", cmd, "-o", "last.hex"}), "");
    const std::deque<std::string> expected = {"first.hex", "from_file.hex", "last.hex"};
    EXPECT_EQ(conv_settings.out_names, expected);
    EXPECT_EQ(conv_settings.romwidth, 2);
}

using options_death_test = options_test;

TEST_F(options_death_test, usage_and_version_end_the_process) {
    // Each case runs in a child through EXPECT_EXIT. Only the exit status is checked; the empty
    // regex matches any stderr.
    struct {
        std::vector<std::string> argv;
        int status;
    } cases[] = {
        {{"romcast"}, 1},
        {{"romcast", "-i", "-q"}, 1},
        {{"romcast", "-i", "-h", "prog.out"}, 1},
        {{"romcast", "-H"}, 1},
        {{"romcast", "--help"}, 1},
        {{"romcast", "--HELP"}, 1},
        {{"romcast", "--toolversion", "prog.out"}, 0},
        {{"romcast", "--TOOLVERSION"}, 0},
    };
    // The bare program name, and -h, -H or --help anywhere in argv, exit with 1. --toolversion
    // exits with 0 even when an input file follows.
    for (auto &c : cases) {
        std::vector<char *> argv;
        for (std::string &w : c.argv)
            argv.push_back(w.data());
        // The null pointer ends argv as in a real main. The comma expression below sends the
        // child's stdout to /dev/null before walking, so help text does not mix into the test
        // output.
        argv.push_back(nullptr);
        // The texts themselves are the usage module's; only the ending matters here.
        EXPECT_EXIT((std::freopen("/dev/null", "w", stdout),
                     walk_arguments(static_cast<int>(c.argv.size()), argv.data())),
                    testing::ExitedWithCode(c.status), "")
            << c.argv.back();
    }
}

TEST_F(options_test, values_from_a_command_file_follow_the_option_name) {
    // A value may follow its option name after comments and newlines. Only one token is taken, so
    // the lexer is left at "rest".
    EXPECT_EQ(parse_in_cmdfile("romwidth", " /* width */\n  16 rest"), "");
    EXPECT_EQ(conv_settings.romwidth, 2);
    EXPECT_EQ(lex_token(), NAME);
    EXPECT_STREQ(lex_value.text, "rest");
    close_cmdfile();

    // The symbol is taken after blank lines, and the '-' of the next option stays unread.
    EXPECT_EQ(parse_in_cmdfile("e", "\n\n_start -o"), "");
    EXPECT_EQ(conv_settings.entry_symbol, "_start");
    EXPECT_EQ(lex_token(), '-');
    close_cmdfile();

    // A name in a command file runs up to the next blank and keeps backslashes and a quote
    // character as they are.
    EXPECT_EQ(parse_in_cmdfile("o", "  c:\\out\\a.hex\" b"), "");
    EXPECT_EQ(conv_settings.out_names.back(), "c:\\out\\a.hex\"");
    close_cmdfile();

    EXPECT_EQ(parse_in_cmdfile("BOOTSECTION", ".boot\n0x100"), "");
    EXPECT_EQ(conv_settings.bootsection_name, ".boot");
    EXPECT_EQ(conv_settings.bootsection_addr, 0x100u);
    close_cmdfile();

    // An illegal character before the value is reported by the lexer and then skipped, so 0x1F is
    // still read as the fill.
    EXPECT_EQ(parse_in_cmdfile("fill", "@ 0x1F"), E + "illegal input character: 0x40\n");
    EXPECT_EQ(conv_settings.fill, 0x1Fu);
    close_cmdfile();

    // A word that is not a number is consumed with a warning, so the next token read is '{'.
    EXPECT_EQ(parse_in_cmdfile("fill", "ROMS {"), W + "invalid value for -fill option (ignored)\n");
    EXPECT_EQ(lex_token(), '{');
    close_cmdfile();

    // A comment alone gives no name.
    EXPECT_EQ(parse_in_cmdfile("o", "  /* nothing */\n"), W + "no name on -o (ignored)\n");
    close_cmdfile();

    // In a command file "bootstrap" without its "=" is an unknown option, and the '=' remains as
    // the next token.
    EXPECT_EQ(parse_in_cmdfile("bootstrap", "=Boot"), W + "invalid option: -bootstrap\n");
    EXPECT_EQ(lex_token(), '=');
    close_cmdfile();

    // The option text here omits the first dash, so "-v" is the --v flag and sets verbose 1.
    EXPECT_EQ(parse_in_cmdfile("-v", ""), "");
    EXPECT_EQ(conv_settings.verbose, 1);
    close_cmdfile();
}

} // namespace
