/*
 * Drives the command-file lexer directly. Each case writes text into a temporary file installed as
 * cmd_file, resets the lexer with lex_reset, and optionally switches to directive context. It then
 * reads with lex_token until TOK_EOF, rendering each token through describe into one
 * blank-separated string. State is shared through globals that the lexer and these tests both
 * read: cmd_file, cmd_line_no, lex_value, lex_context, worst_severity and conv_settings. SetUp
 * rebuilds the settings and character classes before every test, and open_text must run before any
 * read. Further tests cover lex_word, which reads raw words from the same position,
 * lex_show_position, and lex_from_string, which scans one command-line value.
 */
#include "cmdfile/lexer.h"
#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One token as text: name:<text>, num:<value>, a keyword's name, or the
// one-character token in quotes.
std::string describe(int token) {
    // Single-character tokens come back as their own character code, so the default case prints
    // that character. NAME and NUMBER take their text or value from lex_value, which the lexer
    // sets for the token just returned.
    switch (token) {
    case NAME:
        return std::string("name:") + lex_value.text;
    case NUMBER:
        return "num:" + std::to_string(lex_value.number);
    case ROMS:
        return "ROMS";
    case SECTIONS:
        return "SECTIONS";
    case PAGE:
        return "PAGE";
    case ORIGIN:
        return "ORIGIN";
    case LENGTH:
        return "LENGTH";
    case ROMWIDTH:
        return "ROMWIDTH";
    case MEMWIDTH:
        return "MEMWIDTH";
    case FILL:
        return "FILL";
    case FILES:
        return "FILES";
    case BOOT:
        return "BOOT";
    case PADDR:
        return "PADDR";
    case DATAWIDTH:
        return "DATAWIDTH";
    default:
        return std::string("'") + static_cast<char>(token) + "'";
    }
}

// One scanning case: the text, the context to scan it in, and the expected output of tokens().
struct token_case {
    const char *text;
    lex_context_t context;
    const char *expected;
};

class lexer_test : public testing::Test {
  protected:
    // Settings are cleared and given their defaults, and the lexer's character classes are set up,
    // before any text is scanned.
    void SetUp() override {
        conv_settings = conv_settings_t{};
        set_defaults();
        lex_init_classes();
    }
    // Closes any file a test left open and clears cmd_file.
    void TearDown() override { close_file(); }

    // Makes text the command file being read, from its first line.
    void open_text(const std::string &text) {
        // Closes the previous file first, so repeated calls within one test replace it instead of
        // leaking it.
        close_file();
        cmd_file = std::tmpfile();
        ASSERT_NE(cmd_file, nullptr);
        std::fwrite(text.data(), 1, text.size(), cmd_file);
        // Rewinds after writing so reading starts at the first byte. lex_reset then restarts line
        // counting, leaves directive context and drops any open comment.
        std::rewind(cmd_file);
        lex_reset();
    }
    void close_file() {
        if (cmd_file != nullptr) std::fclose(cmd_file);
        cmd_file = nullptr;
    }

    // Every token of text, separated by blanks.
    std::string tokens(const std::string &text, lex_context_t context = LEX_OUTSIDE) {
        open_text(text);
        // Must follow open_text, because lex_reset in it returns the lexer to LEX_OUTSIDE.
        if (context == LEX_DIRECTIVE) lex_enter_directive();
        std::string out;
        for (int token; (token = lex_token()) != TOK_EOF;)
            out += (out.empty() ? "" : " ") + describe(token);
        return out;
    }

    // Each text, scanned in its context, gives the expected tokens.
    void expect_tokens(const std::vector<token_case> &cases) {
        for (const token_case &c : cases)
            EXPECT_EQ(tokens(c.text, c.context), c.expected) << "text: " << c.text;
    }
};

