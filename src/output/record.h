// Shared record core of the text writers: hex digits, line building, checksum
// helpers and the pure functions that close a record of each checksummed format.
// Everything here works on a std::string line, so records are unit-testable
// without files, and no writer re-implements hex encoding or line handling.
#pragma once

#include "output/output.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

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

// hex_encode, inline for the hot loops.
inline void encode(char *dest, const unsigned char *bytes, int n) {
    for (int i = 0; i < n; ++i) {
        const char *p = hex_pairs.data() + 2 * bytes[i];
        dest[2 * i] = p[0];
        dest[2 * i + 1] = p[1];
    }
}

// Appends one byte as two upper-case hex digits.
inline void put_byte(std::string &line, unsigned value) {
    const char *p = hex_pairs.data() + 2 * (value & 0xFF);
    line.append(p, 2);
}

// Appends the low 4*digits bits of value as exactly `digits` upper-case digits.
void put_hex(std::string &line, uint32_t value, int digits);

// Appends n bytes as 2*n upper-case digits.
inline void put_bytes(std::string &line, const unsigned char *bytes, int n) {
    if (n <= 4) {
        for (int i = 0; i < n; ++i)
            put_byte(line, bytes[i]);
        return;
    }
    std::size_t at = line.size();
    line.resize(at + 2 * static_cast<std::size_t>(n));
    encode(line.data() + at, bytes, n);
}

// Overwrites the two digits at pos with value (a count or checksum placeholder).
inline void set_byte(std::string &line, std::size_t pos, unsigned value) {
    const char *p = hex_pairs.data() + 2 * (value & 0xFF);
    line[pos] = p[0];
    line[pos + 1] = p[1];
}

constexpr std::array<unsigned char, 256> make_digit_values() {
    std::array<unsigned char, 256> t{};
    for (int c = '0'; c <= '9'; ++c)
        t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) {
        t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'A' + 10);
        t[static_cast<std::size_t>(c + 32)] = static_cast<unsigned char>(c - 'A' + 10);
    }
    return t;
}
// Value of every hex digit character (either case); 0 for any other.
inline constexpr std::array<unsigned char, 256> digit_values = make_digit_values();

inline unsigned digit_value(char c) {
    return digit_values[static_cast<unsigned char>(c)];
}

// Sum of the byte values encoded as digit pairs from pos to the end of line.
unsigned sum_hex_bytes(const std::string &line, std::size_t pos);
// Sum of the values of the single digits from pos to the end of line.
unsigned sum_hex_digits(const std::string &line, std::size_t pos);

// Writes the finished line to the context's file and empties it (keeping its
// capacity, so building records never allocates once the line has grown).
void emit_line(out_ctx &ctx);

// Closes a record under construction; each appends its checksum and "\n".
// ":LLAAAATT<data>" -> count = data bytes, checksum = two's complement of the byte sum.
void intel_close(std::string &line);
// "STLL<address><data>" -> count = bytes after it, checksum = one's complement.
void srec_close(std::string &line);
// "%LLTCC8<address><data>" -> length = characters after "%", checksum = digit sum.
void tek_close(std::string &line);
// QV-Tagged fields up to the checksum -> "7CCCCF", spaces to 72 columns, "ZAZOZIDI\n".
void qv_tagged_close(std::string &line);

// Most data bytes a record of each counted format can carry: its count field is
// two hex digits, so a ROM word wider than this is carried on in a new record.
constexpr int INTEL_MAX_DATA = 255;
constexpr int TEK_MAX_DATA = (255 - 14) / 2;
inline int srec_max_data(int addr_bytes) {
    return 255 - addr_bytes - 1;
}

// Appends one ROM word at addr to the counted record in progress (which holds
// `header` characters before its data). A word that would overflow the count
// field starts a record of its own; a word wider than a whole record goes on in
// further records, each begun by begin(ctx, address of its first byte).
// Returns the address of the last record begun for the word (addr if none).
template <class Begin>
uint32_t put_counted(out_ctx &ctx, const unsigned char *bytes, int count, std::size_t header,
                     int max_data, uint32_t addr, Begin begin) {
    int held = static_cast<int>((ctx.line.size() - header) / 2);
    if (held > 0 && held + count > max_data) begin(ctx, addr);
    while (count > max_data) {
        put_bytes(ctx.line, bytes, max_data);
        bytes += max_data;
        count -= max_data;
        addr += static_cast<uint32_t>(max_data);
        begin(ctx, addr);
    }
    put_bytes(ctx.line, bytes, count);
    return addr;
}

// Widest ROM word the run path takes; wider words go word by word, where a
// word may have to be carried on in further records.
constexpr int RUN_MAX_WORD = 32;

// Run path of a counted format: words that join the record in progress (a
// record is open, its text is below `threshold` and joins(addr) holds) are
// appended in one go; every other word goes through data(ctx, bytes, count, addr),
// the writer's own OUT_DATA step. Word for word the same as OUT_DATA calls.
template <class Joins, class Data>
void put_run(out_ctx &ctx, const unsigned char *bytes, uint32_t stride, uint32_t nwords, int count,
             uint32_t addr, uint32_t step, std::size_t threshold, Joins joins, Data data) {
    const std::size_t chars = 2 * static_cast<std::size_t>(count);
    uint32_t i = 0;
    while (i < nwords) {
        std::size_t size = ctx.line.size();
        if (size == 0 || size >= threshold || count > RUN_MAX_WORD || !joins(addr)) {
            data(ctx, bytes, count, addr);
            bytes += stride;
            addr += step;
            ++i;
            continue;
        }
        uint32_t m = 0;
        std::size_t end = size;
        while (i + m < nwords && end < threshold && joins(addr + m * step)) {
            end += chars;
            ++m;
        }
        ctx.line.resize(end);
        char *out = ctx.line.data() + size;
        for (uint32_t j = 0; j < m; ++j, out += chars, bytes += stride)
            encode(out, bytes, count);
        ctx.rec_addr = addr + (m - 1) * step;
        addr += m * step;
        i += m;
    }
}

} // namespace rec

// Run-wide state of the Motorola writer (variant, last warned entry).
void motorola_reset();
