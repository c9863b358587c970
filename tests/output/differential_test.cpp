// Whole conversions by the program compared with a small reference encoder
// kept here: it writes each file word by word, straight from the record
// layouts, with none of the program's buffering, batching or running sums.
#include "output_fixture.h"

#include "support/coffgen.h"

#include <functional>
#include <memory>

namespace {

// Only the low eight bits of v count, so hex2(0x100) prints "00"; the Intel checksum relies on
// this.
std::string hex2(unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(v >> 4) & 15], digits[v & 15]};
}

// Two upper-case hex digits per byte, in order, with no separators between them.
std::string hex_bytes(const bytes_t &b) {
    std::string s;
    for (unsigned char x : b)
        s += hex2(x);
    return s;
}

// Big-endian bytes of the low n bytes of v.
bytes_t be(uint32_t v, int n) {
    bytes_t b;
    // Most significant byte first. Callers pass n of 2, 3 or 4, so be(0x12345, 2) gives 0x23,
    // 0x45.
    for (int i = n - 1; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return b;
}

std::string printf_hex(const char *format, uint32_t v) {
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// One output file's writer, called with the five kinds of the protocol.
struct ref_writer {
    // Everything this writer has emitted; after file_end, reference_files takes it as the whole
    // expected file.
    std::string out;
    virtual ~ref_writer() = default;
    virtual void file_begin() {}
    virtual void record_begin(uint32_t addr) = 0;
    virtual void data(const bytes_t &word, uint32_t addr) = 0;
    // Lets reference_files close a pending record at a section break or at file end without
    // emitting an empty one.
    virtual bool in_record() const = 0;
    virtual void record_end() = 0;
    virtual void file_end() {}
};

// Intel, Motorola-S and Extended Tektronix: a record is its address and data bytes.
struct counted_ref : ref_writer {
    // open, start and bytes describe the pending record: begin_at resets them and each record_end
    // clears open.
    bool open = false;
    uint32_t start = 0;
    bytes_t bytes;
    bool in_record() const override { return open; }
    virtual std::size_t header() const = 0;
    virtual std::size_t threshold() const = 0;
    // Only Intel overrides this, to start a new record when a word lands in a different 64 KiB
    // segment.
    virtual bool restart(uint32_t) const { return false; }
    void data(const bytes_t &word, uint32_t addr) override {
        // The size test runs before the word is added, so a record can pass the limit by one word.
        // For Intel, 9 + 2 * 32 = 73, so a record closes once it holds 32 bytes, while a 4-byte
        // word added at 31 bytes gives 35.
        if (open && header() + 2 * bytes.size() >= threshold()) record_end();
        if (!open || restart(addr)) record_begin(addr);
        bytes.insert(bytes.end(), word.begin(), word.end());
        // Runs after the bytes are appended, so Intel's rec_addr tracks the latest word rather
        // than the record start.
        after_data(addr);
    }
    virtual void after_data(uint32_t) {}
    // Closing first keeps a pending record from being dropped when a new one starts.
    void begin_at(uint32_t addr) {
        if (open) record_end();
        open = true;
        start = addr;
        bytes.clear();
    }
};

struct intel_ref : counted_ref {
    // Starts at 0, so no segment record precedes data below 0x10000.
    uint32_t rec_addr = 0;
    std::size_t header() const override { return 9; }
    std::size_t threshold() const override { return 73; }
    bool restart(uint32_t addr) const override { return addr >> 16 != rec_addr >> 16; }
    // The record holds the count, two address bytes, the type and the data, then the two's
    // complement of their byte sum. A sum of 0x300 gives hex2(0x100), which prints "00".
    static std::string record(unsigned type, uint32_t addr, const bytes_t &data) {
        bytes_t all = {static_cast<unsigned char>(data.size())};
        for (unsigned char b : be(addr, 2))
            all.push_back(b);
        all.push_back(static_cast<unsigned char>(type));
        all.insert(all.end(), data.begin(), data.end());
        unsigned sum = 0;
        for (unsigned char b : all)
            sum += b;
        return ":" + hex_bytes(all) + hex2(0x100 - (sum & 0xFF)) + "\n";
    }
    void record_begin(uint32_t addr) override {
        if (open) record_end();
        // A type 4 record carries the upper 16 bits of the address. Moving from 0xFFF0 to 0x10000,
        // for example, emits one with data 0001 before the new record.
        if (addr >> 16 != rec_addr >> 16) out += record(4, 0, be(addr >> 16, 2));
        begin_at(addr);
        rec_addr = addr;
    }
    void after_data(uint32_t addr) override { rec_addr = addr; }
    void record_end() override {
        // Only the low 16 bits of the start go in the record; the upper half came from the last
        // type 4 record.
        out += record(0, start & 0xFFFF, bytes);
        open = false;
    }
    void file_end() override { out += ":00000001FF\n"; }
};

struct srec_ref : counted_ref {
    int addr_bytes;
    // FMT_MOTOROLA falls to the last case and uses four address bytes, like S3.
    explicit srec_ref(int format)
        : addr_bytes(format == FMT_MOTOROLA_S1   ? 2
                     : format == FMT_MOTOROLA_S2 ? 3
                                                 : 4) {}
    // With two address bytes the header counts 8 characters, so 8 + 2 * 31 = 70 reaches 69 and a
    // record closes at 31 bytes. With four address bytes it closes at 29.
    std::size_t header() const override { return 4 + 2 * std::size_t(addr_bytes); }
    std::size_t threshold() const override { return 69; }
    void file_begin() override { out += "S00600004844521B\n"; }
    void record_begin(uint32_t addr) override {
        // Computed in 64 bits, since for four address bytes the shift is 32. The start address is
        // then cut to the record's width.
        uint64_t max = (uint64_t(1) << (8 * addr_bytes)) - 1;
        begin_at(uint32_t(addr & max));
    }
    void record_end() override {
        // The count byte covers the address, the data and the checksum byte itself.
        bytes_t all = {static_cast<unsigned char>(addr_bytes + bytes.size() + 1)};
        for (unsigned char b : be(start, addr_bytes))
            all.push_back(b);
        all.insert(all.end(), bytes.begin(), bytes.end());
        unsigned sum = 0;
        for (unsigned char b : all)
            sum += b;
        // The type digit is the address size minus one, so 2, 3 and 4 bytes give S1, S2 and S3.
        // The checksum is the ones' complement of the low byte of the sum.
        out += "S" + std::to_string(addr_bytes - 1) + hex_bytes(all) + hex2(~sum & 0xFF) + "\n";
        open = false;
    }
    // The fixed termination record follows the address size, always with address 0.
    void file_end() override {
        out += addr_bytes == 2   ? "S9030000FC\n"
               : addr_bytes == 3 ? "S804000000FB\n"
                                 : "S70500000000FA\n";
    }
};

struct tek_ref : counted_ref {
    uint32_t entry;
    explicit tek_ref(uint32_t e) : entry(e) {}
    // 15 + 2 * 32 = 79, so a data record closes once it holds 32 bytes.
    std::size_t header() const override { return 15; }
    std::size_t threshold() const override { return 79; }
    void record_begin(uint32_t addr) override { begin_at(addr); }
    // "%" LL T CC "8" address data; the checksum adds up every digit but its own.
    static std::string record(char type, uint32_t addr, const bytes_t &data) {
        // The two zero digits after the type are later overwritten by the checksum; being zero,
        // they add nothing to the sum.
        std::string body = std::string(1, type) + "008" + hex_bytes(be(addr, 4)) + hex_bytes(data);
        // The length counts the body plus the two length digits. A termination record with no data
        // has a 12-character body, so its length is 0E.
        std::string length = hex2(static_cast<unsigned>(body.size() + 2));
        unsigned sum = 0;
        // The percent sign is left out of the sum. hex_bytes writes upper case, so the 'A' offset
        // covers every letter.
        for (char c : length + body)
            sum += static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
        // Positions 1 and 2 of the body are the zero digits written above.
        return "%" + length + body.replace(1, 2, hex2(sum & 0xFF));
    }
    void record_end() override {
        out += record('6', start, bytes) + "\n";
        open = false;
    }
    // The termination record carries the entry address and no data.
    void file_end() override { out += record('8', entry, {}) + "\n"; }
};

// Formats that build a line of text.
struct line_ref : ref_writer {
    std::string line;
    // An empty line means nothing is pending, so lines that were never started are not closed.
    bool in_record() const override { return !line.empty(); }
};

struct qv_tagged_ref : line_ref {
    // Set by any address tag and cleared only by file_begin, so data adds an address tag only if
    // no record_begin came earlier in the file.
    bool addressed = false;
    void end_full() {
        // A line closes once it reaches 62 characters. This is checked before each address tag and
        // each byte-pair tag.
        if (line.size() >= 62) record_end();
    }
    void file_begin() override {
        // The fixed header starts the first line, so the first record shares the header's line.
        line = "K0000ZAZOZIDI";
        addressed = false;
    }
    void record_begin(uint32_t addr) override {
        end_full();
        line += "9" + hex_bytes(be(addr & 0xFFFF, 2));
        addressed = true;
    }
    void data(const bytes_t &word, uint32_t addr) override {
        end_full();
        if (!addressed) record_begin(addr);
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (i % 2 == 0) {
                end_full();
                // Each pair of bytes gets a B tag; a lone last byte of a word gets * instead.
                line += i + 1 == word.size() ? "*" : "B";
            }
            line += hex2(word[i]);
        }
    }
    void record_end() override {
        line += "7";
        unsigned sum = 0;
        // A 16-bit sum over every character of the line, header and tags included. Its two's
        // complement goes out as four hex digits before the F.
        for (char c : line)
            sum += static_cast<unsigned char>(c);
        line += hex_bytes(be((0x10000 - (sum & 0xFFFF)) & 0xFFFF, 2)) + "F";
        // Pads with spaces to 72 characters, then adds the fixed trailer.
        line.resize(72, ' ');
        out += line + "ZAZOZIDI\n";
        line.clear();
    }
    void file_end() override {
        end_full();
        out += ":\n";
    }
};

struct spaced_ref : line_ref {
    bool ascii;
    explicit spaced_ref(bool a) : ascii(a) {}
    void file_begin() override {
        // In ASCII-hex mode the file opens with the \x02 character and closes with \x03, with no
        // newline after it.
        if (ascii) out += "\x02\n";
    }
    void record_begin(uint32_t addr) override {
        if (!line.empty()) record_end();
        // Address lines go straight to out, so the pending data line is flushed first to keep them
        // in order. For example, 0x1A0 prints as $A01a0, in lower-case digits.
        out += printf_hex(ascii ? "$A%04x,\n" : "@%04x\n", addr);
    }
    void data(const bytes_t &word, uint32_t) override {
        for (unsigned char b : word) {
            // Each byte takes three characters, so a line holds 24 bytes in ASCII-hex and 16 in QV
            // text.
            if (line.size() >= (ascii ? 72u : 48u)) record_end();
            line += hex2(b) + " ";
        }
    }
    void record_end() override {
        out += line + "\n";
        line.clear();
    }
    void file_end() override { out += ascii ? "\x03" : "q\n"; }
};

struct generic_ref : line_ref {
    // ROM width in bytes. A group in the line is one ROM word: 2 * w digits plus a space.
    std::size_t w;
    bool open = false;
    explicit generic_ref(int romwidth) : w(std::size_t(romwidth)) {}
    void file_begin() override { out += "ADDRESS\tDATA\n-------\t----\n"; }
    void record_begin(uint32_t addr) override {
        if (!line.empty()) record_end();
        out += printf_hex("%04x\t", addr);
        // The address goes to out at once while line stays empty, so open is what tells data that
        // a row exists.
        open = true;
    }
    void data(const bytes_t &word, uint32_t addr) override {
        const std::size_t g = 2 * w + 1, n = word.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i % w == 0) {
                std::size_t c = line.size();
                // A word shorter than the ROM width needs only its own digits and a space.
                std::size_t need = n < w ? 2 * n + 1 : g;
                // Checked only at the start of each ROM word. A new row starts after 20 groups,
                // when the word would bring the line to 100 characters, or when no row is open.
                // With w = 2, g = 5, so after 20 groups c / g reaches 20.
                if (c / g >= 20 || c + need >= 100 || !open) record_begin(addr);
            }
            line += hex2(word[i]);
            // Adds a space after each complete ROM word. With w = 2 the sizes run 2, 4, then a
            // space to 5, then 7, 9 and a space to 10.
            if ((line.size() % g) / 2 % w == 0) line += " ";
        }
    }
    void record_end() override {
        out += line + "\n";
        line.clear();
        open = false;
    }
};

