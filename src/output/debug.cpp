// DEBUG: a readable dump of the addresses and ROM words each file receives.
#include "output/record.h"

#include "memcfg/memcfg.h"

namespace {

constexpr std::size_t DEBUG_LINE_LIMIT = 68;

void end_line(out_ctx &ctx) {
    ctx.line += ":END:\n";
    rec::emit_line(ctx);
}

void begin_line(out_ctx &ctx) {
    if (!ctx.line.empty()) end_line(ctx);
    char head[32];
    int len = std::snprintf(head, sizeof head, "ADDR:%08x: DATA:", cur_range->out_addr);
    ctx.line.append(head, static_cast<std::size_t>(len));
}

} // namespace

void write_debug(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    switch (kind) {
    case OUT_FILE_BEGIN:
        out_put(ctx, "*** FILE HEADER ***\n");
        break;
    case OUT_RECORD_BEGIN:
        begin_line(ctx);
        break;
    case OUT_DATA:
        if (ctx.line.size() >= DEBUG_LINE_LIMIT) end_line(ctx);
        if (ctx.line.empty()) begin_line(ctx);
        rec::put_bytes(ctx.line, bytes, count);
        ctx.line += ' ';
        break;
    case OUT_RECORD_END:
        end_line(ctx);
        break;
    case OUT_FILE_END:
        out_put(ctx, "*** FILE FOOTER ***\n");
        break;
    default:
        break;
    }
}
