// QV-Tagged: tagged fields on 80-character lines with a 16-bit checksum.
#include "output/record.h"

#include "memcfg/memcfg.h"

namespace {

// A field is five characters at most, so ending a line at 62 leaves room for
// one more field and the checksum field within the 72 columns before the tag.
constexpr std::size_t QVT_LINE_LIMIT = 62;

void end_line(out_ctx &ctx) {
    rec::qv_tagged_close(ctx.line);
    rec::emit_line(ctx);
}

void end_full_line(out_ctx &ctx) {
    if (ctx.line.size() >= QVT_LINE_LIMIT) end_line(ctx);
}

// Load-address tag: addresses are cut to 16 bits, as the format holds no more.
void put_address(out_ctx &ctx) {
    ctx.line += '9';
    rec::put_hex(ctx.line, cur_range->out_addr & 0xFFFF, 4);
    ctx.flag = 1;
}

} // namespace

void write_qv_tagged(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    if (kind != OUT_RECORD_END) end_full_line(ctx);
    switch (kind) {
    case OUT_FILE_BEGIN:
        ctx.line = "K0000ZAZOZIDI";
        ctx.flag = 0;
        break;
    case OUT_RECORD_BEGIN:
        put_address(ctx);
        break;
    case OUT_DATA:
        if (!ctx.flag) put_address(ctx);
        for (int i = 0; i < count; ++i) {
            if (i % 2 == 0) {
                end_full_line(ctx);
                ctx.line += i == count - 1 ? '*' : 'B';
            }
            rec::put_byte(ctx.line, bytes[i]);
        }
        break;
    case OUT_RECORD_END:
        end_line(ctx);
        break;
    case OUT_FILE_END:
        out_put(ctx, ":\n");
        break;
    default:
        break;
    }
}
