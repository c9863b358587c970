// Output engine: byte ordering, lanes, output files and the writer protocol.
#include "output/output.h"

#include "coff/coff.h"
#include "diag/diag.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

out_ctx out_ctxs[OUT_MAX_CTX];

namespace {

// Stream buffers of the contexts: records are written a line at a time, and a
// large buffer keeps the number of system writes low on the hot path. Plain
// static storage: a fatal exit flushes the streams after static destructors
// have run, so the buffers must never be destroyed.
constexpr std::size_t OUT_BUF_SIZE = 1 << 16;
char out_bufs[OUT_MAX_CTX][OUT_BUF_SIZE];

inline out_writer cur_writer() {
    return out_formats[conv_settings.format].writer;
}

inline int lane_count(const rom_range &r) {
    return r.romwidth < r.memwidth ? r.memwidth / r.romwidth : 1;
}

// Reverses each group of `group` bytes. A final group shorter than `group`
// (a run that ends inside a data word) is reversed within itself: the tail is
// treated as a narrower word of its own, and no byte past the run is touched.
void reverse_groups(unsigned char *bytes, uint32_t n, uint32_t group) {
    for (uint32_t at = 0; at < n; at += group) {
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

bool out_order_needed() {
    return data_reversal() != 0 || lane_reversal() != 0;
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
    const bool binary = conv_settings.format == FMT_BINARY;
    out_writer writer = cur_writer();
    for (int i = 0; i < r->nfiles; ++i) {
        int c = conv_settings.order == ORDER_MS ? r->nfiles - 1 - i : i;
        out_ctx &ctx = out_ctxs[c];
        const std::string &name = r->files[static_cast<std::size_t>(i)];
        if (!outfile_open(ctx.file, name, binary, OUTFILE_HEX))
            diag_message(MSG_FATAL, "cannot open output file '%s': %s", name.c_str(),
                         std::strerror(errno));
        std::setvbuf(ctx.file.fp, out_bufs[c], _IOFBF, OUT_BUF_SIZE);
        ctx.rec_addr = 0;
        ctx.line.clear();
        ctx.line.reserve(128);
        ctx.flag = 0;
        writer(OUT_FILE_BEGIN, ctx, nullptr, 0);
    }
}

void out_write_units(const unsigned char *bytes, uint32_t nbytes) {
    rom_range *r = cur_range;
    if (!r->files_open) out_open_files();
    out_writer writer = cur_writer();
    const int lanes = lane_count(*r);
    const uint32_t romw = static_cast<uint32_t>(r->romwidth);
    const uint32_t memw = static_cast<uint32_t>(r->memwidth);

    if (r->cur_addr != r->last_addr && !conv_settings.zero) {
        r->out_addr = conv_settings.byte_mode ? r->cur_addr / memw : r->cur_addr;
        for (int k = 0; k < lanes; ++k)
            writer(OUT_RECORD_BEGIN, out_ctxs[k], nullptr, 0);
    }

    uint32_t n = nbytes;
    if (romw > memw) {
        while (n > 0) {
            uint32_t c = std::min(romw, n);
            if (c % memw != 0) {
                std::fputs("INTERNAL ERROR: misaligned internal data write (ABORT)\n", stderr);
                diag_exit(1);
            }
            writer(OUT_DATA, out_ctxs[0], bytes, static_cast<int>(c));
            bytes += c;
            r->cur_addr += c;
            r->out_addr += c;
            r->last_addr = r->cur_addr;
            n -= c;
        }
        return;
    }

    const uint32_t step = conv_settings.byte_mode ? romw : memw;
    // Only whole memory words are written: a short tail is reported below
    // instead of reading past the caller's bytes.
    out_run_writer run = out_formats[conv_settings.format].write_run;
    if (run && n >= memw) {
        // Each lane's words in one call: the same records as word by word,
        // since a writer keeps its state per file and is given each address.
        const uint32_t nwords = n / memw;
        for (int k = 0; k < lanes; ++k)
            run(out_ctxs[k], bytes + static_cast<uint32_t>(k) * romw, memw, nwords,
                static_cast<int>(romw), r->out_addr, step);
        bytes += nwords * memw;
        r->cur_addr += nwords * memw;
        r->last_addr = r->cur_addr;
        r->out_addr += nwords * step;
        n -= nwords * memw;
    }
    while (n >= memw) {
        for (int k = 0; k < lanes; ++k)
            writer(OUT_DATA, out_ctxs[k], bytes + static_cast<uint32_t>(k) * romw,
                   static_cast<int>(romw));
        bytes += memw;
        r->cur_addr += memw;
        r->last_addr = r->cur_addr;
        r->out_addr += step;
        n -= memw;
    }
    if (n != 0) diag_message(MSG_INTERNAL, "nbytes not a multiple of mem width/rom width");
}

void out_flush_records() {
    rom_range *r = cur_range;
    if (!r || !r->files_open) return;
    out_writer writer = cur_writer();
    for (int k = 0; k < r->nfiles; ++k)
        if (!out_ctxs[k].line.empty()) writer(OUT_RECORD_END, out_ctxs[k], nullptr, 0);
}

void out_close_files() {
    rom_range *r = cur_range;
    if (!r || !r->files_open) return;
    out_flush_records();
    out_writer writer = cur_writer();
    outfile *files[OUT_MAX_CTX];
    for (int k = 0; k < r->nfiles; ++k) {
        writer(OUT_FILE_END, out_ctxs[k], nullptr, 0);
        files[k] = &out_ctxs[k].file;
    }
    // The range's files go under their names as soon as all are complete: a
    // later failure of the run leaves these finished files in place.
    outfile_finish_set(files, r->nfiles);
    r->files_open = false;
}
