// COFF fixture generator: builds input files for the reader, the selection,
// the image builder and end-to-end tests from a few readable lines.
//
//   coff_builder b;                       // layout 0x00C2, little-endian headers
//   b.entry = 0x100;                      // writes the 28-byte optional header
//   b.add_section(".text", 0x1000, {1, 2, 3, 4});
//   b.add_symbol("_c_int00", 0x1000);     // C_EXT by default
//   b.write(dir.file("prog.out"));
//
// File layout: file header, optional header, section headers, raw data of
// every section (in section order), symbol table, string table. Every field
// has a sound default; the std::optional fields override what is computed, to
// write corrupt or unusual files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr uint16_t COFF_F_BIG_ENDIAN = 0x0200; // f_flags: target data big-endian

struct coff_section_def {
    std::string name; // inline up to 8 chars; longer: string table (48-byte layout),
                      // cut to 8 characters in the 40-byte layouts
    uint32_t paddr = 0;
    uint32_t vaddr = 0;
    std::vector<unsigned char> data; // raw bytes written to the file
    uint32_t flags = 0;              // STYP_COPY, STYP_DSECT, STYP_NOLOAD, ...
    uint16_t page = 0;               // only the low byte in the 40-byte layouts
    bool no_data = false;            // s_scnptr 0, data not written (s_size still data.size())
    // Fields the reader widens but never uses.
    uint32_t relptr = 0, lnnoptr = 0, nreloc = 0, nlnno = 0;
    uint16_t reserved = 0;
    // Escape hatches.
    std::optional<uint32_t> size;        // s_size instead of data.size()
    std::optional<uint32_t> scnptr;      // s_scnptr instead of the data's position
    std::optional<uint32_t> name_offset; // write 4 zero bytes + this offset as the name
};

struct coff_symbol_def {
    std::string name; // inline up to 8 chars; longer: string table
    uint32_t value = 0;
    int16_t scnum = 1;
    uint16_t type = 0;
    int8_t sclass = 2; // C_EXT
    uint8_t numaux = 0;
    // Escape hatches.
    std::optional<uint32_t> name_offset; // write 4 zero bytes + this offset as the name
    std::optional<unsigned> aux_written; // aux entries actually written (default numaux)
    bool force_strtab = false;           // put even a short name into the string table
};

struct coff_builder {
    uint16_t magic = 0x00C2; // 0x00C0, 0x00C1, 0x00C2, 0x0099, or anything for tests
    bool swapped = false;    // header byte order big-endian
    uint16_t target = 0x0099;
    uint16_t flags = 0; // f_flags; COFF_F_BIG_ENDIAN for big-endian target data
    uint32_t timdat = 0;
    std::optional<uint32_t> entry; // writes the 28-byte optional header with this entry point
    std::vector<coff_section_def> sections;
    std::vector<coff_symbol_def> symbols;
    // Strings placed first in the string table, in order (offsets from 4 on),
    // before the long names of sections and symbols.
    std::vector<std::string> strings;
    bool write_strtab = true; // false: nothing after the symbol table

    // Escape hatches: override what the header says or how the file ends.
    std::optional<uint16_t> opthdr;        // f_opthdr; that many bytes follow the file header
    std::optional<uint16_t> nscns;         // f_nscns
    std::optional<uint32_t> symptr;        // f_symptr
    std::optional<uint32_t> nsyms;         // f_nsyms
    std::optional<uint32_t> strtab_length; // the string table's length field
    std::optional<std::vector<unsigned char>> strtab_data; // raw table data after the length
    std::optional<std::size_t> truncate;                   // cut the file to this many bytes
    std::vector<unsigned char> tail;                       // bytes appended at the very end

    // Convenience adders; they return the new record for further settings.
    coff_section_def &add_section(const std::string &name, uint32_t vaddr,
                                  std::vector<unsigned char> data, uint32_t flags = 0);
    coff_symbol_def &add_symbol(const std::string &name, uint32_t value, int8_t sclass = 2,
                                uint8_t numaux = 0);

    int file_header_size() const;    // 20 or 22
    int section_header_size() const; // 40 or 48
    // Offset of a string in the table as bytes() writes it (strings first, then
    // long section names, then long symbol names); 0 when absent.
    uint32_t string_offset(const std::string &s) const;

    std::vector<unsigned char> bytes() const;
    void write(const std::string &path) const;
};

// One .cinit record: byte count and target address, then the data.
struct cinit_record {
    uint32_t addr;
    std::vector<unsigned char> data;
};

// Encodes records as a .cinit table: header words in the target byte order,
// each record padded to a multiple of 8, then a zero word when terminate.
std::vector<unsigned char> cinit_table(const std::vector<cinit_record> &records, bool big_endian,
                                       bool terminate = true);