struct debug_ref : line_ref {
    void file_begin() override { out += "*** FILE HEADER ***\n"; }
    void record_begin(uint32_t addr) override {
        if (!line.empty()) record_end();
        line = printf_hex("ADDR:%08x: DATA:", addr);
    }
    void data(const bytes_t &word, uint32_t addr) override {
        // The prefix is 20 characters and each one-byte word adds 3, so a line closes after 16
        // bytes: 20 + 3 * 16 = 68.
        if (line.size() >= 68) record_end();
        // After a size break, the new line takes this word's own address.
        if (line.empty()) record_begin(addr);
        line += hex_bytes(word) + " ";
    }
    void record_end() override {
        out += line + ":END:\n";
        line.clear();
    }
    void file_end() override { out += "*** FILE FOOTER ***\n"; }
};

struct binary_ref : ref_writer {
    void record_begin(uint32_t) override {}
    // No records or addresses: the bytes of every word are concatenated, and gaps appear only as
    // fill in image mode.
    void data(const bytes_t &word, uint32_t) override { out.append(word.begin(), word.end()); }
    // Always false, so reference_files never closes a record here.
    bool in_record() const override { return false; }
    void record_end() override {}
};

std::unique_ptr<ref_writer> ref_for(int format, int romwidth, uint32_t entry) {
    switch (format) {
    case FMT_INTEL:
        return std::make_unique<intel_ref>();
    case FMT_MOTOROLA:
    case FMT_MOTOROLA_S1:
    case FMT_MOTOROLA_S2:
    case FMT_MOTOROLA_S3:
        return std::make_unique<srec_ref>(format);
    case FMT_TEKTRONIX:
        return std::make_unique<tek_ref>(entry);
    case FMT_QV_TAGGED:
        return std::make_unique<qv_tagged_ref>();
    case FMT_ASCII_HEX:
        return std::make_unique<spaced_ref>(true);
    case FMT_QV_TXT:
        return std::make_unique<spaced_ref>(false);
    case FMT_GENERIC:
        return std::make_unique<generic_ref>(romwidth);
    case FMT_DEBUG:
        return std::make_unique<debug_ref>();
    default:
        // FMT_BINARY, and any code not listed above, gets the raw byte writer.
        return std::make_unique<binary_ref>();
    }
}

