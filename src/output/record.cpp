// Shared record core: the context buffer, hex digits with running checksums
// and the counted-record writer.
#include "output/record.h"

#include <algorithm>
#include <bit>

namespace rec {

namespace {

constexpr weights make_weights(bool digits) {
    weights t{};
    for (int v = 0; v < 256; ++v)
        t[static_cast<std::size_t>(v)] = static_cast<unsigned char>(digits ? (v >> 4) + (v & 15) : v);
    return t;
}

// Bytes the buffer holds before it goes to the file: large blocks keep the
// number of system writes low.
constexpr std::size_t BLOCK = 256 * 1024;

} // namespace

const weights byte_value = make_weights(false);
const weights digit_sum = make_weights(true);

char *make_room(out_ctx &ctx, std::size_t n) {
    if (ctx.line_at > 0) {
        out_emit(ctx, ctx.buf.data(), ctx.line_at);
        std::memmove(ctx.buf.data(), ctx.buf.data() + ctx.line_at, ctx.used - ctx.line_at);
        ctx.used -= ctx.line_at;
        ctx.line_at = 0;
    }
    // The first use sizes the buffer; a record longer than a block (a very
    // wide ROM word) grows it.
    if (ctx.used + n > ctx.buf.size()) ctx.buf.resize(std::max(BLOCK, ctx.used + n));
    return ctx.buf.data() + ctx.used;
}

void put_hex(out_ctx &ctx, uint32_t value, int digits) {
    static const char digit[] = "0123456789ABCDEF";
    char *out = room(ctx, static_cast<std::size_t>(digits));
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = digit[value & 15];
        value >>= 4;
    }
    ctx.used += static_cast<std::size_t>(digits);
}

void put_hex_lower(out_ctx &ctx, uint32_t value, int min_digits) {
    // Two digits a step: Generic writes an address on every line.
    static constexpr std::array<char, 512> pairs = [] {
        std::array<char, 512> t{};
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = hex_pairs[i] >= 'A' ? char(hex_pairs[i] - 'A' + 'a') : hex_pairs[i];
        return t;
    }();
    const int significant = (std::bit_width(value) + 3) / 4;
    const int digits = std::max({significant, min_digits, 1});
    char *out = room(ctx, static_cast<std::size_t>(digits));
    int i = digits;
    for (; i >= 2; i -= 2, value >>= 8)
        std::memcpy(out + i - 2, pairs.data() + 2 * (value & 0xFF), 2);
    if (i == 1) out[0] = pairs[2 * (value & 15) + 1];
    ctx.used += static_cast<std::size_t>(digits);
}

void put_summed_addr(out_ctx &ctx, const weights &weight, uint32_t value, int digits) {
    unsigned char bytes[4];
    int n = digits / 2;
    for (int i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * (n - 1 - i)));
    put_summed(ctx, weight, bytes, n);
}

void counted_end(out_ctx &ctx, const counted_format &f) {
    f.close(ctx);
    end_line(ctx);
}

void counted_begin(out_ctx &ctx, const counted_format &f, uint32_t addr,
                   void (*begin)(out_ctx &, uint32_t)) {
    if (ctx.in_line()) counted_end(ctx, f);
    begin(ctx, addr);
}

