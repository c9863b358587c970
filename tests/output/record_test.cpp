// The shared record core: hex digits, and every counted and tagged record
// closed with its count and checksum, driven through the writer protocol.
#include "output_fixture.h"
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

namespace {

// The text a context holds once its records are closed.
std::string text_of(const out_ctx &ctx) {
    return std::string(ctx.buf.data(), ctx.used);
}

} // namespace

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
        out_ctx ctx;
        rec::put_text(ctx, "x");
        rec::put_hex(ctx, c.value, c.digits);
        EXPECT_EQ(text_of(ctx), std::string("x") + c.text);
    }
}

// A record begun at `addr`, given `words` one OUT_DATA call each and ended:
// the writer fills in the count and checksum that the placeholders held.
TEST(RecordCore, ClosingFillsCountAndChecksum) {
    struct {
        int format;
        uint32_t addr;
        std::vector<bytes_t> words;
        const char *closed;
    } cases[] = {
        {FMT_INTEL, 0x30, {{0x02, 0x33, 0x7A}}, ":0300300002337A1E\n"},
        {FMT_INTEL, 0x10000, {}, ":020000040001F9\n:0000000000\n"}, // an empty data record
        {FMT_MOTOROLA_S1,
         0,
         {{0x28, 0x5F, 0x24, 0x5F, 0x22, 0x12, 0x22, 0x6A, 0x00, 0x04, 0x24, 0x29, 0x00, 0x08,
           0x23, 0x7C}},
         "S1130000285F245F2212226A000424290008237C2A\n"},
        {FMT_MOTOROLA_S3, 0x12345678, {{0xAB, 0xCD}}, "S30712345678ABCD6C\n"},
        {FMT_TEKTRONIX, 0x100, {{0x01, 0x02, 0x03, 0x04}}, "%1662080000010001020304\n"},
        {FMT_QV_TAGGED,
         0xFFF0,
         {{0x01, 0x02}, {0x03, 0x04}, {0x05, 0x06}},
         "K0000ZAZOZIDI9FFF0B0102B0304B05067F7F4F                                 ZAZOZIDI\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.closed);
        out_job job;
        job.format = c.format;
        job.addr = c.addr;
        out_ctx ctx;
        ctx.job = &job;
        const out_writer writer = out_formats[c.format].writer;
        if (c.format == FMT_QV_TAGGED) writer(OUT_FILE_BEGIN, ctx, nullptr, 0);
        writer(OUT_RECORD_BEGIN, ctx, nullptr, 0);
        for (const bytes_t &w : c.words) {
            writer(OUT_DATA, ctx, w.data(), static_cast<int>(w.size()));
            job.addr += static_cast<uint32_t>(w.size());
        }
        writer(OUT_RECORD_END, ctx, nullptr, 0);
        EXPECT_EQ(text_of(ctx), c.closed);
    }
}

TEST(RecordCore, TektronixTerminationCarriesTheEntryPoint) {
    struct {
        uint32_t entry;
        const char *record;
    } cases[] = {
        {0, "%0E81E800000000\n"},
        {0xFEDCBA98, "%0E87A8FEDCBA98\n"},
    };
    for (const auto &c : cases) {
        out_job job;
        job.format = FMT_TEKTRONIX;
        job.entry_point = c.entry;
        out_ctx ctx;
        ctx.job = &job;
        write_tektronix(OUT_FILE_END, ctx, nullptr, 0);
        EXPECT_EQ(text_of(ctx), c.record);
    }
}
