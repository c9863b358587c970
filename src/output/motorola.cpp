// Motorola S-records in the three address sizes; each variant is a table row.
#include "output/record.h"

#include "diag/diag.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"

namespace {

struct srec_variant {
    const char *start; // record type and count placeholder
    int addr_digits;
    uint32_t addr_max; // highest address the field holds
    const char *terminator;
    const char *warning; // for an address above addr_max
};

const srec_variant S1 = {"S100", 4, 0xFFFF, "S9030000FC\n",
                         "address 0x%08x exceeds 4 digits - truncated (use -m or -m2)"};
// An address above 24 bits would need more digits than an S2 record has, and a
// longer field would be misread as data; it is cut like S1's, with its warning.
const srec_variant S2 = {"S200", 6, 0xFFFFFF, "S804000000FB\n",
                         "address 0x%08x exceeds 6 digits - truncated (use -m or -m3)"};
const srec_variant S3 = {"S300", 8, 0xFFFFFFFF, "S70500000000FA\n", nullptr};

constexpr std::size_t SREC_THRESHOLD = 69;

// Fixed at the first call of the run; reset by output_reset.
const srec_variant *variant = nullptr;
// The section entry for which the truncation warning was last given.
const sect_spec *warned_sect = nullptr;

const srec_variant &pick_variant() {
    if (!variant) {
        switch (conv_settings.format) {
        case FMT_MOTOROLA_S1:
            variant = &S1;
            break;
        case FMT_MOTOROLA_S2:
            variant = &S2;
            break;
        default:
            variant = &S3;
            break;
        }
    }
    return *variant;
}

inline std::size_t header_len(const srec_variant &v) {
    return 4 + static_cast<std::size_t>(v.addr_digits);
}

void end_record(out_ctx &ctx) {
    rec::srec_close(ctx.line);
    rec::emit_line(ctx);
}

void begin_record(out_ctx &ctx, uint32_t addr) {
    const srec_variant &v = pick_variant();
    if (!ctx.line.empty()) end_record(ctx);
    if (addr > v.addr_max) {
        if (cur_sect && cur_sect != warned_sect) {
            diag_message(MSG_WARNING, v.warning, addr);
            warned_sect = cur_sect;
        }
        addr &= v.addr_max;
    }
    ctx.line += v.start;
    rec::put_hex(ctx.line, addr, v.addr_digits);
}

// OUT_DATA: one ROM word at addr.
void put_data(out_ctx &ctx, const unsigned char *bytes, int count, uint32_t addr) {
    const srec_variant &v = pick_variant();
    if (ctx.line.size() >= SREC_THRESHOLD) end_record(ctx);
    if (ctx.line.empty()) begin_record(ctx, addr);
    rec::put_counted(ctx, bytes, count, header_len(v), rec::srec_max_data(v.addr_digits / 2), addr,
                     begin_record);
}

} // namespace

void motorola_reset() {
    variant = nullptr;
    warned_sect = nullptr;
}

void write_motorola(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    const srec_variant &v = pick_variant();
    switch (kind) {
    case OUT_FILE_BEGIN:
        out_put(ctx, "S00600004844521B\n");
        break;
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
        out_put(ctx, v.terminator);
        break;
    default:
        break;
    }
}

void write_motorola_run(out_ctx &ctx, const unsigned char *bytes, uint32_t stride, uint32_t nwords,
                        int count, uint32_t addr, uint32_t step) {
    rec::put_run(
        ctx, bytes, stride, nwords, count, addr, step, SREC_THRESHOLD,
        [](uint32_t) { return true; }, put_data);
}
