// Output engine: byte ordering, lanes, output files and the writer protocol.
#include "output/output.h"

#include "coff/coff.h"
#include "diag/diag.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"

#include <algorithm>
#include <numeric>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

out_ctx out_ctxs[OUT_MAX_CTX];

namespace {

// What the writers are told; brought up to date before they are called.
out_job job;

void sync_job() {
    job.format = conv_settings.format;
    job.olength = conv_settings.olength;
    job.entry = cur_sect;
    job.entry_point = coff_entry;
    if (const rom_range *r = cur_range) {
        job.romwidth = r->romwidth;
        job.addr = r->out_addr;
    }
}

inline out_writer cur_writer() {
    return out_formats[conv_settings.format].writer;
}

inline int lane_count(const rom_range &r) {
    return r.romwidth < r.memwidth ? r.memwidth / r.romwidth : 1;
}

// Reverses each group of `group` bytes. A final group shorter than `group`
// (a run that ends inside a data word) is reversed within itself: the tail is
// treated as a narrower word of its own, and no byte past the run is touched.
// Whole groups of 2, 4 and 8 bytes, the usual data and ROM word widths, are
// swapped as machine words, which the compiler turns into vector code; a run
// of 16-bit words ordered one byte at a time took as long as encoding it.
template <typename U, U (*swap)(U)>
uint32_t swap_whole(unsigned char *bytes, uint32_t n) {
    const uint32_t whole = n / sizeof(U) * sizeof(U);
    for (uint32_t at = 0; at < whole; at += sizeof(U)) {
        U v;
        std::memcpy(&v, bytes + at, sizeof v);
        v = swap(v);
        std::memcpy(bytes + at, &v, sizeof v);
    }
    return whole;
}
uint16_t swap16(uint16_t v) { return __builtin_bswap16(v); }
uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
uint64_t swap64(uint64_t v) { return __builtin_bswap64(v); }

void reverse_groups(unsigned char *bytes, uint32_t n, uint32_t group) {
    uint32_t at = 0;
    if (group == 2) at = swap_whole<uint16_t, swap16>(bytes, n);
    else if (group == 4) at = swap_whole<uint32_t, swap32>(bytes, n);
    else if (group == 8) at = swap_whole<uint64_t, swap64>(bytes, n);
    for (; at < n; at += group) {
        uint32_t len = std::min(group, n - at);
        std::reverse(bytes + at, bytes + at + len);
    }
}

} // namespace

namespace {

// Group sizes out_order_bytes reverses in; 0 where it leaves the bytes alone.
uint32_t data_reversal() {
    int order = conv_settings.order;
    int dw = cur_sect ? cur_sect->datawidth : conv_settings.datawidth;
    if (dw > 1 &&
        ((coff_big_endian && order == ORDER_LS) || (!coff_big_endian && order == ORDER_MS)))
        return static_cast<uint32_t>(dw);
    return 0;
}
uint32_t lane_reversal() {
    const rom_range *r = cur_range;
    int w = r ? std::min(r->romwidth, r->memwidth) : 1;
    return w > 1 && conv_settings.order == ORDER_LS ? static_cast<uint32_t>(w) : 0;
}

} // namespace

void out_order_bytes(unsigned char *bytes, uint32_t nbytes) {
    if (uint32_t dw = data_reversal()) reverse_groups(bytes, nbytes, dw);
    if (uint32_t w = lane_reversal()) reverse_groups(bytes, nbytes, w);
}

void output_reset() {
    job = out_job{};
}

void out_emit(out_ctx &ctx, const char *bytes, std::size_t n) {
    outfile_write(ctx.file, bytes, n);
}

namespace {

// Bytes ordered per copy: a whole number of data, memory and ROM words, so
// that ordering and writing block by block equals doing it for the whole run.
constexpr uint64_t ORDER_BLOCK = 256 * 1024;
// Bytes written per call when nothing moves (out_write_units counts in 32 bits).
constexpr uint64_t DIRECT_BLOCK = uint64_t(1) << 30;

uint64_t whole_units(uint64_t unit, uint64_t block) {
    return unit >= block ? unit : block / unit * unit;
}

} // namespace