// Hex needs a lowercase 0x: "0X10" is 0 followed by the name X10. h/H marks hex and q/Q octal. A
// leading 0 without a suffix reads as octal, so 0777 is 511. A number must start with a digit, so
// "FFh" is a name while "0FFh" is 255. A suffix digit outside its base ends the number, as in
// "18q" and "1a2". Values keep only their low 32 bits: 0x123456789 gives 0x23456789 = 591751049,
// and 2^32 gives 0. There are no negative literals: "-5" is '-' then 5.
TEST_F(lexer_test, numbers_in_every_base_and_suffix) {
    const std::vector<token_case> cases = {
        {"4096", LEX_OUTSIDE, "num:4096"},
        {"0x1000", LEX_OUTSIDE, "num:4096"},
        {"1000h", LEX_OUTSIDE, "num:4096"},
        {"1000H", LEX_OUTSIDE, "num:4096"},
        {"010000", LEX_OUTSIDE, "num:4096"},
        {"10000q", LEX_OUTSIDE, "num:4096"},
        {"10000Q", LEX_OUTSIDE, "num:4096"},
        {"0X10", LEX_OUTSIDE, "num:0 name:X10"},
        {"0x10", LEX_OUTSIDE, "num:16"},
        {"0xaBcD", LEX_OUTSIDE, "num:43981"},
        {"10h", LEX_OUTSIDE, "num:16"},
        {"17q", LEX_OUTSIDE, "num:15"},
        {"18q", LEX_OUTSIDE, "num:18 name:q"},
        {"017q", LEX_OUTSIDE, "num:15"},
        {"0777", LEX_OUTSIDE, "num:511"},
        {"08", LEX_OUTSIDE, "num:8"},
        {"079", LEX_OUTSIDE, "num:7 num:9"},
        {"0FFh", LEX_OUTSIDE, "num:255"},
        {"010h", LEX_OUTSIDE, "num:16"},
        {"FFh", LEX_OUTSIDE, "name:FFh"},
        {"0x1000h", LEX_OUTSIDE, "num:4096 name:h"},
        {"0x", LEX_OUTSIDE, "num:0 name:x"},
        {"0xg", LEX_OUTSIDE, "num:0 name:xg"},
        {"1a2", LEX_OUTSIDE, "num:1 name:a2"},
        {"12ab", LEX_OUTSIDE, "num:12 name:ab"},
        {"1aq", LEX_OUTSIDE, "num:1 name:aq"},
        {"1file.out", LEX_OUTSIDE, "num:1 name:file.out"},
        {"0xFFFFFFFF", LEX_OUTSIDE, "num:4294967295"},
        {"4294967296", LEX_OUTSIDE, "num:0"},
        {"0x123456789", LEX_OUTSIDE, "num:591751049"},
        {"0", LEX_OUTSIDE, "num:0"},
        {"(0x100)", LEX_DIRECTIVE, "'(' num:256 ')'"},
        {"-5", LEX_OUTSIDE, "'-' num:5"},
    };
    expect_tokens(cases);
}

TEST_F(lexer_test, every_keyword_spelling_in_a_directive) {
    const std::vector<std::pair<const char *, const char *>> spellings = {
        {"ROMS", "ROMS"},
        {"SECTIONS", "SECTIONS"},
        {"PAGE", "PAGE"},
        {"page", "PAGE"},
        {"ORIGIN", "ORIGIN"},
        {"origin", "ORIGIN"},
        {"org", "ORIGIN"},
        {"o", "ORIGIN"},
        {"LENGTH", "LENGTH"},
        {"length", "LENGTH"},
        {"len", "LENGTH"},
        {"l", "LENGTH"},
        {"ROMWIDTH", "ROMWIDTH"},
        {"romwidth", "ROMWIDTH"},
        {"WIDTH", "ROMWIDTH"},
        {"width", "ROMWIDTH"},
        {"w", "ROMWIDTH"},
        {"MEMWIDTH", "MEMWIDTH"},
        {"memwidth", "MEMWIDTH"},
        {"MWIDTH", "MEMWIDTH"},
        {"mwidth", "MEMWIDTH"},
        {"mw", "MEMWIDTH"},
        {"FILL", "FILL"},
        {"fill", "FILL"},
        {"f", "FILL"},
        {"FILES", "FILES"},
        {"files", "FILES"},
        {"BOOT", "BOOT"},
        {"boot", "BOOT"},
        {"PADDR", "PADDR"},
        {"paddr", "PADDR"},
        {"DATAWIDTH", "DATAWIDTH"},
        {"datawidth", "DATAWIDTH"},
        {"DWIDTH", "DATAWIDTH"},
        {"dwidth", "DATAWIDTH"},
        {"dw", "DATAWIDTH"},
    };
    // Fixes the table at 36 spellings, so adding or dropping one must also change this count.
    ASSERT_EQ(spellings.size(), 36u);
    // Each spelling is scanned in both contexts.
    for (const auto &[spelling, token] : spellings) {
        EXPECT_EQ(tokens(spelling, LEX_DIRECTIVE), token) << spelling;
        // Outside a directive only the directive names are keywords.
        std::string outside = tokens(spelling, LEX_OUTSIDE);
        // Only ROMS and SECTIONS stay keywords outside a directive. Every other spelling there is
        // a plain name with its own text.
        if (std::string(token) == "ROMS" || std::string(token) == "SECTIONS")
            EXPECT_EQ(outside, token) << spelling;
        else
            EXPECT_EQ(outside, std::string("name:") + spelling) << spelling;
    }
}

