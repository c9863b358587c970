// Placeholder until the module lands; delete when real sources define these.
#include "driver/driver.h"
#include "driver/settings.h"
#include <cstdlib>
void walk_arguments(int, char **) {}
void parse_option(const char *, bool) {}
void add_out_name(const char *) {}
uint32_t opt_value_number;
const char *opt_value_word;
bool opt_word(bool) { return false; }
int opt_token(bool) { return 0; }
bool opt_number(bool, const char *) { return false; }