struct format_option {
    int format;
    const char *option;
};
const format_option formats[] = {
    {FMT_DEBUG, "--d"},       {FMT_INTEL, "-i"},        {FMT_MOTOROLA, "-m"},
    {FMT_MOTOROLA_S1, "-m1"}, {FMT_MOTOROLA_S2, "-m2"}, {FMT_MOTOROLA_S3, "-m3"},
    {FMT_QV_TAGGED, "-t"},    {FMT_TEKTRONIX, "-x"},    {FMT_ASCII_HEX, "-a"},
    {FMT_GENERIC, "--b"},     {FMT_BINARY, "-b"},       {FMT_QV_TXT, "--qv_txt"},
};

struct widths {
    int rom; // bytes
    int mem;
};
int lanes_of(widths w) {
    // For example, {1, 4} gives 4 files and {2, 4} gives 2. A ROM word at least as wide as the
    // memory word gives one file.
    return w.rom < w.mem ? w.mem / w.rom : 1;
}
// One lane, four byte lanes, two 16-bit lanes, and ROM words of two and of
// four memory words.
const widths lane_setups[] = {{1, 1}, {1, 4}, {2, 4}, {2, 1}, {4, 2}, {4, 4}};

struct addressing {
    const char *name;
    bool byte_mode;
    bool zero;
};
// The first mode adds no option. -byte gives output addresses in memory words, and -zero counts
// them on from 0 without new records.
const addressing address_modes[] = {
    {"", false, false}, {"-byte", true, false}, {"-zero", false, true}};

