/*
 * Test support for the output engine: an OutputTest fixture that aims the engine at one hand-built
 * ROM range, plus readers that turn a written file back into a byte-address image. SetUp resets
 * the engine and points cur_range at the fixture's range. A test then calls use() to pick the
 * format and widths, put() or flush() to write, and finish() to close and collect the files.
 * read_with_srec_cat and read_with_objcopy have the outside tool convert a file to S-records and
 * parse them with parse_srecords, so both end in the same image_t form that expect_reads_back
 * compares.
 */
#include "output_fixture.h"

#include <cstdlib>
#include <sstream>

void OutputTest::SetUp() {
    set_defaults();
    output_reset();
    conv_settings = conv_settings_t{};
    coff_big_endian = false;
    coff_entry = 0;
    cur_sect = nullptr;
    // put() and the out_* calls work on cur_range, so it must point at the fixture's range before
    // any test writes.
    cur_range = &range;
}

void OutputTest::TearDown() {
    // Closes files left open by a test that never reached finish().
    if (range.files_open) out_close_files();
    cur_range = nullptr;
    cur_sect = nullptr;
}

void OutputTest::use(int format, int romwidth, int memwidth, int order) {
    conv_settings.format = format;
    conv_settings.order = order;
    std::snprintf(range.name, sizeof range.name, "TEST");
    range.origin = 0;
    range.end = 0xFFFFFFFFu;
    range.romwidth = romwidth;
    range.memwidth = memwidth;
    // One file per ROM word across the memory width: romwidth 8 and memwidth 32 give 32 / 8 = 4
    // files, f0 to f3. A romwidth equal to or above memwidth gives one file.
    range.nfiles = romwidth < memwidth ? memwidth / romwidth : 1;
    range.files.clear();
    for (int i = 0; i < range.nfiles; ++i)
        range.files.push_back(dir.file("f" + std::to_string(i)));
}

void OutputTest::put(uint32_t addr, const bytes_t &bytes) {
    // Works on a copy because the out_* calls take a mutable buffer and bytes is const.
    bytes_t run = bytes;
    cur_range->cur_addr = addr;
    out_order_bytes(run.data(), static_cast<uint32_t>(run.size()));
    out_write_units(run.data(), static_cast<uint32_t>(run.size()));
}

std::vector<std::string> OutputTest::finish() {
    out_close_files();
    std::vector<std::string> contents;
    for (const std::string &f : range.files)
        contents.push_back(read_output(conv_settings.format == FMT_BINARY, f));
    return contents;
}

image_t image_at(uint32_t addr, const bytes_t &bytes) {
    image_t img;
    add_at(img, addr, bytes);
    return img;
}

void add_at(image_t &img, uint32_t addr, const bytes_t &bytes) {
    for (unsigned char b : bytes)
        img[addr++] = b;
}

namespace {

unsigned hex_value(const std::string &s, std::size_t pos, std::size_t digits) {
    return static_cast<unsigned>(std::stoul(s.substr(pos, digits), nullptr, 16));
}

// Both readers are asked for S-records, which this parses: S1/S2/S3 data only.
std::optional<image_t> parse_srecords(const std::string &text) {
    image_t img;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 4 || line[0] != 'S') continue;
        int type = line[1] - '0';
        if (type < 1 || type > 3) continue;
        // Address bytes are type + 1, so S1 has 2 (4 digits), S2 has 3 and S3 has 4.
        std::size_t addr_digits = 2 * static_cast<std::size_t>(type + 1);
        unsigned count = hex_value(line, 2, 2);
        uint32_t addr = hex_value(line, 4, addr_digits);
        // The count covers address, data and checksum bytes. For S1 with count 0x13, ndata = 19 -
        // 2 - 1 = 16 data bytes.
        std::size_t ndata = count - (addr_digits / 2) - 1;
        for (std::size_t i = 0; i < ndata; ++i)
            img[addr + static_cast<uint32_t>(i)] =
                static_cast<unsigned char>(hex_value(line, 4 + addr_digits + 2 * i, 2));
    }
    return img;
}

// The name each independent reader gives a format, or nullptr where it has
// none. objcopy's tekhex reader makes sections only from symbol records, so
// files of data records alone (ours) read as empty: Extended Tektronix goes to
// srec_cat only.
struct reader_names {
    const char *srec_cat;
    const char *objcopy;
};

reader_names readers_of(int format) {
    static const std::map<int, reader_names> names = {
        {FMT_INTEL, {"-Intel", "ihex"}},          {FMT_MOTOROLA, {"-Motorola", "srec"}},
        {FMT_MOTOROLA_S1, {"-Motorola", "srec"}}, {FMT_MOTOROLA_S2, {"-Motorola", "srec"}},
        {FMT_MOTOROLA_S3, {"-Motorola", "srec"}}, {FMT_TEKTRONIX, {"-Tektronix_Extended", nullptr}},
        {FMT_ASCII_HEX, {"-Ascii_Hex", nullptr}}, {FMT_BINARY, {"-Binary", "binary"}},
    };
    auto it = names.find(format);
    // An unknown format gets no reader names, so both readers return nullopt and nothing is
    // compared.
    return it == names.end() ? reader_names{nullptr, nullptr} : it->second;
}

} // namespace

std::optional<image_t> read_with_srec_cat(const std::string &path, int format) {
    std::string tool = find_tool("srec_cat");
    const char *fmt = readers_of(format).srec_cat;
    // A missing tool or a format it cannot read is passed over quietly. Only a refusal by the tool
    // counts as a failure.
    if (tool.empty() || !fmt) return std::nullopt;
    // srec_cat writes S-records to standard output, and -address-length=4 makes them S3, so any
    // 32-bit address fits the parser.
    run_result r = run_program(tool, {path, fmt, "-o", "-", "-Motorola", "-address-length=4"}, "/");
    if (r.status != 0) {
        ADD_FAILURE() << "srec_cat refused " << path << ": " << r.err;
        return std::nullopt;
    }
    return parse_srecords(r.out);
}

std::optional<image_t> read_with_objcopy(const std::string &path, int format) {
    std::string tool = find_tool("objcopy");
    const char *fmt = readers_of(format).objcopy;
    if (tool.empty() || !fmt) return std::nullopt;
    // objcopy writes to a file beside the input. That file is read back and then removed.
    std::string out = path + ".objcopy.srec";
    run_result r = run_program(tool, {"-I", fmt, "-O", "srec", path, out}, "/");
    if (r.status != 0) {
        ADD_FAILURE() << "objcopy refused " << path << ": " << r.err;
        return std::nullopt;
    }
    std::string text = read_file(out);
    std::remove(out.c_str());
    return parse_srecords(text);
}

void expect_reads_back(const std::string &path, int format, const image_t &expected) {
    SCOPED_TRACE("reading back " + path);
    // Each reader that returns an image is checked on its own, so a file may be checked by two
    // readers, one, or none.
    if (auto img = read_with_srec_cat(path, format)) {
        EXPECT_EQ(*img, expected) << "srec_cat";
    }
    if (auto img = read_with_objcopy(path, format)) {
        EXPECT_EQ(*img, expected) << "objcopy";
    }
}
