// Every record writer, byte for byte, driven through the output engine.
#include "output_fixture.h"

#include "diag/diag.h"
#include "support/coffgen.h"

#include <cstring>
#include <sstream>

namespace {

// Hex digit groups of `group` bytes, each followed by a space ("0001 0203 ").
std::string spaced(const bytes_t &b, std::size_t group = 1) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < b.size(); ++i) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
        // A space closes every full group and also the last, possibly short, group; with group 2
        // the bytes 00 01 02 give "0001 02 ", which is how expected lines are built for ROM words
        // and a short final word.
        if ((i + 1) % group == 0 || i + 1 == b.size()) s += ' ';
    }
    return s;
}

// Returns the n bytes of b starting at index from; the range is not checked, so callers keep from
// + n within b.size().
bytes_t slice(const bytes_t &b, std::size_t from, std::size_t n) {
    return bytes_t(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + n));
}

} // namespace

class FormatTest : public OutputTest {
  protected:
    // Writes one run into a single file of the format: the file holds exactly
    // `file`, and every independent reader finds the run at addr.
    void expect_one_run(int format, uint32_t addr, const bytes_t &run, const std::string &file) {
        // ROM and memory width are both one byte, so the range has a single lane and a single file
        // that takes the run unsplit.
        use(format, 1, 1);
        put(addr, run);
        // Comparing the whole file string checks every header, record and terminator byte for
        // byte, not just the data.
        EXPECT_EQ(finish()[0], file);
        expect_reads_back(path(0), format, image_at(addr, run));
    }
};

// ---- Extended Tektronix --------------------------------------------------

TEST_F(FormatTest, TektronixWorkedExampleAndTerminationRecord) {
    // Worked record: length 0x16 is the 22 characters after the percent sign (2 length, 1 type, 2
    // checksum, 1 address length, 8 address, 8 data), type 6 is data, and checksum 0x20 is the sum
    // of every other hex digit: 1+6+6+8 for the fields, 1 for the address and 1+2+3+4 for the data
    // give 32. The type-8 termination record has no data, so its length is 0x0E.
    expect_one_run(FMT_TEKTRONIX, 0x100, {1, 2, 3, 4},
                   "%1662080000010001020304\n"
                   "%0E81E800000000\n");
}

TEST_F(FormatTest, TektronixRecordsHold32BytesAndEndWithTheEntryPoint) {
    // The entry point appears only in the type-8 termination record, where the previous test shows
    // zeros.
    coff_entry = 0x1234ABCD;
    // 40 bytes give one full 32-byte record (length 0x4E = 14 + 64 digits) and one of 8 bytes at
    // 0x80000020 (length 0x1E = 14 + 16).
    expect_one_run(
        FMT_TEKTRONIX, 0x80000000, counting(40),
        "%4E628880000000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\n"
        "%1E6538800000202021222324252627\n"
        "%0E85681234ABCD\n");
}

// ---- Intel ---------------------------------------------------------------

TEST_F(FormatTest, IntelAcrossA64KiBBoundary) {
    // The run starts 16 bytes below 0x20000: an extended linear address record sets the upper half
    // 0x0001 before the record at 0xFFF0, and one with 0x0002 comes before the rest at 0x0000, so
    // no record crosses the 64 KiB line.
    expect_one_run(FMT_INTEL, 0x1FFF0, counting(32, 0xA0),
                   ":020000040001F9\n"
                   ":10FFF000A0A1A2A3A4A5A6A7A8A9AAABACADAEAF89\n"
                   ":020000040002F8\n"
                   ":10000000B0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF78\n"
                   ":00000001FF\n");
}

TEST_F(FormatTest, IntelBelow64KiBHasNoExtendedAddressRecord) {
    // At 0x100 the upper half is zero, so data records start at once; 40 bytes fill one 32-byte
    // (0x20) record and leave 8 at 0x120.
    expect_one_run(FMT_INTEL, 0x100, counting(40, 0x10),
                   ":20010000101112131415161718191A1B1C1D1E1F202122232425262728292A2B2C2D2E2FEF\n"
                   ":0801200030313233343536373B\n"
                   ":00000001FF\n");
}