// A keyword must match the whole word and be written in all capitals or all lowercase. "Origin",
// "fil", "origin1" and "lo" are names, and even in a directive the lowercase forms roms and
// sections are names.
TEST_F(lexer_test, keywords_depend_on_context_and_exact_case) {
    const std::vector<token_case> cases = {
        {"origin", LEX_OUTSIDE, "name:origin"},
        {"origin", LEX_DIRECTIVE, "ORIGIN"},
        {"Origin", LEX_OUTSIDE, "name:Origin"},
        {"Origin", LEX_DIRECTIVE, "name:Origin"},
        {"Roms roms sections", LEX_DIRECTIVE, "name:Roms name:roms name:sections"},
        {"fil file files", LEX_DIRECTIVE, "name:fil name:file FILES"},
        {"origin1 o_ lo", LEX_DIRECTIVE, "name:origin1 name:o_ name:lo"},
        {"ROMS SECTIONS", LEX_OUTSIDE, "ROMS SECTIONS"},
    };
    expect_tokens(cases);
}

// In a directive a colon always ends the word, so a drive path splits into three tokens. Outside a
// directive a colon inside a word stays part of the name (c:\rom\a.hex, EPROM1:origin, :a). A
// colon followed by a blank is its own token there. Full stops, slashes and brackets inside a word
// stay in the name, but a comment opener splits the word in two.
TEST_F(lexer_test, colon_slash_and_full_stop_rules) {
    const std::vector<token_case> cases = {
        {"c:\\rom\\a.hex", LEX_OUTSIDE, "name:c:\\rom\\a.hex"},
        {"c:\\rom\\a.hex", LEX_DIRECTIVE, "name:c ':' name:\\rom\\a.hex"},
        {"EPROM1:", LEX_DIRECTIVE, "name:EPROM1 ':'"},
        {"EPROM1:origin", LEX_DIRECTIVE, "name:EPROM1 ':' ORIGIN"},
        {"EPROM1:origin", LEX_OUTSIDE, "name:EPROM1:origin"},
        {"EPROM1: o", LEX_OUTSIDE, "name:EPROM1 ':' name:o"},
        {": a", LEX_OUTSIDE, "':' name:a"},
        {":a", LEX_OUTSIDE, "name::a"},
        {"/usr/lib/x.cmd", LEX_OUTSIDE, "name:/usr/lib/x.cmd"},
        {"./a", LEX_OUTSIDE, "name:./a"},
        {"a. b", LEX_OUTSIDE, "name:a. name:b"},
        {".text:", LEX_DIRECTIVE, "name:.text ':'"},
        {"$fill[1]~", LEX_OUTSIDE, "name:$fill[1]~"},
        {"a//b", LEX_OUTSIDE, "name:a//b"},
        {"x/*c*/y", LEX_OUTSIDE, "name:x name:y"},
        {"{a=b,c}(-)", LEX_DIRECTIVE, "'{' name:a '=' name:b ',' name:c '}' '(' '-' ')'"},
    };
    expect_tokens(cases);
}

