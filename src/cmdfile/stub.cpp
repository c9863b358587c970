// Placeholder until the module lands; delete when real sources define these.
#include "cmdfile/grammar.h"
#include "cmdfile/lexer.h"
lex_value_t lex_value;
int cmd_line_no;
lex_context_t lex_context;
void lex_init_classes() {}
void lex_reset() {}
void lex_enter_directive() {}
void lex_leave_directive() {}
int lex_token() { return TOK_EOF; }
bool lex_word() { return false; }
int lex_from_string(const char *, bool) { return 0; }
void lex_show_position() {}
const char *string_pool_add(const char *, std::size_t) { return ""; }
