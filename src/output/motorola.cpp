// Motorola S-records in the three address sizes; each variant is a table row.
#include "output/record.h"

#include "diag/diag.h"

namespace {

// "STLL" then the address: the count counts the bytes after it (address,
// data and checksum); the checksum is the one's complement of the sum of the
// count, address and data bytes.
void close(out_ctx &ctx) {
    unsigned count = static_cast<unsigned>((ctx.line_len() - 2) / 2);
    rec::set_byte(ctx, 2, count);
    rec::put_byte(ctx, ~(ctx.sum + count) & 0xFF);
    rec::put_text(ctx, "\n", 1);
}

template <int Type, int Digits> void start(out_ctx &ctx, uint32_t addr) {
    const char head[] = {'S', static_cast<char>('0' + Type), '0', '0'};
    rec::put_text(ctx, head, 4);
    ctx.sum = 0;
    rec::put_summed_addr(ctx, rec::byte_value, addr, Digits);
}

// A record ends once its text has reached 69 characters. The count field
// holds 255 bytes: the address bytes and the checksum byte leave the rest
// for data.
constexpr std::size_t SREC_THRESHOLD = 69;
constexpr int srec_max_data(int addr_digits) {
    return 255 - addr_digits / 2 - 1;
}

struct srec_variant {
    rec::counted_format record;
    int addr_digits;
    uint32_t addr_max; // highest address the field holds
    const char *terminator;
    const char *warning; // for an address above addr_max
};

const srec_variant S1 = {
    {4 + 4, SREC_THRESHOLD, srec_max_data(4), false, rec::byte_value, start<1, 4>, close},
    4,
    0xFFFF,
    "S9030000FC\n",
    "address 0x%08x exceeds 4 digits - truncated (use -m or -m2)"};
// An address above 24 bits would need more digits than an S2 record has, and a
// longer field would be misread as data; it is cut like S1's, with its warning.
const srec_variant S2 = {
    {4 + 6, SREC_THRESHOLD, srec_max_data(6), false, rec::byte_value, start<2, 6>, close},
    6,
    0xFFFFFF,
    "S804000000FB\n",
    "address 0x%08x exceeds 6 digits - truncated (use -m or -m3)"};
const srec_variant S3 = {
    {4 + 8, SREC_THRESHOLD, srec_max_data(8), false, rec::byte_value, start<3, 8>, close},
    8,
    0xFFFFFFFF,
    "S70500000000FA\n",
    nullptr};

// The variant follows from the format row: plain Motorola-S writes S3.
const srec_variant &variant_of(const out_ctx &ctx) {
    switch (ctx.job->format) {
    case FMT_MOTOROLA_S1:
        return S1;
    case FMT_MOTOROLA_S2:
        return S2;
    default:
        return S3;
    }
}

// The start of a record; an address the variant cannot hold is cut, with a
// warning once per section entry (fill after a section counts as that section).
void begin_record(out_ctx &ctx, uint32_t addr) {
    const srec_variant &v = variant_of(ctx);
    if (addr > v.addr_max) {
        out_job &job = *ctx.job;
        if (job.entry && job.entry != job.warned) {
            diag_message(MSG_WARNING, v.warning, addr);
            job.warned = job.entry;
        }
        addr &= v.addr_max;
    }
    v.record.start(ctx, addr);
}

} // namespace

void put_motorola(out_ctx &ctx, const out_run &run) {
    rec::counted_put(ctx, variant_of(ctx).record, run, begin_record);
}

void write_motorola(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    const srec_variant &v = variant_of(ctx);
    switch (kind) {
    case OUT_FILE_BEGIN:
        rec::put_line(ctx, "S00600004844521B\n");
        break;
    case OUT_RECORD_BEGIN:
        rec::counted_begin(ctx, v.record, ctx.job->addr, begin_record);
        break;
    case OUT_DATA:
        put_motorola(ctx, out_one_word(ctx, bytes, count));
        break;
    case OUT_RECORD_END:
        rec::counted_end(ctx, v.record);
        break;
    case OUT_FILE_END:
        rec::put_line(ctx, v.terminator);
        break;
    default:
        break;
    }
}