TEST_F(FormatTest, IntelDataAtAddressZeroStartsItsOwnRecord) {
    // Checksum: 02+00+00+00+DE+AD = 0x18D, low byte 0x8D, two's complement 0x73. No extended
    // address record precedes it.
    expect_one_run(FMT_INTEL, 0, {0xDE, 0xAD},
                   ":02000000DEAD73\n"
                   ":00000001FF\n");
}

// ---- Motorola-S ------------------------------------------------------------

TEST_F(FormatTest, MotorolaHeaderRecordsAndTerminators) {
    struct {
        int format;
        uint32_t addr;
        const char *file;
    } cases[] = {
        {FMT_MOTOROLA, 0x12345678, "S00600004844521B\nS30712345678ABCD6C\nS70500000000FA\n"},
        {FMT_MOTOROLA_S1, 0x10, "S00600004844521B\nS1050010ABCD72\nS9030000FC\n"},
        {FMT_MOTOROLA_S2, 0x123456, "S00600004844521B\nS206123456ABCDE5\nS804000000FB\n"},
        {FMT_MOTOROLA_S3, 0x12345678, "S00600004844521B\nS30712345678ABCD6C\nS70500000000FA\n"},
    };
    // FMT_MOTOROLA writes the same S3 records and S7 terminator as FMT_MOTOROLA_S3, and each
    // variant ends with the terminator of its address width. S1 checksum: 05+00+10+AB+CD = 0x18D,
    // ones' complement of 0x8D is 0x72.
    for (const auto &c : cases) {
        SCOPED_TRACE(out_formats[c.format].name);
        // Each case starts from reset engine state with the range's files marked closed, so the
        // earlier case's records do not carry into this one.
        output_reset();
        range.files_open = false;
        expect_one_run(c.format, c.addr, {0xAB, 0xCD}, c.file);
    }
}

TEST_F(FormatTest, MotorolaFullRecordSizesPerVariantAndWordWidth) {
    // Data bytes of the first record when 64 bytes are written in one run.
    struct {
        int format;
        int width;
        unsigned bytes;
    } cases[] = {
        {FMT_MOTOROLA_S1, 1, 31}, {FMT_MOTOROLA_S1, 2, 32}, {FMT_MOTOROLA_S1, 4, 32},
        {FMT_MOTOROLA_S2, 1, 30}, {FMT_MOTOROLA_S2, 2, 30}, {FMT_MOTOROLA_S2, 4, 32},
        {FMT_MOTOROLA_S3, 1, 29}, {FMT_MOTOROLA_S3, 2, 30}, {FMT_MOTOROLA_S3, 4, 32},
        {FMT_MOTOROLA, 1, 29},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(out_formats[c.format].name) + " width " + std::to_string(c.width));
        output_reset();
        // ROM and memory width are equal, giving one file; the width changes how many data bytes a
        // full record takes.
        use(c.format, c.width, c.width);
        put(0x400, counting(64));
        auto files = finish();
        // Skips the S0 header line so that record is the first data record.
        std::size_t first = files[0].find('\n') + 1;
        std::string record = files[0].substr(first, files[0].find('\n', first) - first);
        // The type digit gives the address size: S1 has 2 bytes, S2 3, S3 4.
        unsigned addr_bytes = static_cast<unsigned>(record[1] - '0') + 1;
        // The count field covers address, data and checksum, e.g. S1 at width 1: 2 + 31 + 1 = 34 =
        // 0x22.
        EXPECT_EQ(std::stoul(record.substr(2, 2), nullptr, 16), addr_bytes + c.bytes + 1) << record;
        expect_reads_back(path(0), c.format, image_at(0x400, counting(64)));
    }
}

