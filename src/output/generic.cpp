// Generic: an address, a tab and up to olength spaced ROM words per line.
#include "output/record.h"

#include <algorithm>

namespace {

// Lines are kept below this many characters unless a single ROM word is wider.
constexpr std::size_t GENERIC_LINE = 100;

void end_line(out_ctx &ctx) {
    rec::put_text(ctx, "\n", 1);
    rec::end_line(ctx);
    ctx.flag = 0;
}

// The address goes before the line, not into it: the line limits count the
// ROM words' characters only.
void begin_line(out_ctx &ctx, uint32_t addr) {
    if (ctx.in_line()) end_line(ctx);
    rec::put_hex_lower(ctx, addr, 4);
    rec::put_line(ctx, "\t");
    ctx.flag = 1;
}

// The line's layout for words of `count` bytes in a ROM `width` bytes wide.
struct generic_layout {
    std::size_t width;          // bytes of a full ROM word
    std::size_t word_chars;     // characters a full ROM word and its space take
    std::size_t max_words;      // olength: most ROM words on a line
    std::size_t start_below;    // a word starts a new line unless the line is shorter
    // For full words, both limits at once: max_words full words take
    // max_words * word_chars characters.
    std::size_t full_below;
};

generic_layout layout_for(const out_job &job, int count) {
    generic_layout l;
    l.width = static_cast<std::size_t>(job.romwidth);
    l.word_chars = 2 * l.width + 1;
    l.max_words = static_cast<std::size_t>(job.olength);
    // The word must fit below the 100 characters: a short final word
    // needs only its own digits and a space.
    const std::size_t n = static_cast<std::size_t>(count);
    const std::size_t needs = n < l.width ? 2 * n + 1 : l.word_chars;
    l.start_below = needs < GENERIC_LINE ? GENERIC_LINE - needs : 0;
    const uint64_t words_chars = uint64_t(l.max_words) * l.word_chars;
    l.full_below = static_cast<std::size_t>(std::min<uint64_t>(words_chars, l.start_below));
    return l;
}

// After a byte: the line's text ends on a whole ROM word when the bytes since
// the last full word's space are a multiple of the width.
inline bool ends_word(const generic_layout &l, std::size_t chars) {
    return (chars % l.word_chars) / 2 % l.width == 0;
}

void put_word(out_ctx &ctx, const generic_layout &l, const unsigned char *word, int count,
              uint32_t addr) {
    for (int i = 0; i < count; ++i) {
        if (static_cast<std::size_t>(i) % l.width == 0) {
            std::size_t chars = ctx.line_len();
            if (chars / l.word_chars >= l.max_words || chars >= l.start_below || !ctx.flag)
                begin_line(ctx, addr);
        }
        rec::put_byte(ctx, word[i]);
        if (ends_word(l, ctx.line_len())) rec::put_text(ctx, " ", 1);
    }
}

} // namespace

void put_generic(out_ctx &ctx, const out_run &run) {
    const generic_layout l = layout_for(*ctx.job, run.count);
    const bool full = static_cast<std::size_t>(run.count) == l.width;
    const unsigned char *word = run.bytes;
    uint32_t addr = run.addr;
    for (uint32_t left = run.nwords; left > 0;) {
        // Full words on a line of full words: each is its digits and a space,
        // so the words that join the line are counted once per line.
        std::size_t chars = ctx.line_len();
        if (full && chars % l.word_chars == 0) {
            std::size_t joining;
            if (chars >= l.full_below || !ctx.flag) {
                begin_line(ctx, addr);
                joining = std::max<std::size_t>(1, (l.full_below + l.word_chars - 1) / l.word_chars);
            } else {
                joining = (l.full_below - chars + l.word_chars - 1) / l.word_chars;
            }
            const uint32_t m = static_cast<uint32_t>(std::min<std::size_t>(joining, left));
            char *out = rec::room(ctx, m * l.word_chars + 1);
            if (run.count == 1) { // byte-wide ROMs, the common case: a word is "DD "
                for (uint32_t i = 0; i < m; ++i, word += run.stride, out += 3)
                    std::memcpy(out, &rec::spaced_pairs[word[0]], 4);
            } else {
                for (uint32_t i = 0; i < m; ++i, word += run.stride, out += l.word_chars) {
                    rec::encode(out, word, run.count);
                    out[l.word_chars - 1] = ' ';
                }
            }
            ctx.used += m * l.word_chars;
            addr += m * run.step;
            left -= m;
            continue;
        }
        put_word(ctx, l, word, run.count, addr);
        word += run.stride;
        addr += run.step;
        --left;
    }
}

void write_generic(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    switch (kind) {
    case OUT_FILE_BEGIN:
        rec::put_line(ctx, "ADDRESS\tDATA\n-------\t----\n");
        break;
    case OUT_RECORD_BEGIN:
        begin_line(ctx, ctx.job->addr);
        break;
    case OUT_DATA:
        put_generic(ctx, out_one_word(ctx, bytes, count));
        break;
    case OUT_RECORD_END:
        end_line(ctx);
        break;
    default:
        break;
    }
}
