// ASCII-Hex and QV-TXT: spaced byte lines under address lines of their own.
#include "output/record.h"

#include <algorithm>
#include <cstdio>

namespace {

struct spaced_format {
    std::size_t line_limit; // a new line starts at this many characters
    const char *addr_line;  // printf format of the address line
};

const spaced_format ASCII_HEX = {72, "$A%04x,\n"};
const spaced_format QV_TXT = {48, "@%04x\n"};

void end_line(out_ctx &ctx) {
    rec::put_text(ctx, "\n", 1);
    rec::end_line(ctx);
}

// The bytes of the run's words in order, a line's worth at a time: a line
// takes bytes until its text reaches the limit.
void put_spaced(const spaced_format &f, out_ctx &ctx, const out_run &run) {
    const unsigned char *word = run.bytes;
    uint32_t words_left = run.nwords;
    int at = 0; // next byte of the current word
    while (words_left > 0) {
        if (ctx.line_len() >= f.line_limit) end_line(ctx);
        const std::size_t fit = (f.line_limit - ctx.line_len() + 2) / 3;
        char *out = rec::room(ctx, 3 * fit);
        std::size_t done = 0;
        while (done < fit && words_left > 0) {
            const int take = static_cast<int>(
                std::min<std::size_t>(static_cast<std::size_t>(run.count - at), fit - done));
            for (int j = 0; j < take; ++j, out += 3) {
                std::memcpy(out, rec::hex_pairs.data() + 2 * word[at + j], 2);
                out[2] = ' ';
            }
            done += static_cast<std::size_t>(take);
            at += take;
            if (at == run.count) {
                at = 0;
                word += run.stride;
                --words_left;
            }
        }
        ctx.used += 3 * done;
    }
}

void write_spaced(const spaced_format &f, int kind, out_ctx &ctx, const unsigned char *bytes,
                  int count) {
    switch (kind) {
    case OUT_RECORD_BEGIN: {
        if (ctx.in_line()) end_line(ctx);
        char text[32];
        std::snprintf(text, sizeof text, f.addr_line, ctx.job->addr);
        rec::put_line(ctx, text);
        break;
    }
    case OUT_DATA:
        put_spaced(f, ctx, {bytes, 0, 1, count, ctx.job->addr, 0});
        break;
    case OUT_RECORD_END:
        end_line(ctx);
        break;
    default:
        break;
    }
}

} // namespace

void put_ascii_hex(out_ctx &ctx, const out_run &run) {
    put_spaced(ASCII_HEX, ctx, run);
}

void put_qv_txt(out_ctx &ctx, const out_run &run) {
    put_spaced(QV_TXT, ctx, run);
}

void write_ascii_hex(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    if (kind == OUT_FILE_BEGIN)
        rec::put_line(ctx, "\x02\n");
    else if (kind == OUT_FILE_END)
        rec::put_line(ctx, "\x03");
    else
        write_spaced(ASCII_HEX, kind, ctx, bytes, count);
}

void write_qv_txt(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    if (kind == OUT_FILE_END)
        rec::put_line(ctx, "q\n");
    else
        write_spaced(QV_TXT, kind, ctx, bytes, count);
}