TEST_F(FormatTest, MotorolaS1TruncatesWithOneWarningPerSection) {
    use(FMT_MOTOROLA_S1, 1, 1);
    // Two sections show the truncation warning is given once per section, not once per cut
    // address.
    sect_spec first, second;
    first.name = "first";
    second.name = "second";
    testing::internal::CaptureStderr();
    cur_sect = &first;
    put(0x12345, {1, 2});
    put(0x12400, {3}); // a jump in the same section: no second warning
    cur_sect = &second;
    // Closes the open record before the section changes, so the next put begins a new record under
    // the second section.
    flush();
    put(0x13456, {4, 5});
    auto files = finish();
    std::string err = testing::internal::GetCapturedStderr();
    // Addresses keep only their low 16 bits: 0x12345 is written at 0x2345, 0x12400 at 0x2400 in
    // its own record, 0x13456 at 0x3456.
    EXPECT_EQ(files[0], "S00600004844521B\n"
                        "S105234501028F\n"
                        "S104240003D4\n"
                        "S1053456040567\n"
                        "S9030000FC\n");
    // The warning shows the full address before the cut.
    EXPECT_EQ(err, ">> WARNING: address 0x00012345 exceeds 4 digits - truncated (use -m or -m2)\n"
                   ">> WARNING: address 0x00013456 exceeds 4 digits - truncated (use -m or -m2)\n");
    image_t img = image_at(0x2345, {1, 2});
    add_at(img, 0x2400, {3});
    add_at(img, 0x3456, {4, 5});
    // The reader sees the cut addresses, not the requested ones.
    expect_reads_back(path(0), FMT_MOTOROLA_S1, img);
}

TEST_F(FormatTest, MotorolaS1WarnsOnlyWithACurrentSection) {
    use(FMT_MOTOROLA_S1, 1, 1);
    testing::internal::CaptureStderr();
    // This test sets no current section, and stderr must stay empty although the address is still
    // too wide.
    put(0x12345, {1, 2});
    finish();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(FormatTest, MotorolaS2CutsAddressesAbove24BitsWithAWarning) {
    use(FMT_MOTOROLA_S2, 1, 1);
    sect_spec s;
    cur_sect = &s;
    testing::internal::CaptureStderr();
    // 0x01123456 keeps its low 24 bits, 0x123456, as S2 has three address bytes.
    put(0x01123456, {0xAB, 0xCD});
    auto files = finish();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              ">> WARNING: address 0x01123456 exceeds 6 digits - truncated (use -m or -m3)\n");
    EXPECT_EQ(files[0], "S00600004844521B\nS206123456ABCDE5\nS804000000FB\n");
    expect_reads_back(path(0), FMT_MOTOROLA_S2, image_at(0x123456, {0xAB, 0xCD}));
}

// ---- QV-Tagged -------------------------------------------------------------

TEST_F(FormatTest, QvTaggedLinesAre80CharactersWithHeaderAndAddressFirst) {
    // Width 2 is the format's smallest ROM width, so data go out as B-tagged 16-bit words.
    use(FMT_QV_TAGGED, 2, 2);
    put(0x100, counting(40));
    auto files = finish();
    // The first line opens with the K header and a 9-tagged address; each line is padded with
    // spaces to 72 characters and ends with ZAZOZIDI, and the file ends with a colon line.
    EXPECT_EQ(files[0],
              "K0000ZAZOZIDI90100B0001B0203B0405B0607B0809B0A0BB0C0DB0E0FB10117F199F   ZAZOZIDI\n"
              "B1213B1415B1617B1819B1A1BB1C1DB1E1FB2021B2223B2425B26277F3D8F           ZAZOZIDI\n"
              ":\n");
}

TEST_F(FormatTest, QvTaggedEveryLineIs80CharactersAndAddressesAreCut) {
    use(FMT_QV_TAGGED, 2, 2);
    // 200 bytes at 0x12340, then after a flush a jump to 0x20000 with 100 bytes.
    put(0x12340, counting(200));
    flush();
    put(0x20000, counting(100));
    auto files = finish();
    std::istringstream in(files[0]);
    std::string line;
    int lines = 0;
    // Counts every line before the closing colon line.
    while (std::getline(in, line) && line != ":") {
        ++lines;
        EXPECT_EQ(line.size(), 80u) << line;
        EXPECT_EQ(line.substr(72), "ZAZOZIDI");
    }
    // 100 words: 9 after the header, then 7 lines of 13; after the jump 50
    // words: 12 after the address tag, then 13, 13 and 12.
    EXPECT_EQ(lines, 8 + 4);
    // Addresses are written with four digits: 0x12340 appears as 2340 after the 9 tag.
    EXPECT_EQ(files[0].substr(0, 18), "K0000ZAZOZIDI92340");
    // After the jump 0x20000 likewise becomes 0000, followed by the first word.
    EXPECT_NE(files[0].find("90000B0001"), std::string::npos);
}