// A full stop or slash standing alone is reported as illegal and skipped, and the words on either
// side still come through.
TEST_F(lexer_test, lone_full_stop_or_slash_is_illegal) {
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"a . b", "name:a name:b"},
        {"a/ b", "name:a name:b"},
        {"a / b", "name:a name:b"},
    };
    for (const auto &[text, expected] : cases) {
        testing::internal::CaptureStderr();
        std::string got = tokens(text);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, expected) << text;
        // The expected code is the ASCII value of whichever of the two characters the text holds:
        // 2E for '.', 2F for '/'.
        std::string code = std::string(text).find('.') != std::string::npos ? "2E" : "2F";
        EXPECT_EQ(err, ">>   ERROR: illegal input character: 0x" + code + "\n") << text;
    }
}

// Quotes allow blanks, braces, colons, comment markers and high bytes in a name, and the quotes
// are not part of the text. A quoted keyword spelling is still that keyword in its context. An
// unclosed quote ends at the line end. In the last case the form feed ends the quoted x, y is
// scanned as a plain name, and the closing quote opens an empty name that reaches end of input.
TEST_F(lexer_test, quoted_names) {
    const std::vector<token_case> cases = {
        {"\"a.hex\"", LEX_OUTSIDE, "name:a.hex"},
        {"\"files\"", LEX_DIRECTIVE, "FILES"},
        {"\"files\"", LEX_OUTSIDE, "name:files"},
        {"\"ROMS\"", LEX_OUTSIDE, "ROMS"},
        {"\"a b:{}\"c", LEX_OUTSIDE, "name:a b:{} name:c"},
        {"\"\"", LEX_OUTSIDE, "name:"},
        {"\"ab /* c */\"", LEX_OUTSIDE, "name:ab /* c */"},
        {"\"\xE9t\xE9\"", LEX_OUTSIDE, "name:\xE9t\xE9"},
        {"\"open\nnext", LEX_OUTSIDE, "name:open name:next"},
        {"\"x\fy\"", LEX_OUTSIDE, "name:x name:y name:"},
    };
    expect_tokens(cases);
}

// A carriage return ends the line's text: the rest up to the newline is dropped, so "\r\n" behaves
// like "\n" and "ignored" never appears. Empty input and blank lines give no tokens.
TEST_F(lexer_test, blanks_and_line_ends_separate_tokens) {
    const std::vector<token_case> cases = {
        {"a\tb\fc  d", LEX_OUTSIDE, "name:a name:b name:c name:d"},
        {"a\r\nb\r\n", LEX_OUTSIDE, "name:a name:b"},
        {"a\rignored\nb", LEX_OUTSIDE, "name:a name:b"},
        {"\n\n\n", LEX_OUTSIDE, ""},
        {"", LEX_OUTSIDE, ""},
    };
    expect_tokens(cases);
}

TEST_F(lexer_test, comments_span_lines_and_lines_are_counted) {
    const std::string star = ">>   ERROR: illegal input character: 0x2A\n";
    const std::string slash = ">>   ERROR: illegal input character: 0x2F\n";
    struct {
        const char *text;
        const char *expected;
        int lines;
        std::string err;
    } cases[] = {
        {"a /* start\nmore */ b\n", "name:a name:b", 2, ""},
        {"a /* one\ntwo\nthree */ b", "name:a name:b", 3, ""},
        {"/**/a/* x */b", "name:a name:b", 1, ""},
        {"a /* never closed\nb\n", "name:a", 2, ""},
        // Comments do not nest: the first closer ends the comment.
        {"a /* /* */ b */", "name:a name:b", 1, star + slash},
        {"*/ a", "name:a", 1, star + slash},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        std::string got = tokens(c.text);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, c.expected) << c.text;
        EXPECT_EQ(cmd_line_no, c.lines) << c.text;
        EXPECT_EQ(err, c.err) << c.text;
    }
}

TEST_F(lexer_test, line_number_follows_the_token_read) {
    open_text("a\n\n/* x\n*/ b\nc");
    std::vector<std::pair<std::string, int>> seen;
    for (int token; (token = lex_token()) != TOK_EOF;)
        seen.push_back({describe(token), cmd_line_no});
    const std::vector<std::pair<std::string, int>> expected = {
        {"name:a", 1}, {"name:b", 4}, {"name:c", 5}};
    EXPECT_EQ(seen, expected);
}

