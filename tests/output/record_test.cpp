// The shared record core: hex digits and the pure record-closing functions.
#include "output/record.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(RecordCore, HexEncodeWritesUpperCaseDigitPairsWithoutTerminator) {
    const unsigned char bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    char out[10];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(hex_encode(out, bytes, 4), 8);
    EXPECT_EQ(std::string(out, 10), "000FA5FF##");
}

TEST(RecordCore, PutHexWritesFixedDigitCount) {
    struct {
        uint32_t value;
        int digits;
        const char *text;
    } cases[] = {
        {0x1, 4, "0001"},
        {0xABCDE, 4, "BCDE"},
        {0x123456, 6, "123456"},
        {0xFEDCBA98, 8, "FEDCBA98"},
    };
    for (const auto &c : cases) {
        std::string line = "x";
        rec::put_hex(line, c.value, c.digits);
        EXPECT_EQ(line, std::string("x") + c.text);
    }
}

TEST(RecordCore, ClosingFunctionsFillCountAndChecksum) {
    struct {
        void (*close)(std::string &);
        const char *open;
        const char *closed;
    } cases[] = {
        {rec::intel_close, ":0000300002337A", ":0300300002337A1E\n"},
        {rec::intel_close,
         ":02000004"
         "0001",
         ":020000040001F9\n"},
        {rec::intel_close, ":00000000", ":0000000000\n"}, // hypothetical empty data record
        {rec::srec_close, "S1000000285F245F2212226A000424290008237C",
         "S1130000285F245F2212226A000424290008237C2A\n"},
        {rec::srec_close, "S30012345678ABCD", "S30712345678ABCD6C\n"},
        {rec::tek_close,
         "%00600800000100"
         "01020304",
         "%1662080000010001020304\n"},
        {rec::tek_close, "%0E800800000000", "%0E81E800000000\n"},
        {rec::qv_tagged_close, "K0000ZAZOZIDI9FFF0B0102B0304B0506",
         "K0000ZAZOZIDI9FFF0B0102B0304B05067F7F4F                                 ZAZOZIDI\n"},
    };
    for (const auto &c : cases) {
        std::string line = c.open;
        c.close(line);
        EXPECT_EQ(line, c.closed) << c.open;
    }
}

TEST(RecordCore, ChecksumSums) {
    EXPECT_EQ(rec::sum_hex_bytes(":0300300002337A", 1),
              0x03u + 0x00 + 0x30 + 0x00 + 0x02 + 0x33 + 0x7A);
    EXPECT_EQ(rec::sum_hex_digits("%1600080000", 1), 1u + 6 + 8);
    EXPECT_EQ(rec::sum_hex_digits("%FFab", 1), 15u + 15 + 10 + 11);
}