TEST_F(FormatTest, QvTaggedOddByteGetsStarTag) {
    use(FMT_QV_TAGGED, 1, 1); // below the format's minimum, to reach the single-byte tag
    put(0x10, {1, 2, 3});
    auto files = finish();
    // Each lone byte is written with a star tag instead of the B tag used for 16-bit words.
    EXPECT_EQ(files[0],
              "K0000ZAZOZIDI90010*01*02*037F9ACF                                       ZAZOZIDI\n"
              ":\n");
}

// ---- ASCII-Hex and QV-TXT --------------------------------------------------

TEST_F(FormatTest, AsciiHex24BytesALineBetweenStxAndEtx) {
    use(FMT_ASCII_HEX, 1, 1);
    put(0x100, counting(30));
    auto files = finish();
    // An STX line, an address line, 24 bytes a line each followed by a space, then ETX with no
    // line end after it.
    EXPECT_EQ(files[0], "\x02\n$A0100,\n" + spaced(slice(counting(30), 0, 24)) + "\n" +
                            spaced(slice(counting(30), 24, 6)) + "\n\x03");
    // Offset 10 skips STX, newline, $A0100, and newline (1 + 1 + 7 + 1), landing on the first data
    // byte.
    EXPECT_EQ(files[0].substr(10, 6), "00 01 ");
    expect_reads_back(path(0), FMT_ASCII_HEX, image_at(0x100, counting(30)));
}

TEST_F(FormatTest, AsciiHexAtAddressZeroHasNoAddressLineAndWideAddressesGrow) {
    use(FMT_ASCII_HEX, 1, 1);
    put(0, {0xAA});
    flush();
    put(0x12345, {0xBB});
    auto files = finish();
    // Data at address zero get no $A line, and 0x12345 is written with all five digits it needs.
    EXPECT_EQ(files[0], "\x02\nAA \n$A12345,\nBB \n\x03");
    image_t img = image_at(0, {0xAA});
    add_at(img, 0x12345, {0xBB});
    expect_reads_back(path(0), FMT_ASCII_HEX, img);
}

TEST_F(FormatTest, QvTxt16BytesALineEndingWithQ) {
    use(FMT_QV_TXT, 1, 1);
    put(0x8000, counting(20));
    flush();
    // After the jump a new @ line carries the address, here five digits; the file ends with q.
    put(0x10000, {0xFF});
    auto files = finish();
    // 20 bytes give one full 16-byte line and one of 4.
    EXPECT_EQ(files[0], "@8000\n"
                        "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n"
                        "10 11 12 13 \n"
                        "@10000\n"
                        "FF \n"
                        "q\n");
}

TEST_F(FormatTest, QvTxtContiguousSectionsShareLines) {
    use(FMT_QV_TXT, 1, 1);
    put(0, {1, 2});
    put(2, {3}); // no jump and no flush: the line goes on
    auto files = finish();
    // The two puts meet at address 2, so the bytes run on in one line, and data at address 0 get
    // no @ line.
    EXPECT_EQ(files[0], "01 02 03 \nq\n");
}

// ---- Generic ---------------------------------------------------------------

TEST_F(FormatTest, GenericLineWidthsPerWordSizeAndOlength) {
    struct {
        int width;
        int olength;
        std::size_t per_line; // ROM words on a full line
    } cases[] = {
        {1, 20, 20}, {2, 20, 19}, {4, 20, 11}, {1, 4, 4}, {2, 3, 3}, {4, 50, 11},
    };
    // Four-byte words give 11 per line at olength 20 and at 50, while one-byte words follow
    // olength exactly (20, 4).
    for (const auto &c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + " olength " + std::to_string(c.olength));
        use(FMT_GENERIC, c.width, c.width);
        conv_settings.olength = c.olength;
        const std::size_t w = static_cast<std::size_t>(c.width);
        // One word more than a full line, so the second line holds exactly one word.
        const bytes_t data = counting(w * (c.per_line + 1));
        put(0x10, data);
        auto files = finish();
        char second[16];
        // Address of the second line as four lowercase hex digits and a tab, e.g. width 2, olength
        // 20: 0x10 + 19 * 2 = 0x36.
        std::snprintf(second, sizeof second, "%04zx\t", 0x10 + c.per_line * w);
        EXPECT_EQ(files[0], "ADDRESS\tDATA\n-------\t----\n0010\t" +
                                spaced(slice(data, 0, c.per_line * w), w) + "\n" + second +
                                spaced(slice(data, c.per_line * w, w), w) + "\n");
    }
}

