// Intel hex with extended linear address records.
#include "output/record.h"

namespace {

// ":LLAAAATT": count, low 16 address bits and record type before the data.
constexpr std::size_t INTEL_HEADER = 9;
constexpr unsigned INTEL_DATA = 0x00;
constexpr unsigned INTEL_EXTENDED_LINEAR = 0x04;

void start_typed(out_ctx &ctx, uint32_t addr, unsigned type) {
    rec::put_text(ctx, ":00", 3);
    ctx.sum = type;
    rec::put_summed_addr(ctx, rec::byte_value, addr & 0xFFFF, 4);
    rec::put_byte(ctx, type);
}

void start_data(out_ctx &ctx, uint32_t addr) {
    start_typed(ctx, addr, INTEL_DATA);
}

// Count = data bytes; checksum = two's complement of the sum of the bytes
// from the count through the last data byte.
void close(out_ctx &ctx) {
    unsigned count = static_cast<unsigned>((ctx.line_len() - INTEL_HEADER) / 2);
    rec::set_byte(ctx, 1, count);
    rec::put_byte(ctx, (0x100 - ((ctx.sum + count) & 0xFF)) & 0xFF);
    rec::put_text(ctx, "\n", 1);
}

// A record ends once its text has reached 73 characters: 32 data bytes of
// 1-, 2- or 4-byte ROM words. Its count field holds at most 255 bytes, and no
// record reaches across a 64 KiB boundary, where the extended address changes.
const rec::counted_format INTEL = {INTEL_HEADER, 73, 255, true, rec::byte_value, start_data, close};

inline uint32_t upper(uint32_t addr) {
    return addr >> 16;
}

// Starts a data record at addr, preceded by an extended linear address record
// when the upper 16 bits differ from those last used in this file.
void begin_record(out_ctx &ctx, uint32_t addr) {
    if (upper(addr) != upper(ctx.rec_addr)) {
        start_typed(ctx, 0, INTEL_EXTENDED_LINEAR);
        rec::put_summed_addr(ctx, rec::byte_value, upper(addr), 4);
        rec::counted_end(ctx, INTEL);
    }
    start_data(ctx, addr);
    ctx.rec_addr = addr;
}

} // namespace

void put_intel(out_ctx &ctx, const out_run &run) {
    rec::counted_put(ctx, INTEL, run, begin_record);
}

void write_intel(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    switch (kind) {
    case OUT_RECORD_BEGIN:
        rec::counted_begin(ctx, INTEL, ctx.job->addr, begin_record);
        break;
    case OUT_DATA:
        put_intel(ctx, out_one_word(ctx, bytes, count));
        break;
    case OUT_RECORD_END:
        rec::counted_end(ctx, INTEL);
        break;
    case OUT_FILE_END:
        rec::put_line(ctx, ":00000001FF\n");
        break;
    default:
        break;
    }
}
