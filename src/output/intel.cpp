// Intel hex with extended linear address records.
#include "output/record.h"

#include "memcfg/memcfg.h"

namespace {

constexpr std::size_t INTEL_HEADER = 9;
constexpr std::size_t INTEL_THRESHOLD = 73;

inline uint32_t upper(uint32_t addr) {
    return addr >> 16;
}

void end_record(out_ctx &ctx) {
    rec::intel_close(ctx.line);
    rec::emit_line(ctx);
}

// Starts a data record at addr, preceded by an extended linear address record
// when the upper 16 bits differ from those last used in this file.
void begin_record(out_ctx &ctx, uint32_t addr) {
    if (!ctx.line.empty()) end_record(ctx);
    if (upper(addr) != upper(ctx.rec_addr)) {
        ctx.line = ":02000004";
        rec::put_hex(ctx.line, upper(addr), 4);
        end_record(ctx);
    }
    ctx.line += ":00";
    rec::put_hex(ctx.line, addr & 0xFFFF, 4);
    ctx.line += "00";
    ctx.rec_addr = addr;
}

// OUT_DATA: one ROM word at addr.
void put_data(out_ctx &ctx, const unsigned char *bytes, int count, uint32_t addr) {
    if (ctx.line.size() >= INTEL_THRESHOLD) end_record(ctx);
    if (ctx.line.empty() || upper(addr) != upper(ctx.rec_addr)) begin_record(ctx, addr);
    // rec_addr follows the data; after a word split over several records it
    // is the last of them, whose upper bits are the ones in effect.
    ctx.rec_addr =
        rec::put_counted(ctx, bytes, count, INTEL_HEADER, rec::INTEL_MAX_DATA, addr, begin_record);
}

} // namespace

void write_intel(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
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
        out_put(ctx, ":00000001FF\n");
        break;
    default:
        break;
    }
}

void write_intel_run(out_ctx &ctx, const unsigned char *bytes, uint32_t stride, uint32_t nwords,
                     int count, uint32_t addr, uint32_t step) {
    rec::put_run(
        ctx, bytes, stride, nwords, count, addr, step, INTEL_THRESHOLD,
        [&ctx](uint32_t a) { return upper(a) == upper(ctx.rec_addr); }, put_data);
}
