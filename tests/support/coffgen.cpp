/*
 * Turns a coff_builder description into the bytes of a COFF file, and encodes .cinit tables.
 * bytes() first works out where each section's data and the symbol table fall. It then writes the
 * headers, raw data, symbols, string table and tail in that order through field_writer, which puts
 * multi-byte fields in the chosen byte order. table_strings fixes the string table's order for
 * both string_offset and the writer, so name offsets match where the strings land. Set optional
 * fields replace computed header values without moving anything.
 */
#include "support/coffgen.h"

#include <cstdio>
#include <stdexcept>

namespace {

// Appends multi-byte fields in the header byte order.
struct field_writer {
    std::vector<unsigned char> &out;
    bool big;

    void u8(uint32_t v) { out.push_back(static_cast<unsigned char>(v)); }
    // 0x1234 gives 12 34 big and 34 12 little; bits above 16 fall away in the u8 cast.
    void u16(uint32_t v) {
        if (big) {
            u8(v >> 8), u8(v);
        } else {
            u8(v), u8(v >> 8);
        }
    }
    // Built from two u16 halves: 0x11223344 gives 11 22 33 44 big and 44 33 22 11 little.
    void u32(uint32_t v) {
        if (big) {
            u16(v >> 16), u16(v);
        } else {
            u16(v), u16(v >> 16);
        }
    }
    void raw(const void *p, std::size_t n) {
        auto b = static_cast<const unsigned char *>(p);
        out.insert(out.end(), b, b + n);
    }
    void zeros(std::size_t n) { out.insert(out.end(), n, 0); }
    // 8-byte name field: inline name, or 4 zero bytes + table offset.
    void name(const std::string &inline_name, std::optional<uint32_t> offset) {
        if (offset) {
            u32(0);
            u32(*offset);
        } else {
            // Up to eight characters are kept; a shorter name is padded with zeros, and a name of
            // eight or more has no terminator.
            unsigned char buf[8] = {};
            for (std::size_t i = 0; i < 8 && i < inline_name.size(); ++i)
                buf[i] = static_cast<unsigned char>(inline_name[i]);
            raw(buf, 8);
        }
    }
};

bool is_long_section_name(const coff_builder &b, const coff_section_def &s) {
    // Long section names move to the string table only in the 48-byte layout; elsewhere w.name
    // cuts them to 8 characters. An explicit name_offset always wins.
    return !s.name_offset && s.name.size() > 8 && b.section_header_size() == 48;
}

bool is_long_symbol_name(const coff_symbol_def &s) {
    return !s.name_offset && (s.name.size() > 8 || s.force_strtab);
}

// The string table's strings in table order.
std::vector<std::string> table_strings(const coff_builder &b) {
    // Strings first, then long section names, then long symbol names; string_offset and the writer
    // both depend on this one order.
    std::vector<std::string> list = b.strings;
    for (const auto &s : b.sections)
        if (is_long_section_name(b, s)) list.push_back(s.name);
    for (const auto &s : b.symbols)
        if (is_long_symbol_name(s)) list.push_back(s.name);
    return list;
}

} // namespace

coff_section_def &coff_builder::add_section(const std::string &name, uint32_t vaddr,
                                            std::vector<unsigned char> data, uint32_t flags) {
    coff_section_def s;
    s.name = name;
    s.paddr = vaddr;
    s.vaddr = vaddr;
    s.data = std::move(data);
    s.flags = flags;
    sections.push_back(std::move(s));
    // The reference points into the vector, so it holds only until the next add to the same list.
    return sections.back();
}

coff_symbol_def &coff_builder::add_symbol(const std::string &name, uint32_t value, int8_t sclass,
                                          uint8_t numaux) {
    coff_symbol_def s;
    s.name = name;
    s.value = value;
    s.sclass = sclass;
    s.numaux = numaux;
    symbols.push_back(std::move(s));
    return symbols.back();
}

int coff_builder::file_header_size() const {
    return magic == 0x00C1 || magic == 0x00C2 ? 22 : 20;
}

int coff_builder::section_header_size() const {
    return magic == 0x00C2 ? 48 : 40;
}

uint32_t coff_builder::string_offset(const std::string &s) const {
    // Offsets start at 4 because the table's length word comes first. With strings {"abc"} and one
    // long name "long_section", "abc" sits at 4 and the long name at 8. A string that appears
    // twice answers with its first place.
    uint32_t off = 4;
    for (const auto &t : table_strings(*this)) {
        if (t == s) return off;
        off += static_cast<uint32_t>(t.size() + 1);
    }
    return 0;
}

