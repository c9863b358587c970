// Generic: an address, a tab and up to olength spaced ROM words per line.
#include "output/record.h"

#include "driver/settings.h"
#include "memcfg/memcfg.h"

namespace {

// Lines are kept below this many characters unless a single ROM word is wider.
constexpr std::size_t GENERIC_LINE = 100;

void end_line(out_ctx &ctx) {
    ctx.line += '\n';
    rec::emit_line(ctx);
    ctx.flag = 0;
}

void begin_line(out_ctx &ctx) {
    if (!ctx.line.empty()) end_line(ctx);
    char addr[16];
    int n = std::snprintf(addr, sizeof addr, "%04x\t", static_cast<unsigned>(cur_range->out_addr));
    out_put(ctx, addr, static_cast<std::size_t>(n));
    ctx.flag = 1;
}

} // namespace

void write_generic(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    switch (kind) {
    case OUT_FILE_BEGIN:
        out_put(ctx, "ADDRESS\tDATA\n-------\t----\n");
        break;
    case OUT_RECORD_BEGIN:
        begin_line(ctx);
        break;
    case OUT_DATA: {
        const std::size_t w = static_cast<std::size_t>(cur_range->romwidth);
        const std::size_t g = 2 * w + 1; // one ROM word and its separator
        const std::size_t n = static_cast<std::size_t>(count);
        const std::size_t room = n < w ? 2 * n + 1 : g;
        const std::size_t limit = room < GENERIC_LINE ? GENERIC_LINE - room : 0;
        const std::size_t olength = static_cast<std::size_t>(conv_settings.olength);
        for (std::size_t i = 0; i < n; ++i) {
            if (i % w == 0) {
                std::size_t c = ctx.line.size();
                if (c / g >= olength || c >= limit || !ctx.flag) begin_line(ctx);
            }
            rec::put_byte(ctx.line, bytes[i]);
            std::size_t c = ctx.line.size();
            if ((c % g) / 2 % w == 0) ctx.line += ' ';
        }
        break;
    }
    case OUT_RECORD_END:
        end_line(ctx);
        break;
    default:
        break;
    }
}
