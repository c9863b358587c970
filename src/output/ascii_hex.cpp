// ASCII-Hex and QV-TXT: spaced byte lines under address lines of their own.
#include "output/record.h"

#include "memcfg/memcfg.h"

namespace {

struct spaced_format {
    std::size_t line_limit; // a new line starts at this many characters
    const char *addr_line;  // printf format of the address line
};

const spaced_format ASCII_HEX = {72, "$A%04x,\n"};
const spaced_format QV_TXT = {48, "@%04x\n"};

void end_line(out_ctx &ctx) {
    ctx.line += '\n';
    rec::emit_line(ctx);
}

void write_spaced(const spaced_format &f, int kind, out_ctx &ctx, const unsigned char *bytes,
                  int count) {
    switch (kind) {
    case OUT_RECORD_BEGIN: {
        if (!ctx.line.empty()) end_line(ctx);
        char addr[32];
        int n = std::snprintf(addr, sizeof addr, f.addr_line, cur_range->out_addr);
        out_put(ctx, addr, static_cast<std::size_t>(n));
        break;
    }
    case OUT_DATA:
        for (int i = 0; i < count; ++i) {
            if (ctx.line.size() >= f.line_limit) end_line(ctx);
            rec::put_byte(ctx.line, bytes[i]);
            ctx.line += ' ';
        }
        break;
    case OUT_RECORD_END:
        end_line(ctx);
        break;
    default:
        break;
    }
}

} // namespace

void write_ascii_hex(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    if (kind == OUT_FILE_BEGIN)
        out_put(ctx, "\x02\n");
    else if (kind == OUT_FILE_END)
        out_put(ctx, "\x03", 1);
    else
        write_spaced(ASCII_HEX, kind, ctx, bytes, count);
}

void write_qv_txt(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    if (kind == OUT_FILE_END)
        out_put(ctx, "q\n");
    else
        write_spaced(QV_TXT, kind, ctx, bytes, count);
}
