// Placeholder until the module lands; delete when real sources define these.
#include "driver/driver.h"
#include "driver/settings.h"
#include <cstdlib>
std::FILE *coff_file;
std::string coff_name;
std::FILE *cmd_file;
const char *cmd_name;
std::vector<std::string> input_file_names;
void add_input_file(const char *) {}
int start_conversion() { return 1; }
void check_output_format() {}
void resolve_order() {}
uint32_t bytes_to_units(uint32_t n, int) { return n; }
