// DEBUG: a readable dump of the addresses and ROM words each file receives.
#include "output/record.h"

namespace {

// Once ctx.line_len reaches this many characters, the next word starts a new line, so the last
// word on a line may carry it past this length.
constexpr std::size_t DEBUG_LINE_LIMIT = 68;

void end_line(out_ctx &ctx) {
    // Every debug line, including one that is cut off by the limit, is closed by this marker
    // before rec::end_line.
    rec::put_text(ctx, ":END:\n", 6);
    rec::end_line(ctx);
}

void begin_line(out_ctx &ctx, uint32_t addr) {
    if (ctx.in_line()) end_line(ctx);
    rec::put_text(ctx, "ADDR:", 5);
    rec::put_hex_lower(ctx, addr, 8);
    rec::put_text(ctx, ": DATA:", 7);
}

} // namespace

void put_debug(out_ctx &ctx, const out_run &run) {
    // Each byte becomes two hex digits, so a 2-byte ROM word takes 4 characters, plus the space
    // written after it.
    const std::size_t chars = 2 * static_cast<std::size_t>(run.count);
    const unsigned char *word = run.bytes;
    uint32_t addr = run.addr;
    // The word pointer moves by stride and the address by step, so each lane picks its own bytes
    // out of interleaved memory words.
    for (uint32_t i = 0; i < run.nwords; ++i, word += run.stride, addr += run.step) {
        if (ctx.line_len() >= DEBUG_LINE_LIMIT) end_line(ctx);
        // A fresh line is labelled with the address of its first word.
        if (!ctx.in_line()) begin_line(ctx, addr);
        char *out = rec::room(ctx, chars + 1);
        rec::encode(out, word, run.count);
        out[chars] = ' ';
        ctx.used += chars + 1;
    }
}

void write_debug(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    switch (kind) {
    case OUT_FILE_BEGIN:
        rec::put_line(ctx, "*** FILE HEADER ***\n");
        break;
    case OUT_RECORD_BEGIN:
        begin_line(ctx, ctx.job->addr);
        break;
    case OUT_DATA:
        put_debug(ctx, out_one_word(ctx, bytes, count));
        break;
    case OUT_RECORD_END:
        end_line(ctx);
        break;
    case OUT_FILE_END:
        rec::put_line(ctx, "*** FILE FOOTER ***\n");
        break;
    default:
        break;
    }
}
