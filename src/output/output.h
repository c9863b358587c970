// Output engine: the format table, byte ordering, lanes and output files, and
// the record-writer protocol that every format implements.
#pragma once

#include "output/outfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

enum out_kind {
    OUT_FILE_BEGIN = 1,
    OUT_RECORD_BEGIN = 2,
    OUT_DATA = 3,
    OUT_RECORD_END = 4,
    OUT_FILE_END = 5,
};

// One output file of the range being written.
struct out_ctx {
    outfile file;          // the output file of this lane
    std::string line;      // the record being built; empty: none in progress
    uint32_t rec_addr = 0; // address at which a record was last begun or data received
    int flag = 0;          // writer-specific
};

// The one way a context's bytes reach its file: a checked write of a block
// (a failed write ends the run with the file's name and the reason).
inline void out_put(out_ctx &ctx, const char *data, std::size_t n) {
    outfile_write(ctx.file, data, n);
}
inline void out_put(out_ctx &ctx, const char *text) {
    out_put(ctx, text, std::strlen(text));
}

constexpr int OUT_MAX_CTX = 8;
extern out_ctx out_ctxs[OUT_MAX_CTX];

using out_writer = void (*)(int kind, out_ctx &ctx, const unsigned char *bytes, int count);

// Optional fast path of a writer: the same as nwords OUT_DATA calls of `count`
// bytes each, word i taken from bytes + i * stride with out_addr = addr + i * step.
using out_run_writer = void (*)(out_ctx &ctx, const unsigned char *bytes, uint32_t stride,
                                uint32_t nwords, int count, uint32_t addr, uint32_t step);

struct out_format {
    const char *name;
    int min_width; // bytes
    const char *ext;
    out_writer writer;
    out_run_writer write_run = nullptr; // null: the engine calls writer word by word
};

constexpr int OUT_FORMAT_COUNT = 12;
extern const out_format out_formats[OUT_FORMAT_COUNT];

enum {
    FMT_DEBUG = 0,
    FMT_INTEL = 1,
    FMT_MOTOROLA = 2,
    FMT_MOTOROLA_S1 = 3,
    FMT_MOTOROLA_S2 = 4,
    FMT_MOTOROLA_S3 = 5,
    FMT_QV_TAGGED = 6,
    FMT_TEKTRONIX = 7,
    FMT_ASCII_HEX = 8,
    FMT_GENERIC = 9,
    FMT_BINARY = 10,
    FMT_QV_TXT = 11,
};

void output_reset(); // run-wide writer state (run start)

void out_order_bytes(unsigned char *bytes, uint32_t nbytes);
// False when out_order_bytes leaves every byte where it is (for the current
// range, entry and settings), so data can be written from where it lies.
bool out_order_needed();
void out_write_units(const unsigned char *bytes, uint32_t nbytes);
void out_open_files();
void out_flush_records();
void out_close_files();
int hex_encode(char *dest, const unsigned char *bytes, int n);

// Record writers, one per format family.
void write_debug(int kind, out_ctx &ctx, const unsigned char *bytes, int count);
void write_intel(int kind, out_ctx &ctx, const unsigned char *bytes, int count);
void write_motorola(int kind, out_ctx &ctx, const unsigned char *bytes, int count);
void write_qv_tagged(int kind, out_ctx &ctx, const unsigned char *bytes, int count);
void write_tektronix(int kind, out_ctx &ctx, const unsigned char *bytes, int count);
void write_ascii_hex(int kind, out_ctx &ctx, const unsigned char *bytes, int count);
void write_generic(int kind, out_ctx &ctx, const unsigned char *bytes, int count);
void write_binary(int kind, out_ctx &ctx, const unsigned char *bytes, int count);
void write_qv_txt(int kind, out_ctx &ctx, const unsigned char *bytes, int count);
void write_intel_run(out_ctx &ctx, const unsigned char *bytes, uint32_t stride, uint32_t nwords,
                     int count, uint32_t addr, uint32_t step);
void write_motorola_run(out_ctx &ctx, const unsigned char *bytes, uint32_t stride, uint32_t nwords,
                        int count, uint32_t addr, uint32_t step);
void write_tektronix_run(out_ctx &ctx, const unsigned char *bytes, uint32_t stride, uint32_t nwords,
                         int count, uint32_t addr, uint32_t step);
