// The writers' run path gives exactly the records of word-by-word OUT_DATA calls.
#include "output_fixture.h"

namespace {

// One layout to write both ways. lead is the number of words written singly before the rest go as
// a single run.
struct run_case {
    int format;
    int width;       // bytes per ROM word
    uint32_t stride; // bytes between words (memory width)
    uint32_t step;   // address step per word
    uint32_t addr;
    uint32_t nwords;
    uint32_t lead; // words given one by one before the run
};

// Writes the case into a file, through the run path when use_run is set.
std::string write_case(const run_case &c, bool use_run, const bytes_t &data) {
    // Clears engine state so the two writes of a case start alike and give comparable text.
    output_reset();
    conv_settings.format = c.format;
    const out_format &f = out_formats[c.format];
    out_ctx ctx;
    ctx.file.fp = std::tmpfile();
    f.writer(OUT_FILE_BEGIN, ctx, nullptr, 0);
    // The address must be set before OUT_RECORD_BEGIN so the first record opens at c.addr.
    cur_range->out_addr = c.addr;
    f.writer(OUT_RECORD_BEGIN, ctx, nullptr, 0);
    for (uint32_t i = 0; i < c.nwords; ++i) {
        if (use_run && i == c.lead) {
            // Hands all remaining nwords - i words to the run writer. The source is offset by i *
            // stride and the address by i * step. With lead 0 the whole case is one run.
            f.write_run(ctx, data.data() + i * c.stride, c.stride, c.nwords - i, c.width,
                        c.addr + i * c.step, c.step);
            break;
        }
        cur_range->out_addr = c.addr + i * c.step;
        f.writer(OUT_DATA, ctx, data.data() + i * c.stride, c.width);
    }
    // Closes a record only if one is still open, the same way for both paths.
    if (!ctx.line.empty()) f.writer(OUT_RECORD_END, ctx, nullptr, 0);
    f.writer(OUT_FILE_END, ctx, nullptr, 0);
    std::string text;
    // The tmpfile has no name, so its text is read back through the same handle before it is
    // closed.
    std::rewind(ctx.file.fp);
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, ctx.file.fp)) > 0)
        text.append(buf, got);
    std::fclose(ctx.file.fp);
    return text;
}

} // namespace

using RunPathTest = OutputTest;

TEST_F(RunPathTest, SameRecordsAsWordByWord) {
    const run_case cases[] = {
        {FMT_INTEL, 1, 1, 1, 0xFF00, 700, 0},       {FMT_INTEL, 1, 4, 4, 0x3FC00, 500, 3},
        {FMT_INTEL, 1, 4, 1, 0xFFF0, 100, 1},       {FMT_INTEL, 2, 4, 2, 0x1FFE1, 300, 5},
        {FMT_INTEL, 4, 4, 4, 0xFFFFFF00, 200, 0},   {FMT_INTEL, 8, 8, 8, 0x7FF0, 50, 2},
        {FMT_INTEL, 64, 64, 64, 0xFFC0, 4, 1},      {FMT_MOTOROLA, 1, 1, 1, 0x100, 333, 7},
        {FMT_MOTOROLA_S1, 2, 2, 2, 0xFFF0, 100, 0}, {FMT_MOTOROLA_S2, 4, 8, 8, 0x10, 90, 4},
        {FMT_MOTOROLA_S3, 1, 2, 1, 0, 257, 30},     {FMT_TEKTRONIX, 1, 1, 1, 0x100, 333, 0},
        {FMT_TEKTRONIX, 2, 4, 4, 0xFFFE, 99, 11},   {FMT_TEKTRONIX, 64, 64, 64, 0, 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(out_formats[c.format].name) + " width " + std::to_string(c.width) +
                     " step " + std::to_string(c.step) + " lead " + std::to_string(c.lead));
        ASSERT_NE(out_formats[c.format].write_run, nullptr);
        // The writers see the word width through cur_range, which SetUp aimed at this range.
        range.romwidth = c.width;
        const bytes_t data = seq(c.nwords * c.stride, 7);
        std::string one_by_one = write_case(c, false, data);
        std::string run = write_case(c, true, data);
        // Each data byte takes two hex digits, so text no longer than nwords * width * 2 would
        // mean data went missing. Intel width 1 with 700 words must exceed 1400 characters.
        EXPECT_GT(one_by_one.size(), c.nwords * 2u * static_cast<unsigned>(c.width));
        EXPECT_EQ(run, one_by_one);
    }
}
