// Files written by the engine, read back by independent readers (srec_cat,
// and objcopy where it reads the format): same bytes at the same addresses.
#include "output_fixture.h"

#include <sstream>

namespace {

class InteropTest : public OutputTest {
  protected:
    // Skips every test in this suite when srec_cat cannot be found, since each test's read-back
    // needs it.
    void SetUp() override {
        OutputTest::SetUp();
        if (find_tool("srec_cat").empty())
            GTEST_SKIP() << "srec_cat not found (Debian package srecord): "
                            "written files are not read back by an independent reader";
    }
};

// Returns the first chars characters of each line, enough to compare record type, length and
// address while ignoring data and checksums.
std::vector<std::string> record_heads(const std::string &file, std::size_t chars) {
    std::vector<std::string> heads;
    std::istringstream in(file);
    std::string line;
    while (std::getline(in, line))
        heads.push_back(line.substr(0, chars));
    return heads;
}

// The formats each interop loop writes and then reads back.
const int readable_formats[] = {FMT_INTEL,     FMT_MOTOROLA,  FMT_MOTOROLA_S2, FMT_MOTOROLA_S3,
                                FMT_TEKTRONIX, FMT_ASCII_HEX, FMT_BINARY};

} // namespace

TEST_F(InteropTest, FourByteLanesInByteModeAcrossA64KiBBoundary) {
    const bytes_t first = noise(3000, 1), second = noise(100, 2);
    for (int format : readable_formats) {
        SCOPED_TRACE(out_formats[format].name);
        output_reset();
        conv_settings.byte_mode = true;
        // Byte mode with 1-byte ROM over 4-byte memory: four lanes, each file addressed by
        // memory-word index, so 0x3FF00 becomes 0xFFC0 and 0x50000 becomes 0x14000.
        use(format, 1, 4, ORDER_LS);
        put(0x3FF00, first); // lane addresses 0xFFC0 .. 0x1029D
        flush();
        put(0x50000, second); // lane addresses from 0x14000
        finish();
        for (int k = 0; k < 4; ++k) {
            image_t expected;
            // Binary files carry no addresses: each lane is packed from zero and the second run
            // follows the first directly.
            uint32_t at = format == FMT_BINARY ? 0 : 0xFFC0;
            // Lane k takes every fourth byte starting at index k.
            for (std::size_t i = static_cast<std::size_t>(k); i < first.size(); i += 4)
                expected[at++] = first[i];
            if (format != FMT_BINARY) at = 0x14000;
            for (std::size_t i = static_cast<std::size_t>(k); i < second.size(); i += 4)
                expected[at++] = second[i];
            expect_reads_back(path(k), format, expected);
        }
    }
}

TEST_F(InteropTest, SixteenBitLanesInByteMode) {
    const bytes_t data = noise(1024, 3);
    for (int format : readable_formats) {
        SCOPED_TRACE(out_formats[format].name);
        output_reset();
        conv_settings.byte_mode = true;
        conv_settings.datawidth = 4;
        coff_big_endian = true;
        // 2-byte ROM over 4-byte memory gives two lanes; 0x8000 in byte mode becomes word index
        // 0x2000.
        use(format, 2, 4, ORDER_MS);
        put(0x8000, data);
        finish();
        // File 0 holds the low half of each big-endian 32-bit value, file 1 the high half.
        for (int k = 0; k < 2; ++k) {
            image_t expected;
            uint32_t at = format == FMT_BINARY ? 0 : 0x2000;
            for (std::size_t i = 0; i < data.size(); i += 4) {
                // For k = 0 the pair is bytes 2 and 3 of each group of four, for k = 1 bytes 0 and
                // 1.
                expected[at++] = data[i + 2 - 2 * static_cast<std::size_t>(k)];
                expected[at++] = data[i + 3 - 2 * static_cast<std::size_t>(k)];
            }
            expect_reads_back(path(k), format, expected);
        }
    }
}

TEST_F(InteropTest, SingleLaneWithJumpsAndOddRomWords) {
    const bytes_t a = noise(77, 4), b = noise(33, 5);
    for (int format : readable_formats) {
        SCOPED_TRACE(out_formats[format].name);
        output_reset();
        // 2-byte ROM over 1-byte memory with odd start addresses and lengths, so the last word of
        // each run is short.
        use(format, 2, 1);
        put(0x1FFC1, a);
        put(0x30001, b);
        finish();
        image_t expected = image_at(format == FMT_BINARY ? 0 : 0x1FFC1, a);
        // Binary appends b right after a's 77 bytes.
        add_at(expected, format == FMT_BINARY ? 77 : 0x30001, b);
        expect_reads_back(path(0), format, expected);
    }
}

// ROM words wider than a record can count are carried on in further records,
// each at the address of its first byte; readers then see the plain image.
TEST_F(InteropTest, RomWordsWiderThanARecord) {
    const bytes_t data = noise(512, 6);
    // Intel records count at most 255 data bytes, so each 256-byte word becomes 255 bytes plus 1.
    // The first word at 0xFF80 ends at 0x1007F, past 64 KiB, so extended address 0x0001 precedes
    // the 1-byte record at 0x007F; the second word runs from 0x8000 to 0x017F.
    use(FMT_INTEL, 256, 1);
    put(0xFF80, data);
    auto files = finish();
    EXPECT_EQ(record_heads(files[0], 9),
              (std::vector<std::string>{":FFFF8000", ":02000004", ":01007F00", ":FF008000",
                                        ":01017F00", ":00000001"}));
    expect_reads_back(path(0), FMT_INTEL, image_at(0xFF80, data));

    output_reset();
    // In S3 the count 0xFF covers 4 address bytes, 250 data bytes and the checksum; the 6 bytes
    // left give count 0x0B at 0x1FA, then likewise 0x200 and 0x2FA.
    use(FMT_MOTOROLA_S3, 256, 1);
    put(0x100, data);
    files = finish();
    EXPECT_EQ(record_heads(files[0], 12),
              (std::vector<std::string>{"S00600004844", "S3FF00000100", "S30B000001FA",
                                        "S3FF00000200", "S30B000002FA", "S70500000000"}));
    expect_reads_back(path(0), FMT_MOTOROLA_S3, image_at(0x100, data));

    use(FMT_TEKTRONIX, 128, 1);
    put(0x100, bytes_t(data.begin(), data.begin() + 256));
    files = finish();
    // 120 + 8 bytes per 128-byte word: lengths 0xFE and 0x1E.
    std::vector<std::string> heads = record_heads(files[0], 3);
    // Lengths count characters: 0xFE = 254 = 14 + 240 hex digits for 120 bytes, 0x1E = 14 + 16 for
    // 8; %0E is the termination record.
    EXPECT_EQ(heads, (std::vector<std::string>{"%FE", "%1E", "%FE", "%1E", "%0E"}));
    expect_reads_back(path(0), FMT_TEKTRONIX,
                      image_at(0x100, bytes_t(data.begin(), data.begin() + 256)));
}