namespace {

// Bytes of the run and of the current entry that ordering treats as one:
// a whole number of data, memory and ROM words.
uint64_t order_unit() {
    const rom_range *r = cur_range;
    return std::lcm(std::lcm<uint64_t>(uint64_t(std::max(r->memwidth, 1)),
                                       uint64_t(std::max(r->romwidth, 1))),
                    uint64_t(std::max(data_reversal(), 1u)));
}

// Orders (when the order needs it) and writes a run, a block at a time.
void write_target_blocks(const unsigned char *bytes, uint64_t nbytes, uint64_t unit) {
    if (data_reversal() == 0 && lane_reversal() == 0) {
        const uint64_t block = whole_units(unit, DIRECT_BLOCK);
        for (uint64_t at = 0; at < nbytes; at += block)
            out_write_units(bytes + at, uint32_t(std::min(block, nbytes - at)));
        return;
    }
    static std::vector<unsigned char> work;
    const uint64_t block = whole_units(unit, ORDER_BLOCK);
    for (uint64_t at = 0; at < nbytes; at += block) {
        const uint64_t c = std::min(block, nbytes - at);
        if (work.size() < c) work.resize(c);
        std::memcpy(work.data(), bytes + at, c);
        out_order_bytes(work.data(), uint32_t(c));
        out_write_units(work.data(), uint32_t(c));
    }
}

} // namespace

void out_write_target(const unsigned char *bytes, uint64_t nbytes, const unsigned char *more,
                      uint64_t nmore) {
    const uint64_t unit = order_unit();
    // Whole units of the caller's bytes go as they are; the rest of them and
    // the pad bytes are put together in a copy.
    const uint64_t lead = nmore ? nbytes / unit * unit : nbytes;
    write_target_blocks(bytes, lead, unit);
    if (lead == nbytes + nmore) return;
    std::vector<unsigned char> rest(bytes + lead, bytes + nbytes);
    rest.insert(rest.end(), more, more + nmore);
    write_target_blocks(rest.data(), rest.size(), unit);
}

void out_open_files() {
    rom_range *r = cur_range;
    // The configuration refuses ranges needing more lanes than contexts; this
    // guards the contexts should a range ever reach here otherwise.
    if (r->nfiles > OUT_MAX_CTX || r->nfiles != lane_count(*r) ||
        static_cast<std::size_t>(r->nfiles) > r->files.size())
        diag_message(MSG_INTERNAL, "range '%s' has %d output files for %d lanes", r->name,
                     r->nfiles, lane_count(*r));
    r->files_open = true;
    r->out_addr = 0;
    r->last_addr = 0;
    sync_job();
    const bool binary = conv_settings.format == FMT_BINARY;
    out_writer writer = cur_writer();
    for (int i = 0; i < r->nfiles; ++i) {
        int c = conv_settings.order == ORDER_MS ? r->nfiles - 1 - i : i;
        out_ctx &ctx = out_ctxs[c];
        const std::string &name = r->files[static_cast<std::size_t>(i)];
        if (!outfile_open(ctx.file, name, binary, OUTFILE_HEX))
            diag_message(MSG_FATAL, "cannot open output file '%s': %s", name.c_str(),
                         std::strerror(errno));
        ctx.used = ctx.line_at = 0;
        ctx.sum = 0;
        ctx.rec_addr = 0;
        ctx.flag = 0;
        ctx.last_data.n = 0;
        ctx.job = &job;
        writer(OUT_FILE_BEGIN, ctx, nullptr, 0);
    }
}