// One range per lane setup, each with three sections of its own; the first
// section of every range reaches across a 64 KiB boundary.
constexpr uint32_t LENGTH = 0x400;
// Must equal the fill written into the ROMS text.
constexpr uint32_t FILL = 0x5A6B7C8D;
// Written into the COFF input as its entry point, and expected in the Tektronix termination
// record.
constexpr uint32_t ENTRY = 0x00ABCDEF;
constexpr uint32_t origin_of(std::size_t range) {
    // Ranges sit 0x20000 apart. Range 1 starts at 0x2FF00, so its .a section runs from 0x2FFF0 to
    // 0x30070 and crosses 0x30000.
    return 0xFF00 + 0x20000 * uint32_t(range);
}
struct section {
    std::string name;
    uint32_t addr;
    bytes_t data;
};
std::vector<section> sections_of(std::size_t range) {
    const uint32_t base = origin_of(range);
    // Each range and each section gets its own seed.
    const uint32_t seed = 100 + 3 * uint32_t(range);
    const std::string tag = std::to_string(range);
    // .c starts like erased flash: records of the same bytes one after the
    // other, then different bytes of the same count.
    bytes_t erased(0x30, 0xFF);
    const bytes_t tail = pseudo_random(0x10, seed + 2);
    erased.insert(erased.end(), tail.begin(), tail.end());
    // The sections end at base + 0x170, 0x280 and 0x340. That leaves gaps before each one and a
    // tail up to 0x400, which image mode fills.
    return {{".a" + tag, base + 0xF0, pseudo_random(0x80, seed)},
            {".b" + tag, base + 0x1A0, pseudo_random(0xE0, seed + 1)},
            {".c" + tag, base + 0x300, erased}};
}