std::vector<unsigned char> coff_builder::bytes() const {
    std::vector<unsigned char> out;
    field_writer w{out, swapped};

    const uint16_t opt_size = opthdr ? *opthdr : (entry ? 28 : 0);
    const int fh = file_header_size();
    const int sh = section_header_size();

    // Where everything goes.
    std::vector<uint32_t> data_pos;
    // Data starts after all headers: for magic 0x00C2 with an entry point and two sections, 22 +
    // 28 + 2 * 48 = 146.
    uint32_t pos = fh + opt_size + sh * static_cast<uint32_t>(sections.size());
    for (const auto &s : sections) {
        data_pos.push_back(s.no_data ? 0 : pos);
        if (!s.no_data) pos += static_cast<uint32_t>(s.data.size());
    }
    const uint32_t sym_pos = pos;
    uint32_t sym_count = 0;
    for (const auto &s : symbols)
        sym_count += 1 + (s.aux_written ? *s.aux_written : s.numaux);

    // File header.
    w.u16(magic);
    w.u16(nscns ? *nscns : static_cast<uint16_t>(sections.size()));
    w.u32(timdat);
    w.u32(symptr ? *symptr : sym_pos);
    w.u32(nsyms ? *nsyms : sym_count);
    w.u16(opt_size);
    w.u16(flags);
    if (fh == 22) w.u16(target);

    // Optional header: the 28-byte form carries the entry point; other sizes
    // are filler the reader must skip.
    if (opt_size == 28) {
        w.u16(0x0108); // magic
        w.u16(0);      // version stamp
        w.u32(0), w.u32(0), w.u32(0);
        w.u32(entry ? *entry : 0);
        w.u32(0), w.u32(0);
    } else {
        for (uint16_t i = 0; i < opt_size; ++i)
            w.u8(0xA5);
    }

    // Section headers.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const auto &s = sections[i];
        std::optional<uint32_t> off = s.name_offset;
        if (is_long_section_name(*this, s)) off = string_offset(s.name);
        w.name(s.name, off);
        w.u32(s.paddr);
        w.u32(s.vaddr);
        // A size override changes only the header; the bytes written are still the data's own.
        w.u32(s.size ? *s.size : static_cast<uint32_t>(s.data.size()));
        w.u32(s.scnptr ? *s.scnptr : data_pos[i]);
        w.u32(s.relptr);
        w.u32(s.lnnoptr);
        // The 48-byte layout widens counts and flags to 32 bits and reserved and page to 16. The
        // 40-byte layout keeps 16-bit counts and flags and stores only the low byte of reserved
        // and page.
        if (sh == 48) {
            w.u32(s.nreloc);
            w.u32(s.nlnno);
            w.u32(s.flags);
            w.u16(s.reserved);
            w.u16(s.page);
        } else {
            w.u16(s.nreloc);
            w.u16(s.nlnno);
            w.u16(s.flags);
            w.u8(s.reserved);
            w.u8(s.page);
        }
    }

    // Raw data, as stored: target data is never swapped.
    for (const auto &s : sections)
        if (!s.no_data) w.raw(s.data.data(), s.data.size());

    // Symbol table; auxiliary entries are filled with a recognisable pattern.
    for (const auto &s : symbols) {
        std::optional<uint32_t> off = s.name_offset;
        if (is_long_symbol_name(s)) off = string_offset(s.name);
        w.name(s.name, off);
        w.u32(s.value);
        w.u16(static_cast<uint16_t>(s.scnum));
        w.u16(s.type);
        w.u8(static_cast<uint8_t>(s.sclass));
        w.u8(s.numaux);
        // Each auxiliary entry is 18 bytes of 0xAA, written aux_written times when that is set, so
        // the file can disagree with the numaux field above.
        unsigned aux = s.aux_written ? *s.aux_written : s.numaux;
        for (unsigned a = 0; a < aux; ++a)
            for (int k = 0; k < 18; ++k)
                w.u8(0xAA);
    }

    // String table.
    if (write_strtab) {
        std::vector<unsigned char> data;
        if (strtab_data) {
            data = *strtab_data;
        } else {
            for (const auto &t : table_strings(*this)) {
                data.insert(data.end(), t.begin(), t.end());
                data.push_back(0);
            }
        }
        // The length counts its own 4 bytes; supplied strtab_data gets the same default length
        // unless strtab_length is set.
        w.u32(strtab_length ? *strtab_length : static_cast<uint32_t>(data.size() + 4));
        w.raw(data.data(), data.size());
    }

    out.insert(out.end(), tail.begin(), tail.end());
    // Truncation comes last and can cut into tail; a limit at or past the file's size leaves it
    // whole.
    if (truncate && *truncate < out.size()) out.resize(*truncate);
    return out;
}

void coff_builder::write(const std::string &path) const {
    std::vector<unsigned char> b = bytes();
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path);
    // An empty image writes nothing and counts as fully written.
    std::size_t n = b.empty() ? 0 : std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    if (n != b.size()) throw std::runtime_error("cannot write " + path);
}

std::vector<unsigned char> cinit_table(const std::vector<cinit_record> &records, bool big_endian,
                                       bool terminate) {
    std::vector<unsigned char> out;
    field_writer w{out, big_endian};
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Each record starts on a multiple of 8 from the table's start: a 3-byte record ends at 8
        // + 3 = 11, so the next one is padded to 16.
        while (out.size() % 8)
            out.push_back(0);
        w.u32(static_cast<uint32_t>(records[i].data.size()));
        w.u32(records[i].addr);
        w.raw(records[i].data.data(), records[i].data.size());
    }
    if (terminate) {
        while (out.size() % 8)
            out.push_back(0);
        w.u32(0);
    }
    return out;
}