TEST_F(FormatTest, GenericEveryLineCarriesItsAddress) {
    use(FMT_GENERIC, 1, 1);
    put(0x10, {1, 2});
    flush();
    put(0x12, {3}); // contiguous, but after a section boundary
    flush();
    put(0x12345, {4});
    auto files = finish();
    // Each flush starts a new line with its own address, even for the contiguous 0x12; 0x12345
    // takes five digits.
    EXPECT_EQ(files[0], "ADDRESS\tDATA\n-------\t----\n"
                        "0010\t01 02 \n"
                        "0012\t03 \n"
                        "12345\t04 \n");
}

// ROM 2 bytes over 1-byte memory: three bytes make one full word 0102 and a short last word 03.
TEST_F(FormatTest, GenericShortFinalRomWord) {
    use(FMT_GENERIC, 2, 1);
    put(0x20, {1, 2, 3});
    auto files = finish();
    EXPECT_EQ(files[0], "ADDRESS\tDATA\n-------\t----\n0020\t0102 03\n");
}

// ---- Binary ----------------------------------------------------------------

TEST_F(FormatTest, BinaryConcatenatesSectionsWithoutGaps) {
    use(FMT_BINARY, 1, 1);
    put(0x100, {0x00, 0x0A, 0x0D});
    flush();
    put(0x200, {0x1A, 0xFF});
    auto files = finish();
    // Only the bytes are written, back to back: the jump from 0x103 to 0x200 leaves no fill, and
    // newline, carriage return and 0x1A pass unchanged.
    EXPECT_EQ(files[0], std::string("\x00\x0A\x0D\x1A\xFF", 5));
    // The reader sees one image starting at offset zero.
    expect_reads_back(path(0), FMT_BINARY, image_at(0, {0x00, 0x0A, 0x0D, 0x1A, 0xFF}));
}

// ---- DEBUG -----------------------------------------------------------------

