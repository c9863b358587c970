// Placeholder until the module lands; delete when real sources define these.
#include "select/select.h"
int converted_count;
void select_sections() {}
void resolve_sections() {}
uint32_t boot_addr = 0xFFFFFFFFu;
boot_state_t boot_state;
int boot_count;
void select_reset() {}
void boot_prepare() {}
void order_sections() {}
void boot_start_record(uint32_t, uint32_t) {}
void boot_end_table() {}
void boot_write_field(uint32_t, int) {}