// A line is read in pieces of at most 255 characters, and a word crossing the boundary splits into
// two names: 300 = 255 + 45. Each piece counts as a line, so z, on the second line of the text,
// leaves cmd_line_no at 3.
TEST_F(lexer_test, long_lines_arrive_in_pieces_of_255) {
    std::string longname(300, 'n');
    EXPECT_EQ(tokens(longname + "\nz"),
              "name:" + std::string(255, 'n') + " name:" + std::string(45, 'n') + " name:z");
    EXPECT_EQ(cmd_line_no, 3);
}

// Each illegal byte gets its own message, with two hex digits, and is skipped. The words around it
// still come through, even when two bad bytes are adjacent.
TEST_F(lexer_test, illegal_characters_are_reported_and_skipped) {
    struct {
        const char *text;
        const char *expected;
        const char *err;
    } cases[] = {
        {"a \xE9 b", "name:a name:b", ">>   ERROR: illegal input character: 0xE9\n"},
        {"@x", "name:x", ">>   ERROR: illegal input character: 0x40\n"},
        {"a\x01", "name:a", ">>   ERROR: illegal input character: 0x01\n"},
        {"x\xFF\x80y", "name:x name:y",
         ">>   ERROR: illegal input character: 0xFF\n"
         ">>   ERROR: illegal input character: 0x80\n"},
        {"#include", "name:include", ">>   ERROR: illegal input character: 0x23\n"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        std::string got = tokens(c.text);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, c.expected) << c.text;
        EXPECT_EQ(err, c.err) << c.text;
    }
    // Any one of these reports leaves the worst severity at MSG_ERROR.
    EXPECT_EQ(worst_severity, MSG_ERROR);
}

// lex_show_position prints the text of the current line up to the end of the last token read, with
// tabs and form feeds shown as blanks. The caret goes in the column just past that token. For
// example, " ab" is 3 columns, so 3 blanks precede the caret. Only the line of the last token is
// shown.
TEST_F(lexer_test, position_display_puts_the_caret_after_the_last_token) {
    struct {
        const char *text;
        int tokens_read;
        const char *shown;
    } cases[] = {
        {"\tab @ cd\n", 1, " ab\n   ^\n"},
        {"ROMS {\fA: o 0x10 , }\n", 3, "ROMS { A\n        ^\n"},
        {"first\nsecond  third\n", 2, "second\n      ^\n"},
        {"one two\n", 3, "one two\n       ^\n"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        open_text(c.text);
        for (int i = 0; i < c.tokens_read; ++i)
            lex_token();
        // Messages from reading are discarded so only the position display on stdout is compared.
        testing::internal::GetCapturedStderr();
        testing::internal::CaptureStdout();
        lex_show_position();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.shown) << c.text;
    }
}

TEST_F(lexer_test, words_run_to_the_next_blank_without_quotes_or_keywords) {
    open_text("  /* c */ \n\t out.hex \"a\"b ROMS,x:{}\n   ");
    std::vector<std::string> words;
    while (lex_word())
        words.push_back(lex_value.text);
    const std::vector<std::string> expected = {"out.hex", "\"a\"b", "ROMS,x:{}"};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(cmd_line_no, 3);
}

// After five tokens, lex_word resumes exactly where they stopped and returns out.hex whole. The
// next lex_token then continues on the following line. This shared position is what lets an option
// value in a command file be read as a raw word.
TEST_F(lexer_test, tokens_and_words_share_one_position) {
    open_text("-romwidth 16 -o out.hex\nrest");
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i)
        seen.push_back(describe(lex_token()));
    ASSERT_TRUE(lex_word());
    seen.push_back(lex_value.text);
    seen.push_back(describe(lex_token()));
    const std::vector<std::string> expected = {"'-'",    "name:romwidth", "num:16",   "'-'",
                                               "name:o", "out.hex",       "name:rest"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(lex_token(), TOK_EOF);
}

// The first token's text still reads "name0" after 1999 more names have been scanned. So
// lex_value.text stays usable after later tokens, and only the given length is copied into the
// pool ("abc", 2 gives "ab").
TEST_F(lexer_test, texts_stay_valid_for_the_run) {
    const char *first = nullptr;
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "name" + std::to_string(i) + "\n";
    open_text(text);
    ASSERT_EQ(lex_token(), NAME);
    first = lex_value.text;
    int count = 1;
    while (lex_token() == NAME)
        ++count;
    EXPECT_EQ(count, 2000);
    EXPECT_STREQ(first, "name0");
    EXPECT_STREQ(string_pool_add("abc", 2), "ab");
}

