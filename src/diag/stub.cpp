// Placeholder until the module lands; delete when real sources define these.
#include "diag/diag.h"
#include <cstdlib>
int worst_severity = 0;
void diag_message(int, const char *, ...) {}
void diag_layout(std::FILE *, const char *, const char *) {}
void report_load_error() {}
void trace_printf(const char *, ...) {}
void *chk_malloc(std::size_t size) { return std::malloc(size); }
