// Shared record core of the writers: text appended in place to a context's
// buffer, hex digits with a running checksum, and the counted-record writer
// that Intel, Motorola-S and Extended Tektronix are rows of.
#pragma once

#include "output/output.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rec {

constexpr std::array<char, 512> make_hex_pairs() {
    std::array<char, 512> t{};
    const char digits[] = "0123456789ABCDEF";
    for (int v = 0; v < 256; ++v) {
        t[2 * v] = digits[v >> 4];
        t[2 * v + 1] = digits[v & 15];
    }
    return t;
}
// "000102...FEFF": the two upper-case digits of every byte value.
inline constexpr std::array<char, 512> hex_pairs = make_hex_pairs();

constexpr std::array<uint32_t, 256> make_spaced_pairs() {
    std::array<uint32_t, 256> t{};
    for (std::size_t v = 0; v < 256; ++v) {
        // The two digits and the space in memory order, for a 4-byte store.
        const unsigned char c[4] = {static_cast<unsigned char>(hex_pairs[2 * v]),
                                    static_cast<unsigned char>(hex_pairs[2 * v + 1]), ' ', 0};
        t[v] = std::endian::native == std::endian::little
                   ? uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16
                   : uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8;
    }
    return t;
}
// Each byte value's digits and a space (ASCII-Hex, QV-TXT, Generic): written
// four bytes at a time and advanced by three, the fourth is overwritten by the
// next byte, so the room taken is one byte more than the text.
inline constexpr std::array<uint32_t, 256> spaced_pairs = make_spaced_pairs();

// hex_encode, inline for the hot loops.
inline void encode(char *dest, const unsigned char *bytes, int n) {
    for (int i = 0; i < n; ++i)
        std::memcpy(dest + 2 * i, hex_pairs.data() + 2 * bytes[i], 2);
}

// Makes room for n more bytes at the end of the context's buffer and returns
// where they go. Finished text goes to the file first; the record in progress
// moves to the front, so a record is always whole in the buffer.
char *make_room(out_ctx &ctx, std::size_t n);
inline char *room(out_ctx &ctx, std::size_t n) {
    if (ctx.used + n <= ctx.buf.size()) return ctx.buf.data() + ctx.used;
    return make_room(ctx, n);
}

inline void put_text(out_ctx &ctx, const char *text, std::size_t n) {
    std::memcpy(room(ctx, n), text, n);
    ctx.used += n;
}
inline void put_text(out_ctx &ctx, const char *text) {
    put_text(ctx, text, std::strlen(text));
}
// Text that stands outside any record (headers, trailers, address lines).
inline void put_line(out_ctx &ctx, const char *text) {
    put_text(ctx, text);
    ctx.line_at = ctx.used;
}
// Ends the record in progress: its text stays where it was built.
inline void end_line(out_ctx &ctx) {
    ctx.line_at = ctx.used;
}

// Appends one byte as two upper-case hex digits.
inline void put_byte(out_ctx &ctx, unsigned value) {
    std::memcpy(room(ctx, 2), hex_pairs.data() + 2 * (value & 0xFF), 2);
    ctx.used += 2;
}
// Appends the low 4*digits bits of value as exactly `digits` upper-case digits.
void put_hex(out_ctx &ctx, uint32_t value, int digits);
// Appends value in lower-case hex with at least min_digits digits, as
// printf's "%0*x" would.
void put_hex_lower(out_ctx &ctx, uint32_t value, int min_digits);
// Overwrites the two digits at offset pos of the record in progress.
inline void set_byte(out_ctx &ctx, std::size_t pos, unsigned value) {
    std::memcpy(ctx.buf.data() + ctx.line_at + pos, hex_pairs.data() + 2 * (value & 0xFF), 2);
}

// What a byte adds to a record's checksum: its value (Intel, Motorola-S) or
// the sum of its two digit values (Extended Tektronix).
using weights = std::array<unsigned char, 256>;
extern const weights byte_value;
extern const weights digit_sum;

// One format whose records carry a byte count and a checksum. The record in
// progress is the context's line; its checksum is summed in ctx.sum as the
// fields and data are encoded, so nothing is read back from the text.
struct counted_format {
    std::size_t header;    // characters before the first data digit
    std::size_t threshold; // a record this long or longer takes no further ROM word
    int max_data;          // most data bytes the two-digit count field allows
    bool split_64k;        // a record never reaches across a 64 KiB boundary
    const weights &weight;
    // Writes the record's start for address addr (count and checksum as "00"
    // placeholders) and sets ctx.sum to what the start adds to the checksum.
    void (*start)(out_ctx &ctx, uint32_t addr);
    // Fills in the count, appends the checksum and "\n".
    void (*close)(out_ctx &ctx);
};

// Encodes n bytes as digits at dest; returns sum with their weights added.
inline unsigned encode_summed(char *dest, const unsigned char *bytes, int n, const weights &weight,
                              unsigned sum) {
    for (int i = 0; i < n; ++i) {
        // Read once: the digits' store may alias the bytes, which would
        // otherwise be loaded again for the weight.
        const unsigned v = bytes[i];
        std::memcpy(dest + 2 * i, hex_pairs.data() + 2 * v, 2);
        sum += weight[v];
    }
    return sum;
}

// Appends the bytes of a field or word as digits, adding to the checksum.
inline void put_summed(out_ctx &ctx, const weights &weight, const unsigned char *bytes, int n) {
    char *out = room(ctx, 2 * static_cast<std::size_t>(n));
    ctx.sum = encode_summed(out, bytes, n, weight, ctx.sum);
    ctx.used += 2 * static_cast<std::size_t>(n);
}
// The low `digits` / 2 bytes of value, most significant first, as a summed field.
void put_summed_addr(out_ctx &ctx, const weights &weight, uint32_t value, int digits);

// Starts a record at addr; a record in progress is ended first.
void counted_begin(out_ctx &ctx, const counted_format &f, uint32_t addr,
                   void (*begin)(out_ctx &, uint32_t));
void counted_end(out_ctx &ctx, const counted_format &f);
// Appends a run of ROM words. A record in progress takes words until its text
// reaches the threshold; a word that would overflow the count field starts a
// record of its own, and a word wider than a whole record goes on in further
// records, each begun by begin(ctx, address of its first byte).
void counted_put(out_ctx &ctx, const counted_format &f, const out_run &run,
                 void (*begin)(out_ctx &, uint32_t));

} // namespace rec