namespace {

// out_write_units; with words_apart set, every memory word is a ROM word of
// its own even where ROM words are wider.
void write_units(const unsigned char *bytes, uint32_t nbytes, bool words_apart) {
    rom_range *r = cur_range;
    if (!r->files_open) out_open_files();
    sync_job();
    const out_format &format = out_formats[conv_settings.format];
    const int lanes = lane_count(*r);
    const uint32_t memw = static_cast<uint32_t>(r->memwidth);
    const bool wide = static_cast<uint32_t>(r->romwidth) > memw;
    const uint32_t romw = wide && words_apart ? memw : static_cast<uint32_t>(r->romwidth);

    if (r->cur_addr != r->last_addr && !conv_settings.zero) {
        r->out_addr = conv_settings.byte_mode ? r->cur_addr / memw : r->cur_addr;
        job.addr = r->out_addr;
        for (int k = 0; k < lanes; ++k)
            format.writer(OUT_RECORD_BEGIN, out_ctxs[k], nullptr, 0);
    }

    // Moves the range on by `taken` bytes of which the records carry `stepped` addresses.
    auto advance = [r](uint32_t taken, uint32_t stepped) {
        r->cur_addr += taken;
        r->last_addr = r->cur_addr;
        r->out_addr += stepped;
    };

    if (wide) {
        // One lane whose ROM words hold several memory words; the run may end
        // in a shorter ROM word.
        const uint32_t whole = nbytes / romw;
        const uint32_t rest = nbytes % romw;
        if ((whole > 0 && romw % memw != 0) || rest % memw != 0) {
            std::fputs("INTERNAL ERROR: misaligned internal data write (ABORT)\n", stderr);
            diag_exit(1);
        }
        if (whole > 0) {
            format.put(out_ctxs[0], {bytes, romw, whole, static_cast<int>(romw), r->out_addr, romw});
            advance(whole * romw, whole * romw);
        }
        if (rest > 0) {
            format.put(out_ctxs[0], {bytes + whole * romw, rest, 1, static_cast<int>(rest),
                                     r->out_addr, rest});
            advance(rest, rest);
        }
        return;
    }

    // Each lane takes its ROM word of every memory word in one pass.
    const uint32_t step = conv_settings.byte_mode ? romw : memw;
    const uint32_t nwords = nbytes / memw;
    if (nwords > 0) {
        for (int k = 0; k < lanes; ++k)
            format.put(out_ctxs[k], {bytes + static_cast<uint32_t>(k) * romw, memw, nwords,
                                     static_cast<int>(romw), r->out_addr, step});
        advance(nwords * memw, nwords * step);
    }
    // Only whole memory words are written: a short tail is reported instead
    // of reading past the caller's bytes.
    if (nbytes % memw != 0)
        diag_message(MSG_INTERNAL, "nbytes not a multiple of mem width/rom width");
}

} // namespace

void out_write_units(const unsigned char *bytes, uint32_t nbytes) {
    write_units(bytes, nbytes, false);
}

void out_write_words(const unsigned char *bytes, uint32_t nbytes) {
    write_units(bytes, nbytes, true);
}

void out_flush_records() {
    rom_range *r = cur_range;
    if (!r || !r->files_open) return;
    sync_job();
    out_writer writer = cur_writer();
    for (int k = 0; k < r->nfiles; ++k)
        if (out_ctxs[k].in_line()) writer(OUT_RECORD_END, out_ctxs[k], nullptr, 0);
}

void out_close_files() {
    rom_range *r = cur_range;
    if (!r || !r->files_open) return;
    out_flush_records();
    out_writer writer = cur_writer();
    outfile *files[OUT_MAX_CTX];
    for (int k = 0; k < r->nfiles; ++k) {
        out_ctx &ctx = out_ctxs[k];
        writer(OUT_FILE_END, ctx, nullptr, 0);
        out_emit(ctx, ctx.buf.data(), ctx.used);
        ctx.used = ctx.line_at = 0;
        files[k] = &ctx.file;
    }
    // The range's files go under their names as soon as all are complete: a
    // later failure of the run leaves these finished files in place.
    outfile_finish_set(files, r->nfiles);
    r->files_open = false;
}
