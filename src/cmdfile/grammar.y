/* Command-file grammar. The parser is generated with
 *     bison --no-lines -o grammar.tab.cpp grammar.y
 * run in this directory; the result is committed beside this file. */

%{
#include "cmdfile/grammar.h"
#include "cmdfile/lexer.h"
#include "diag/diag.h"
#include "driver/driver.h"
#include "memcfg/memcfg.h"

#include <cstdint>
#include <cstdlib>
#include <string>

/* Running out of memory for the stacks is fatal like any other allocation. */
#define YYMALLOC chk_malloc
#define YYFREE std::free

/* Room for 200 entries at first, doubled when full, never more than 10000. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

%}

%define api.pure full

/* The lexer's header declares the named tokens as plain enumerators; the
 * prefix keeps the parser's own names for them apart. */
%define api.token.prefix {GRAM_}

%union {
    const char *text;
    uint32_t number;
}

%code {
static int yylex(YYSTYPE *value);
static void yyerror(const char *);
static void skip_rest_of_line();
}

%token <text> NAME 258
%token <number> NUMBER 259
%token ROMS 260
%token SECTIONS 261
%token PAGE 262
%token ORIGIN 263
%token LENGTH 264
%token ROMWIDTH 265
%token MEMWIDTH 266
%token FILL 267
%token FILES 268
%token BOOT 269
%token PADDR 270
%token DATAWIDTH 271

%type <number> value

%start command_file

%%

command_file
    : statements
    ;

statements
    : %empty
    | statements statement
    ;

statement
    : option
    | input_file
    | roms_directive
    | sections_directive
    | error
        {
            if (yychar != GRAM_YYEOF) {
                skip_rest_of_line();
                yyclearin;
            }
            yyerrok;
        }
    ;

option
    : '-' NAME
        { parse_option($2, true); }
    | '-' '-' NAME
        { parse_option(("-" + std::string($3)).c_str(), true); }
    ;

input_file
    : NAME
        { add_input_file($1); }
    ;

roms_directive
    : roms_keyword '{' roms_items '}'
        { lex_leave_directive(); }
    ;

roms_keyword
    : ROMS
        { roms_begin(); }
    ;

roms_items
    : roms_item
    | roms_items roms_item
    ;

roms_item
    : range_name opt_colon range_params
        { range_finish(); }
    | PAGE NUMBER ':'
        { cur_page = static_cast<int32_t>($2); }
    | error
    ;

range_name
    : NAME
        { range_new($1); }
    ;

range_params
    : range_param
    | range_params opt_comma range_param
    ;

range_param
    : ORIGIN opt_eq value
        { range_set_origin($3); }
    | LENGTH opt_eq value
        { range_set_length($3); }
    | ROMWIDTH opt_eq value
        { range_set_romwidth(static_cast<int32_t>($3)); }
    | MEMWIDTH opt_eq value
        { range_set_memwidth(static_cast<int32_t>($3)); }
    | FILL opt_eq value
        { range_set_fill($3); }
    | files_keyword opt_eq '{' file_names '}'
        { lex_enter_directive(); }
    ;

files_keyword
    : FILES
        { lex_leave_directive(); }
    ;

file_names
    : NAME
        { range_add_file($1); }
    | file_names opt_comma NAME
        { range_add_file($3); }
    ;

sections_directive
    : sections_keyword '{' section_items '}'
        { lex_leave_directive(); }
    ;

sections_keyword
    : SECTIONS
        { sections_begin(); }
    ;

section_items
    : section_item
    | section_items section_item
    ;

section_item
    : section_head opt_comma
        { sect_finish(); }
    | section_name opt_colon section_params
        { sect_finish(); }
    | error
    ;

section_head
    : section_name boot_mark
        { sect_set_boot(); }
    | section_name opt_colon
    ;

section_name
    : NAME
        { sect_new($1); }
    ;

boot_mark
    : BOOT
    | '=' BOOT
    | ':' BOOT
    | '(' BOOT ')'
    ;

section_params
    : section_param
    | section_params opt_comma section_param
    ;

section_param
    : PADDR opt_eq value
        { sect_set_paddr($3); }
    | PADDR opt_eq BOOT
        { sect_set_boot(); }
    | DATAWIDTH opt_eq value
        { sect_set_datawidth(static_cast<int32_t>($3)); }
    ;

value
    : NUMBER
        { $$ = $1; }
    | '(' value ')'
        { $$ = $2; }
    ;

opt_eq
    : '='
    | %empty
    ;

opt_comma
    : ','
    | %empty
    ;

opt_colon
    : ':'
    | %empty
    ;

%%

static constexpr bool same_code(int grammar, int lexer) { return grammar == lexer; }
static_assert(same_code(GRAM_NAME, NAME) && same_code(GRAM_NUMBER, NUMBER) &&
                  same_code(GRAM_ROMS, ROMS) && same_code(GRAM_SECTIONS, SECTIONS) &&
                  same_code(GRAM_PAGE, PAGE) && same_code(GRAM_ORIGIN, ORIGIN) &&
                  same_code(GRAM_LENGTH, LENGTH) && same_code(GRAM_ROMWIDTH, ROMWIDTH) &&
                  same_code(GRAM_MEMWIDTH, MEMWIDTH) && same_code(GRAM_FILL, FILL) &&
                  same_code(GRAM_FILES, FILES) && same_code(GRAM_BOOT, BOOT) &&
                  same_code(GRAM_PADDR, PADDR) && same_code(GRAM_DATAWIDTH, DATAWIDTH),
              "token numbers of the grammar and the lexer differ");

/* The first token of the line after a statement-level syntax error, held
 * back so that the parse resumes with it instead of losing it. */
static bool held_token;
static int held_code;
static lex_value_t held_value;

static int yylex(YYSTYPE *value) {
    int code;
    if (held_token) {
        held_token = false;
        code = held_code;
        lex_value = held_value;
    } else {
        code = lex_token();
    }
    if (code == NUMBER)
        value->number = lex_value.number;
    else
        value->text = lex_value.text;
    return code;
}

/* Also reached when the stack would grow past YYMAXDEPTH ("memory
 * exhausted"), which is reported like any other syntax error. */
static void yyerror(const char *) {
    lex_show_position();
    diag_message(MSG_ERROR, "syntax error");
}

/* Statement-level recovery: the rest of the faulty line goes, including the
 * token the error was found at (the parser clears it); the first token of a
 * later line is held for the parser's next read. */
static void skip_rest_of_line() {
    const int line = cmd_line_no;
    int code;
    while ((code = lex_token()) != TOK_EOF && cmd_line_no == line) {
    }
    held_token = true;
    held_code = code;
    held_value = lex_value;
}

int parse_command_file() {
    held_token = false;
    return yyparse();
}