// The engine's calls for one conversion, written through the reference writers.
std::vector<std::string> reference_files(int format, widths w, bool ms, addressing a, bool image,
                                         uint32_t origin, const std::vector<section> &sections) {
    // Without -image, zero addressing is expected to act like the default.
    const bool zero = a.zero && image; // -zero counts in image mode only
    const int lanes = lanes_of(w);
    // Each lane has its own writer, so records and checksums never mix between files.
    std::vector<std::unique_ptr<ref_writer>> lane(static_cast<std::size_t>(lanes));
    for (auto &l : lane) {
        l = ref_for(format, w.rom, ENTRY);
        l->file_begin();
    }
    // Swaps happen within units of the narrower width: {2, 4} reverses each 16-bit half, and {1,
    // 4} changes nothing.
    const uint32_t group = static_cast<uint32_t>(std::min(w.rom, w.mem));
    auto order = [&](bytes_t b) {
        // With LS and group 2, the bytes 11 22 33 44 become 22 11 44 33. MS keeps them as stored.
        if (!ms && group > 1)
            for (std::size_t at = 0; at < b.size(); at += group)
                std::reverse(b.begin() + long(at), b.begin() + long(at + group));
        return b;
    };
    // cur is where this write starts and last is where the previous write ended. out_addr keeps
    // counting across writes.
    uint32_t cur = 0, last = 0, out_addr = 0;
    bool opened = false;
    // One write of the engine; rom_word is the size of the run's ROM words.
    auto write = [&](uint32_t at, const bytes_t &bytes, uint32_t rom_word) {
        // Records that something was written, so no record is closed before the first section.
        if (!opened) opened = true;
        cur = at;
        // Every lane starts a new record only when this write does not continue where the last one
        // ended, so a fill running straight into a section stays in one record.
        if (cur != last && !zero) {
            // In byte mode, for example, 0xFFF0 with 4-byte memory words becomes 0x3FFC.
            out_addr = a.byte_mode ? cur / uint32_t(w.mem) : cur;
            for (auto &l : lane)
                l->record_begin(out_addr);
        }
        // When ROM words are wider than memory words there is one file; each ROM word is sent
        // whole, and the address grows by its byte size.
        if (w.rom > w.mem) {
            for (std::size_t i = 0; i < bytes.size(); i += rom_word) {
                bytes_t word(bytes.begin() + long(i), bytes.begin() + long(i + rom_word));
                lane[0]->data(word, out_addr);
                out_addr += rom_word;
            }
        } else {
            for (std::size_t i = 0; i < bytes.size(); i += std::size_t(w.mem)) {
                // Lane k takes bytes k * rom up to (k + 1) * rom of each memory word; with {1, 4},
                // byte 2 of each word goes to lane 2.
                for (int k = 0; k < lanes; ++k) {
                    auto from = bytes.begin() + long(i) + k * w.rom;
                    lane[std::size_t(k)]->data(bytes_t(from, from + w.rom), out_addr);
                }
                // Byte mode advances by the lane's ROM word, and the other modes by the memory
                // word.
                out_addr += uint32_t(a.byte_mode ? w.rom : w.mem);
            }
        }
        cur += uint32_t(bytes.size());
        last = cur;
    };
    // The fill value in the little-endian target's byte order, then ordered.
    const bytes_t pattern =
        order({uint8_t(FILL), uint8_t(FILL >> 8), uint8_t(FILL >> 16), uint8_t(FILL >> 24)});
    auto fill = [&](uint32_t from, uint32_t to) { // [from, to)
        // Empty gaps write nothing. Every gap restarts the pattern at its byte 0.
        if (from >= to) return;
        bytes_t f;
        for (uint32_t i = 0; i < to - from; ++i)
            f.push_back(pattern[i % 4]);
        // Fill memory words stay ROM words of their own.
        write(from, f, uint32_t(w.mem));
    };
    uint32_t pos = origin;
    for (const section &s : sections) {
        // Image mode fills each gap, so fill and section are contiguous. Otherwise, any pending
        // record is closed before the section.
        if (image)
            fill(pos, s.addr);
        else if (format != FMT_QV_TXT && opened)
            for (auto &l : lane)
                if (l->in_record()) l->record_end();
        write(s.addr, order(s.data), uint32_t(w.rom));
        pos = s.addr + uint32_t(s.data.size());
    }
    // The last gap runs to the end of the range, origin + 0x400.
    if (image) fill(pos, origin + LENGTH);
    std::vector<std::string> files(static_cast<std::size_t>(lanes));
    for (int k = 0; k < lanes; ++k) {
        ref_writer &l = *lane[std::size_t(k)];
        // Closes the final record only if one is pending, before the file's end text.
        if (l.in_record()) l.record_end();
        l.file_end();
        // File i is lane nfiles - 1 - i with MS order, lane i with LS.
        files[std::size_t(ms ? lanes - 1 - k : k)] = l.out;
    }
    return files;
}

