// Hex digits, line output and record checksums shared by the text writers.
#include "output/record.h"

namespace rec {

void put_hex(std::string &line, uint32_t value, int digits) {
    static const char digit[] = "0123456789ABCDEF";
    std::size_t at = line.size();
    line.resize(at + static_cast<std::size_t>(digits));
    for (int i = digits - 1; i >= 0; --i) {
        line[at + static_cast<std::size_t>(i)] = digit[value & 15];
        value >>= 4;
    }
}

unsigned sum_hex_bytes(const std::string &line, std::size_t pos) {
    unsigned sum = 0;
    const char *p = line.data();
    for (; pos + 1 < line.size(); pos += 2)
        sum += digit_value(p[pos]) * 16u + digit_value(p[pos + 1]);
    return sum;
}

unsigned sum_hex_digits(const std::string &line, std::size_t pos) {
    unsigned sum = 0;
    for (; pos < line.size(); ++pos)
        sum += digit_value(line[pos]);
    return sum;
}

void emit_line(out_ctx &ctx) {
    out_put(ctx, ctx.line.data(), ctx.line.size());
    ctx.line.clear();
}

void intel_close(std::string &line) {
    set_byte(line, 1, static_cast<unsigned>((line.size() - 9) / 2));
    put_byte(line, (0x100 - (sum_hex_bytes(line, 1) & 0xFF)) & 0xFF);
    line += '\n';
}

void srec_close(std::string &line) {
    set_byte(line, 2, static_cast<unsigned>((line.size() - 2) / 2));
    put_byte(line, ~sum_hex_bytes(line, 2) & 0xFF);
    line += '\n';
}

void tek_close(std::string &line) {
    set_byte(line, 1, static_cast<unsigned>(line.size() - 1));
    set_byte(line, 4, 0);
    set_byte(line, 4, sum_hex_digits(line, 1) & 0xFF);
    line += '\n';
}

void qv_tagged_close(std::string &line) {
    line += '7';
    unsigned sum = 0;
    for (char c : line)
        sum += static_cast<unsigned char>(c);
    put_hex(line, (0x10000 - (sum & 0xFFFF)) & 0xFFFF, 4);
    line += 'F';
    if (line.size() < 72) line.append(72 - line.size(), ' ');
    line += "ZAZOZIDI\n";
}

} // namespace rec

int hex_encode(char *dest, const unsigned char *bytes, int n) {
    rec::encode(dest, bytes, n);
    return 2 * n;
}
