// Command-file grammar (generated LALR(1) parser from grammar.y).
#pragma once

// Reads cmd_file to its end: 0 read to the end, 1 stopped in error recovery
// at end of input, 2 stack overflow.
int parse_command_file();
