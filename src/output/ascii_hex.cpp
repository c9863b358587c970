// ASCII-Hex and QV-TXT: spaced byte lines under address lines of their own.
#include "output/record.h"

#include <algorithm>
#include <array>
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

// Appends up to `limit` bytes of the run to the line, from word `word`, byte
// `at` of it; moves both on. Returns the bytes appended.
std::size_t put_bytes(char *out, const out_run &run, const unsigned char *&word, int &at,
                      uint32_t &words_left, std::size_t limit) {
    if (run.stride == static_cast<uint32_t>(run.count)) {
        // Words back to back: one stretch of bytes.
        const std::size_t in_run =
            std::size_t(words_left) * std::size_t(run.count) - static_cast<std::size_t>(at);
        const std::size_t n = std::min(limit, in_run);
        const unsigned char *p = word + at;
        for (std::size_t j = 0; j < n; ++j, out += 3)
            std::memcpy(out, &rec::spaced_pairs[p[j]], 4);
        const std::size_t to = static_cast<std::size_t>(at) + n;
        word += to / std::size_t(run.count) * run.stride;
        words_left -= static_cast<uint32_t>(to / std::size_t(run.count));
        at = static_cast<int>(to % std::size_t(run.count));
        return n;
    }
    std::size_t done = 0;
    while (done < limit && words_left > 0) {
        const int take = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(run.count - at), limit - done));
        for (int j = 0; j < take; ++j, out += 3)
            std::memcpy(out, &rec::spaced_pairs[word[at + j]], 4);
        done += static_cast<std::size_t>(take);
        at += take;
        if (at == run.count) {
            at = 0;
            word += run.stride;
            --words_left;
        }
    }
    return done;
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
        char *out = rec::room(ctx, 3 * fit + 1);
        ctx.used += 3 * put_bytes(out, run, word, at, words_left, fit);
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
        put_spaced(f, ctx, out_one_word(ctx, bytes, count));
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
