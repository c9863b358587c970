// Extended Tektronix hex: digit-sum checksums and an entry-point termination record.
#include "output/record.h"

#include "coff/coff.h"
#include "memcfg/memcfg.h"

namespace {

constexpr std::size_t TEK_HEADER = 15;
constexpr std::size_t TEK_THRESHOLD = 79;

void end_record(out_ctx &ctx) {
    rec::tek_close(ctx.line);
    rec::emit_line(ctx);
}

// Length and checksum start as "00" placeholders, filled in when the record ends.
void start_line(std::string &line, const char *head, uint32_t addr) {
    line += head;
    rec::put_hex(line, addr, 8);
}

void begin_record(out_ctx &ctx, uint32_t addr) {
    if (!ctx.line.empty()) end_record(ctx);
    start_line(ctx.line, "%006008", addr);
}

// OUT_DATA: one ROM word at addr.
void put_data(out_ctx &ctx, const unsigned char *bytes, int count, uint32_t addr) {
    if (ctx.line.size() >= TEK_THRESHOLD) end_record(ctx);
    if (ctx.line.empty()) begin_record(ctx, addr);
    rec::put_counted(ctx, bytes, count, TEK_HEADER, rec::TEK_MAX_DATA, addr, begin_record);
}

} // namespace

void write_tektronix(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    switch (kind) {
    case OUT_RECORD_BEGIN:
        begin_record(ctx, cur_range->out_addr);
        break;
    case OUT_DATA:
        put_data(ctx, bytes, count, cur_range->out_addr);
        break;
    case OUT_RECORD_END:
        end_record(ctx);
        break;
    case OUT_FILE_END:
        start_line(ctx.line, "%0E8008", coff_entry);
        end_record(ctx);
        break;
    default:
        break;
    }
}

void write_tektronix_run(out_ctx &ctx, const unsigned char *bytes, uint32_t stride, uint32_t nwords,
                         int count, uint32_t addr, uint32_t step) {
    rec::put_run(
        ctx, bytes, stride, nwords, count, addr, step, TEK_THRESHOLD, [](uint32_t) { return true; },
        put_data);
}