namespace {

inline uint32_t upper(uint32_t addr) {
    return addr >> 16;
}

// Words of the run from `addr` on that keep the upper 16 address bits.
uint32_t words_below_64k(uint32_t addr, uint32_t step) {
    if (step == 0) return UINT32_MAX;
    return static_cast<uint32_t>((0x10000u - (addr & 0xFFFF) + step - 1) / step);
}

// A word wider than a whole record: full records of it, then the rest.
// Returns the address of the last record begun.
uint32_t put_long_word(out_ctx &ctx, const counted_format &f, const unsigned char *bytes, int count,
                       uint32_t addr, void (*begin)(out_ctx &, uint32_t)) {
    while (count > f.max_data) {
        put_summed(ctx, f.weight, bytes, f.max_data);
        bytes += f.max_data;
        count -= f.max_data;
        addr += static_cast<uint32_t>(f.max_data);
        counted_begin(ctx, f, addr, begin);
    }
    put_summed(ctx, f.weight, bytes, count);
    return addr;
}

// Ends the record in progress where a word of `count` bytes at addr may not
// join it (full, other upper address bits for Intel, the count field would
// overflow) and begins one where none is in progress.
void make_way(out_ctx &ctx, const counted_format &f, uint32_t addr, int count,
              void (*begin)(out_ctx &, uint32_t)) {
    if (ctx.line_len() >= f.threshold) counted_end(ctx, f);
    if (!ctx.in_line() || (f.split_64k && upper(addr) != upper(ctx.rec_addr)))
        counted_begin(ctx, f, addr, begin);
    std::size_t held = (ctx.line_len() - f.header) / 2;
    if (held > 0 && held + static_cast<std::size_t>(count) > std::size_t(f.max_data))
        counted_begin(ctx, f, addr, begin);
}

// Encodes m words of the run from bytes on; returns sum with their weights added.
inline unsigned encode_words(char *out, const unsigned char *bytes, const out_run &run, uint32_t m,
                             const weights &w, unsigned sum) {
    if (run.count == 1) { // byte lanes and single-byte ROM words, the width known here
        for (uint32_t j = 0; j < m; ++j, bytes += run.stride, out += 2)
            sum = encode_summed(out, bytes, 1, w, sum);
        return sum;
    }
    for (uint32_t j = 0; j < m; ++j, bytes += run.stride, out += 2 * run.count)
        sum = encode_summed(out, bytes, run.count, w, sum);
    return sum;
}

// Data that repeats is encoded once: the bytes of a record that repeats the
// record just before it are kept with their digits in ctx.last_data, and
// later records of the same bytes copy the digits. Bytes that never repeat
// cost a compare of their first byte.
inline bool same(const unsigned char *a, const unsigned char *b, std::size_t n) {
    return *a == *b && std::memcmp(a, b, n) == 0;
}
inline bool remembered(const out_ctx &ctx, const unsigned char *bytes, std::size_t n) {
    return n == ctx.last_data.n && same(bytes, ctx.last_data.raw, n);
}
// Keeps the record's n bytes and the digits just encoded at the buffer's end.
void remember(out_ctx &ctx, const unsigned char *bytes, std::size_t n, unsigned sum) {
    ctx.last_data.n = n;
    ctx.last_data.sum = sum;
    std::memcpy(ctx.last_data.raw, bytes, n);
    std::memcpy(ctx.last_data.text, ctx.buf.data() + ctx.used, 2 * n);
}

} // namespace

void counted_put(out_ctx &ctx, const counted_format &f, const out_run &run,
                 void (*begin)(out_ctx &, uint32_t)) {
    const std::size_t chars = 2 * static_cast<std::size_t>(run.count);
    const unsigned char *bytes = run.bytes;
    uint32_t addr = run.addr;
    uint32_t left = run.nwords;
    const unsigned char *last_from = nullptr; // the run's last whole record's bytes
    std::size_t last_n = 0;
    while (left > 0) {
        make_way(ctx, f, addr, run.count, begin);
        if (run.count > f.max_data) {
            ctx.rec_addr = put_long_word(ctx, f, bytes, run.count, addr, begin);
            bytes += run.stride;
            addr += run.step;
            --left;
            continue;
        }
        // The words that join this record: until its text reaches the
        // threshold, and for Intel while the upper address bits stay.
        std::size_t len = ctx.line_len();
        uint32_t m = static_cast<uint32_t>((f.threshold - len + chars - 1) / chars);
        m = std::min(m, left);
        if (f.split_64k) m = std::min(m, words_below_64k(addr, run.step));
        char *out = room(ctx, m * chars);
        unsigned sum = ctx.sum;
        // A new record's data taken from contiguous bytes may repeat data
        // already encoded (fill, erased or zeroed areas).
        const unsigned char *from = bytes;
        const std::size_t n = m * static_cast<std::size_t>(run.count);
        const bool whole = len == f.header && run.stride == uint32_t(run.count) &&
                           n <= sizeof ctx.last_data.raw;
        if (whole && remembered(ctx, from, n)) {
            std::memcpy(out, ctx.last_data.text, 2 * n);
            sum += ctx.last_data.sum;
            bytes += n;
        } else {
            sum = encode_words(out, bytes, run, m, f.weight, sum);
            bytes += std::size_t(m) * run.stride;
            if (whole && last_n == n && last_from + n == from && same(from, last_from, n))
                remember(ctx, from, n, sum - ctx.sum);
        }
        if (whole) {
            last_from = from;
            last_n = n;
        }
        ctx.sum = sum;
        ctx.used += m * chars;
        ctx.rec_addr = addr + (m - 1) * run.step;
        addr += m * run.step;
        left -= m;
    }
}

} // namespace rec

int hex_encode(char *dest, const unsigned char *bytes, int n) {
    rec::encode(dest, bytes, n);
    return 2 * n;
}
