// Extended Tektronix hex: digit-sum checksums and an entry-point termination record.
#include "output/record.h"

namespace {

// "%LLTCC8" then eight address digits: length, type, checksum and the
// address length; the checksum adds up every digit after the "%" but its own.
constexpr std::size_t TEK_HEADER = 15;

void start_typed(out_ctx &ctx, uint32_t addr, char type) {
    const char head[] = {'%', '0', '0', type, '0', '0', '8'};
    rec::put_text(ctx, head, sizeof head);
    ctx.sum = static_cast<unsigned>(type - '0') + 8;
    rec::put_summed_addr(ctx, rec::digit_sum, addr, 8);
}

void start_data(out_ctx &ctx, uint32_t addr) {
    start_typed(ctx, addr, '6');
}

// Length = characters after the "%".
void close(out_ctx &ctx) {
    unsigned length = static_cast<unsigned>(ctx.line_len() - 1);
    rec::set_byte(ctx, 1, length);
    rec::set_byte(ctx, 4, (ctx.sum + rec::digit_sum[length & 0xFF]) & 0xFF);
    rec::put_text(ctx, "\n", 1);
}

// A record ends once its text has reached 79 characters (32 data bytes); the
// length field counts characters, so a record holds at most (255 - 14) / 2
// data bytes.
const rec::counted_format TEK = {TEK_HEADER, 79, (255 - 14) / 2, false, rec::digit_sum,
                                 start_data, close};

} // namespace

void put_tektronix(out_ctx &ctx, const out_run &run) {
    rec::counted_put(ctx, TEK, run, start_data);
}

void write_tektronix(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    switch (kind) {
    case OUT_RECORD_BEGIN:
        rec::counted_begin(ctx, TEK, ctx.job->addr, start_data);
        break;
    case OUT_DATA:
        put_tektronix(ctx, out_one_word(ctx, bytes, count));
        break;
    case OUT_RECORD_END:
        rec::counted_end(ctx, TEK);
        break;
    case OUT_FILE_END:
        // The termination record carries the entry point of the COFF header.
        start_typed(ctx, ctx.job->entry_point, '8');
        rec::counted_end(ctx, TEK);
        break;
    default:
        break;
    }
}
