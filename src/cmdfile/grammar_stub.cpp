// Placeholder until the grammar lands; delete when grammar.y's parser defines it.
#include "cmdfile/grammar.h"
int parse_command_file() { return 0; }
