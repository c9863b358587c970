// Command-file lexer: tokens for the grammar, words and tokens for option
// values from a command file or from a command-line word.
#pragma once

#include <cstddef>
#include <cstdint>

// Token codes. One-character tokens are their character code; the grammar
// declares the named tokens with these same numbers.
enum lex_token_code {
    TOK_EOF = 0,
    NAME = 258,
    NUMBER,
    ROMS,
    SECTIONS,
    PAGE,
    ORIGIN,
    LENGTH,
    ROMWIDTH,
    MEMWIDTH,
    FILL,
    FILES,
    BOOT,
    PADDR,
    DATAWIDTH,
};

constexpr int LEX_LINE_MAX = 255; // characters of one line piece

enum lex_context_t { LEX_OUTSIDE, LEX_DIRECTIVE };

struct lex_value_t {
    const char *text; // NAME or word: string pool text
    uint32_t number;  // NUMBER
};

extern lex_value_t lex_value;
extern int cmd_line_no;
extern lex_context_t lex_context;

void lex_init_classes();
void lex_reset();
void lex_enter_directive();
void lex_leave_directive();
int lex_token();
bool lex_word();
// want_word: read a word (returns 1 found / 0 none); else one token (returns
// the token code, TOK_EOF when there is none).
int lex_from_string(const char *text, bool want_word);
void lex_show_position();
// Copies text into the string pool; the copy lives for the whole run.
const char *string_pool_add(const char *text, std::size_t len);
// Frees every pooled copy; for hosts that run the converter more than once in
// one process (the fuzz targets), after the run's state is reset.
void string_pool_clear();
