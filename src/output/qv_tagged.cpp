// QV-Tagged: tagged fields on 80-character lines with a 16-bit checksum.
#include "output/record.h"

#include <algorithm>
#include <array>

namespace {

// A field is five characters at most, so ending a line at 62 leaves room for
// one more field and the checksum field within the 72 columns before the tag.
constexpr std::size_t QVT_LINE_LIMIT = 62;
constexpr std::size_t QVT_PADDED = 72;

// The checksum adds up the character codes of the line, summed in ctx.sum as
// the line is built.
void put_field(out_ctx &ctx, const char *text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        ctx.sum += static_cast<unsigned char>(text[i]);
    rec::put_text(ctx, text, n);
}

void put_digits(out_ctx &ctx, unsigned byte) {
    put_field(ctx, rec::hex_pairs.data() + 2 * (byte & 0xFF), 2);
}

// "7", the two's complement of the character sum through it, "F", spaces to
// 72 columns and the program identifier.
void end_line(out_ctx &ctx) {
    put_field(ctx, "7", 1);
    const unsigned check = (0x10000 - (ctx.sum & 0xFFFF)) & 0xFFFF;
    // The rest of the line in one piece: the checksum digits and "F" take five
    // characters, the identifier and the line end nine.
    const std::size_t len = ctx.line_len() + 5;
    const std::size_t pad = len < QVT_PADDED ? QVT_PADDED - len : 0;
    char *out = rec::room(ctx, 5 + pad + 9);
    std::memcpy(out, rec::hex_pairs.data() + 2 * (check >> 8), 2);
    std::memcpy(out + 2, rec::hex_pairs.data() + 2 * (check & 0xFF), 2);
    out[4] = 'F';
    std::memset(out + 5, ' ', pad);
    std::memcpy(out + 5 + pad, "ZAZOZIDI\n", 9);
    ctx.used += 5 + pad + 9;
    rec::end_line(ctx);
    ctx.sum = 0;
}

void end_full_line(out_ctx &ctx) {
    if (ctx.line_len() >= QVT_LINE_LIMIT) end_line(ctx);
}

// Load-address tag: addresses are cut to 16 bits, as the format holds no more.
void put_address(out_ctx &ctx, uint32_t addr) {
    put_field(ctx, "9", 1);
    put_digits(ctx, (addr >> 8) & 0xFF);
    put_digits(ctx, addr & 0xFF);
    ctx.flag = 1;
}

constexpr std::array<unsigned short, 256> make_code_sums() {
    std::array<unsigned short, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[static_cast<std::size_t>(v)] = static_cast<unsigned short>(
            static_cast<unsigned char>(rec::hex_pairs[static_cast<std::size_t>(2 * v)]) +
            static_cast<unsigned char>(rec::hex_pairs[static_cast<std::size_t>(2 * v + 1)]));
    return t;
}
// What the two digits of each byte value add to the character sum.
constexpr std::array<unsigned short, 256> code_sums = make_code_sums();

// One ROM word: two bytes to a "B" field, a last odd byte in a "*" field.
void put_word(out_ctx &ctx, const unsigned char *word, int count) {
    for (int i = 0; i < count; i += 2) {
        end_full_line(ctx);
        const bool pair = i + 1 < count;
        char *out = rec::room(ctx, 5);
        out[0] = pair ? 'B' : '*';
        std::memcpy(out + 1, rec::hex_pairs.data() + 2 * word[i], 2);
        ctx.sum += static_cast<unsigned char>(out[0]) + code_sums[word[i]];
        if (pair) {
            std::memcpy(out + 3, rec::hex_pairs.data() + 2 * word[i + 1], 2);
            ctx.sum += code_sums[word[i + 1]];
        }
        ctx.used += pair ? 5 : 3;
    }
}

} // namespace

// Two-byte words, the format's own width, a line's worth at a time: each is
// one "B" field of five characters.
constexpr std::size_t QVT_WORD_FIELD = 5;

void put_qv_tagged(out_ctx &ctx, const out_run &run) {
    const unsigned char *word = run.bytes;
    uint32_t addr = run.addr;
    for (uint32_t left = run.nwords; left > 0;) {
        end_full_line(ctx);
        if (!ctx.flag) put_address(ctx, addr);
        if (run.count != 2) {
            put_word(ctx, word, run.count);
            word += run.stride;
            addr += run.step;
            --left;
            continue;
        }
        end_full_line(ctx);
        const std::size_t fit =
            (QVT_LINE_LIMIT - ctx.line_len() + QVT_WORD_FIELD - 1) / QVT_WORD_FIELD;
        const uint32_t m = static_cast<uint32_t>(std::min<std::size_t>(fit, left));
        char *out = rec::room(ctx, m * QVT_WORD_FIELD);
        unsigned sum = ctx.sum;
        for (uint32_t i = 0; i < m; ++i, word += run.stride, out += QVT_WORD_FIELD) {
            out[0] = 'B';
            std::memcpy(out + 1, rec::hex_pairs.data() + 2 * word[0], 2);
            std::memcpy(out + 3, rec::hex_pairs.data() + 2 * word[1], 2);
            sum += 'B' + code_sums[word[0]] + code_sums[word[1]];
        }
        ctx.sum = sum;
        ctx.used += m * QVT_WORD_FIELD;
        addr += m * run.step;
        left -= m;
    }
}

void write_qv_tagged(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    switch (kind) {
    case OUT_FILE_BEGIN:
        end_full_line(ctx);
        ctx.sum = 0;
        put_field(ctx, "K0000ZAZOZIDI", 13);
        ctx.flag = 0;
        break;
    case OUT_RECORD_BEGIN:
        end_full_line(ctx);
        put_address(ctx, ctx.job->addr);
        break;
    case OUT_DATA:
        put_qv_tagged(ctx, out_one_word(ctx, bytes, count));
        break;
    case OUT_RECORD_END:
        end_line(ctx);
        break;
    case OUT_FILE_END:
        end_full_line(ctx);
        rec::put_line(ctx, ":\n");
        break;
    default:
        break;
    }
}
