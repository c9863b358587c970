// Placeholder until the module lands; delete when real sources define these.
#include "image/image.h"
void image_reset() {}
int image_put_data(const unsigned char *, uint32_t, uint32_t, int) { return 1; }
uint32_t image_translate_addr(uint32_t a) { return a; }
void image_boot_section(const unsigned char *, uint32_t, uint32_t, uint32_t) {}
uint32_t image_place_bytes(const unsigned char *, uint32_t len, uint32_t) { return len; }
void store_target_value(uint32_t, unsigned char *, int) {}
void image_fill_to(uint32_t) {}
void image_report_misplaced(uint32_t) {}
void image_next_range() {}
void finish_conversion() {}