// With false, lex_from_string returns one token from the start of the string and ignores what
// follows, using outside-context rules. A blank, tab, comment or empty string at the start is not
// skipped. It is reported as an illegal character, with its code (0x00 for the empty string), and
// gives TOK_EOF.
TEST_F(lexer_test, one_token_from_a_command_line_word) {
    struct {
        const char *text;
        const char *expected; // empty: no token
        const char *err;
    } cases[] = {
        {"0x8000", "num:32768", ""},
        {"0x8000zz", "num:32768", ""},
        {"start", "name:start", ""},
        {"start rest", "name:start", ""},
        {"origin", "name:origin", ""},
        {"ROMS", "ROMS", ""},
        {"c:\\a", "name:c:\\a", ""},
        {"\"two words\"", "name:two words", ""},
        {"=", "'='", ""},
        {"", "", ">>   ERROR: illegal input character: 0x00\n"},
        {" 5", "", ">>   ERROR: illegal input character: 0x20\n"},
        {"\t5", "", ">>   ERROR: illegal input character: 0x09\n"},
        {"/*c*/5", "", ">>   ERROR: illegal input character: 0x2F\n"},
        {"@5", "", ">>   ERROR: illegal input character: 0x40\n"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        int token = lex_from_string(c.text, false);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(token == TOK_EOF ? std::string() : describe(token), c.expected) << c.text;
        EXPECT_EQ(err, c.err) << c.text;
        // Scanning a command-line value leaves the line count and context untouched.
        EXPECT_EQ(cmd_line_no, 0);
        EXPECT_EQ(lex_context, LEX_OUTSIDE);
    }
}

// With true, lex_from_string skips leading blanks and comments and returns nonzero with the first
// word, quotes kept. It returns 0 when nothing but blanks or an unclosed comment remains.
TEST_F(lexer_test, one_word_from_a_command_line_word) {
    struct {
        std::string text;
        bool found;
        std::string word;
    } cases[] = {
        {"out.hex", true, "out.hex"},
        {"  /* c */ lsb more", true, "lsb"},
        {"\"q\"", true, "\"q\""},
        {"", false, ""},
        {"   ", false, ""},
        {"/* open", false, ""},
        // A command-line value is never cut at the line piece size.
        {std::string(300, 'w'), true, std::string(300, 'w')},
    };
    for (const auto &c : cases) {
        int found = lex_from_string(c.text.c_str(), true);
        EXPECT_EQ(found != 0, c.found) << c.text;
        if (found) {
            EXPECT_EQ(lex_value.text, c.word);
        }
    }
}

// An unclosed comment in one command-line value does not carry over, so the next value is read
// from its first character.
TEST_F(lexer_test, a_word_after_an_open_comment_word_is_read_normally) {
    EXPECT_EQ(lex_from_string("/* open", true), 0);
    EXPECT_EQ(lex_from_string("next", true), 1);
    EXPECT_STREQ(lex_value.text, "next");
}

TEST_F(lexer_test, reset_leaves_the_directive_and_any_open_comment) {
    open_text("ROMS { /* open\n");
    lex_enter_directive();
    EXPECT_EQ(lex_token(), ROMS);
    EXPECT_EQ(lex_token(), '{');
    EXPECT_EQ(lex_token(), TOK_EOF);
    EXPECT_EQ(lex_context, LEX_DIRECTIVE);
    EXPECT_EQ(tokens("origin"), "name:origin");
    EXPECT_EQ(cmd_line_no, 1);
}

// With no command file, lex_token reports end of input, lex_word finds no word, and no line is
// counted.
TEST_F(lexer_test, no_command_file_is_end_of_input) {
    close_file();
    lex_reset();
    EXPECT_EQ(lex_token(), TOK_EOF);
    EXPECT_FALSE(lex_word());
    EXPECT_EQ(cmd_line_no, 0);
}

} // namespace