// The ROMS directive: range i has lane setup setups[i] and files r<i>f<lane>.
std::string roms(const std::vector<widths> &setups) {
    // Widths are kept in bytes and written here in bits. Length and fill must match LENGTH and
    // FILL.
    std::string text = "ROMS {\n";
    for (std::size_t i = 0; i < setups.size(); ++i) {
        const widths w = setups[i];
        text += "  R" + std::to_string(i) + ": origin " + printf_hex("0x%x", origin_of(i)) +
                " length 0x400 romwidth " + std::to_string(8 * w.rom) + " memwidth " +
                std::to_string(8 * w.mem) + " fill 0x5A6B7C8D files {";
        for (int k = 0; k < lanes_of(w); ++k)
            text += " r" + std::to_string(i) + "f" + std::to_string(k);
        text += " }\n";
    }
    return text + "}\n";
}

} // namespace

TEST(Differential, EveryFormatLaneSetupOrderAddressingAndImageModeMatchesTheReference) {
    scratch_dir dir;
    std::vector<widths> all(std::begin(lane_setups), std::end(lane_setups));
    // QV-Tagged takes ROM and memory words of two bytes or more.
    std::vector<widths> wide;
    for (widths w : all)
        if (w.rom >= 2 && w.mem >= 2) wide.push_back(w);
    // Builds two inputs, each a COFF file with all of its ranges' sections plus a ROMS command
    // file.
    for (const auto &[name, setups] : {std::pair{"all", &all}, std::pair{"wide", &wide}}) {
        coff_builder b;
        b.entry = ENTRY;
        for (std::size_t i = 0; i < setups->size(); ++i)
            for (const section &s : sections_of(i))
                b.add_section(s.name.c_str(), s.addr, s.data);
        b.write(dir.file(std::string(name) + ".out"));
        write_file(dir.file(std::string(name) + ".cmd"), roms(*setups));
    }

    // Every format, both orders, three addressing modes and both image settings: 12 * 2 * 3 * 2 =
    // 144 runs.
    for (const format_option &f : formats) {
        const bool qv_tagged = f.format == FMT_QV_TAGGED;
        const std::vector<widths> &setups = qv_tagged ? wide : all;
        const std::string input = qv_tagged ? "wide" : "all";
        for (bool ms : {true, false}) {
            for (const addressing &a : address_modes) {
                for (bool image : {false, true}) {
                    std::vector<std::string> args = {f.option, "-q", "-order", ms ? "MS" : "LS"};
                    if (*a.name) args.push_back(a.name);
                    if (image) args.push_back("-image");
                    args.push_back(input + ".cmd");
                    args.push_back(input + ".out");
                    const std::string options = std::string(f.option) + (ms ? " MS " : " LS ") +
                                                a.name + (image ? " -image" : "");
                    run_result r = run_romcast(args, dir.path);
                    // A nonzero exit stops the whole test rather than comparing files.
                    ASSERT_EQ(r.status, 0) << options << "\n" << r.err;
                    for (std::size_t i = 0; i < setups.size(); ++i) {
                        const widths w = setups[i];
                        // The reference is rebuilt for each range from the same sections_of and
                        // origin_of that built the input.
                        const std::vector<std::string> expected = reference_files(
                            f.format, w, ms, a, image, origin_of(i), sections_of(i));
                        for (int k = 0; k < lanes_of(w); ++k)
                            EXPECT_EQ(read_output(f.format == FMT_BINARY,
                                                  dir.file("r" + std::to_string(i) + "f" +
                                                           std::to_string(k))),
                                      expected[std::size_t(k)])
                                << options << ", ROM width " << w.rom << ", memory width " << w.mem
                                << ", file " << k;
                    }
                }
            }
        }
    }
}
