// Section selection, conversion order and the boot table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// --- exclusion list (-exclude) ---
enum exclude_kind { EXCLUDE_EXACT, EXCLUDE_PREFIX, EXCLUDE_SUFFIX };
struct exclude_pattern {
    std::string text;
    exclude_kind kind;
};
extern std::vector<exclude_pattern> exclude_list;
void exclude_add(const char *pattern);
bool exclude_match(const char *name);

// --- selection ---
extern int converted_count;
void select_sections();
void resolve_sections();

// --- conversion order and boot table ---
enum boot_state_t { BOOT_IDLE, BOOT_WRITING, BOOT_OPEN };
extern uint32_t boot_addr;
extern boot_state_t boot_state;
extern int boot_count;

void select_reset(); // exclusion list, counts, boot state (run start)

void boot_prepare();
void order_sections();
void boot_start_record(uint32_t dest, uint32_t nbytes);
void boot_end_table();
void boot_write_field(uint32_t value, int width);