TEST_F(FormatTest, DebugWordsPerLine) {
    struct {
        int width;
        std::size_t per_line;
    } cases[] = {{1, 16}, {2, 10}, {4, 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        use(FMT_DEBUG, c.width, c.width);
        const std::size_t w = static_cast<std::size_t>(c.width);
        // Two words past a full line, so the second line holds two.
        const bytes_t data = counting(w * (c.per_line + 2));
        put(0x20, data);
        auto files = finish();
        char second[32];
        // Eight lowercase hex digits, e.g. width 2: 0x20 + 10 * 2 = 0x34.
        std::snprintf(second, sizeof second, "ADDR:%08zx: DATA:", 0x20 + c.per_line * w);
        EXPECT_EQ(files[0], "*** FILE HEADER ***\nADDR:00000020: DATA:" +
                                spaced(slice(data, 0, c.per_line * w), w) + ":END:\n" + second +
                                spaced(slice(data, c.per_line * w, 2 * w), w) +
                                ":END:\n*** FILE FOOTER ***\n");
    }
}

TEST_F(FormatTest, DebugLiteralDump) {
    use(FMT_DEBUG, 2, 2);
    put(0xABC0, {0x12, 0x34, 0x56, 0x78});
    auto files = finish();
    // Each two-byte ROM word is printed as one group after an eight-digit lowercase address.
    EXPECT_EQ(files[0], "*** FILE HEADER ***\n"
                        "ADDR:0000abc0: DATA:1234 5678 :END:\n"
                        "*** FILE FOOTER ***\n");
}

// ---- Format table ----------------------------------------------------------

// Through the program: each format option names its format, gives its files
// their extension, one per lane of the default 32-bit memory (QV-Tagged's
// 16-bit smallest ROM width makes two lanes; Binary and QV-TXT set 8-bit
// widths), and starts the first file with the format's own header and record.
TEST(FormatTable, EachFormatOptionGivesItsNameExtensionAndFirstRecord) {
    struct {
        const char *option;
        const char *name;
        std::vector<std::string> files;
        const char *start; // the first file begins with this
    } rows[] = {
        {"--d", "DEBUG", {"prog.d0", "prog.d1", "prog.d2", "prog.d3"},
         "*** FILE HEADER ***\nADDR:00000100: DATA:12 9A :END:\n"},
        {"-i", "Intel", {"prog.i0", "prog.i1", "prog.i2", "prog.i3"}, ":02010000129A51\n"},
        {"-m", "Motorola-S", {"prog.m0", "prog.m1", "prog.m2", "prog.m3"},
         "S00600004844521B\nS30700000100129A4B\n"},
        {"-m1", "Motorola-S1", {"prog.m0", "prog.m1", "prog.m2", "prog.m3"},
         "S00600004844521B\nS1050100129A4D\n"},
        {"-m2", "Motorola-S2", {"prog.m0", "prog.m1", "prog.m2", "prog.m3"},
         "S00600004844521B\nS206000100129A4C\n"},
        {"-m3", "Motorola-S3", {"prog.m0", "prog.m1", "prog.m2", "prog.m3"},
         "S00600004844521B\nS30700000100129A4B\n"},
        {"-t", "QV-Tagged", {"prog.t0", "prog.t1"}, "K0000ZAZOZIDI90100B3412BBC9A7"},
        {"-x", "Extended Tektronix", {"prog.x0", "prog.x1", "prog.x2", "prog.x3"},
         "%12628800000100129A\n"},
        {"-a", "ASCII-Hex", {"prog.a0", "prog.a1", "prog.a2", "prog.a3"},
         "\x02\n$A0100,\n12 9A \n"},
        {"--b", "Generic", {"prog.s0", "prog.s1", "prog.s2", "prog.s3"},
         "ADDRESS\tDATA\n-------\t----\n0100\t12 9A \n"},
        {"-b", "Binary", {"prog.b0"}, "\x12\x34\x56\x78\x9A\xBC\xDE\xF0"},
        {"--qv_txt", "QV-TXT", {"prog.txt"}, "@0100\n12 34 56 78 9A BC DE F0 \n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.option);
        // Each row runs the program in a fresh directory holding one object file with 8 bytes of
        // .text at 0x100.
        scratch_dir dir;
        coff_builder b;
        b.add_section(".text", 0x100, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
        b.write(dir.file("prog.out"));
        // Only the format option is given, so the widths are the defaults the comment above
        // describes.
        run_result r = run_romcast({row.option, "prog.out"}, dir.path);
        EXPECT_EQ(r.status, 0);
        // The progress text names the format and the section copied.
        EXPECT_EQ(r.out, "Translating prog.out to " + std::string(row.name) +
                             " format...\n   \"prog.out\"   ==> .text\n");
        std::vector<std::string> made;
        // Every file but the input is output; names and order must match the row.
        for (const std::string &f : list_files(dir.path))
            if (f != "prog.out") made.push_back(f);
        EXPECT_EQ(made, row.files);
        // Binary output is read in binary mode so its bytes are compared unaltered.
        const bool binary = std::strcmp(row.name, "Binary") == 0;
        // Only the row's prefix is compared; the rest of each file is not checked here.
        EXPECT_EQ(read_output(binary, dir.file(row.files[0])).substr(0, std::strlen(row.start)),
                  row.start);
    }
}

// ---- ROM words wider than a 100-character line -----------------------------

TEST_F(FormatTest, WideRomWordsGrowTheLineWhole) {
    const bytes_t data = counting(128);
    // 64-byte ROM words are wider than a line holds; each line still takes one whole word, so two
    // words give two lines.
    use(FMT_DEBUG, 64, 64);
    put(0, data);
    auto files = finish();
    EXPECT_EQ(files[0], "*** FILE HEADER ***\n"
                        "ADDR:00000000: DATA:" +
                            spaced(slice(data, 0, 64), 64) +
                            ":END:\n"
                            "ADDR:00000040: DATA:" +
                            spaced(slice(data, 64, 64), 64) +
                            ":END:\n"
                            "*** FILE FOOTER ***\n");

    // Generic behaves alike: one 64-byte word per line, at 0000 and 0040.
    use(FMT_GENERIC, 64, 64);
    put(0, data);
    files = finish();
    EXPECT_EQ(files[0], "ADDRESS\tDATA\n-------\t----\n"
                        "0000\t" +
                            spaced(slice(data, 0, 64), 64) +
                            "\n"
                            "0040\t" +
                            spaced(slice(data, 64, 64), 64) + "\n");
}
