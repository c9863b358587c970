// Placeholder until the module lands; delete when real sources define these.
#include "output/output.h"
// Each of the OUT_MAX_CTX contexts starts default-initialized: an empty buffer, used and line_at
// at 0, no open stream and slot -1.
out_ctx out_ctxs[OUT_MAX_CTX];
// Value-initialized, so every row has null name, ext, writer and put, and min_width 0.
const out_format out_formats[OUT_FORMAT_COUNT] = {};
void output_reset() {}
void out_order_bytes(unsigned char *, uint32_t) {}
void out_write_units(const unsigned char *, uint32_t) {}
void out_open_files() {}
void out_flush_records() {}
void out_close_files() {}
// Writes nothing to dest and reports 0 characters.
int hex_encode(char *, const unsigned char *, int) { return 0; }
// These writers ignore kind, bytes and count, and leave ctx unchanged.
void write_debug(int, out_ctx &, const unsigned char *, int) {}
void write_intel(int, out_ctx &, const unsigned char *, int) {}
void write_motorola(int, out_ctx &, const unsigned char *, int) {}
void write_qv_tagged(int, out_ctx &, const unsigned char *, int) {}
void write_tektronix(int, out_ctx &, const unsigned char *, int) {}
void write_ascii_hex(int, out_ctx &, const unsigned char *, int) {}
void write_generic(int, out_ctx &, const unsigned char *, int) {}
void write_binary(int, out_ctx &, const unsigned char *, int) {}
void write_qv_txt(int, out_ctx &, const unsigned char *, int) {}
