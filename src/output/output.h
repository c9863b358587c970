// Output engine: the format table, byte ordering, lanes and output files, and
// the record-writer protocol that every format implements.
#pragma once

#include "output/outfile.h"

#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <string>
#include <vector>

enum out_kind {
    OUT_FILE_BEGIN = 1,
    OUT_RECORD_BEGIN = 2,
    OUT_DATA = 3,
    OUT_RECORD_END = 4,
    OUT_FILE_END = 5,
};

struct sect_spec;

// What the engine hands the writers besides the bytes. The engine keeps it
// current before every call, so no writer reads settings, the section entry
// being placed or the COFF header for itself.
struct out_job {
    int format = 0;                  // row of out_formats (the Motorola-S variant)
    int romwidth = 1;                // bytes (Generic spaces its ROM words)
    int olength = 20;                // Generic: most ROM words per line
    uint32_t addr = 0;               // the range's out_addr: where a record begins
    uint32_t entry_point = 0;        // from the COFF header (Extended Tektronix trailer)
    const sect_spec *entry = nullptr;  // section entry being written; null for none
    const sect_spec *warned = nullptr; // entry last warned about a cut address (whole run)
};

// One output file of the range being written. Records are built in place in
// the context's buffer, which goes to the file in large blocks.
struct out_ctx {
    outfile file;             // the output file of this lane
    std::vector<char> buf;    // text (or bytes) on their way to the file
    std::size_t used = 0;     // bytes held in buf
    std::size_t line_at = 0;  // start of the record in progress; == used: none
    unsigned sum = 0;         // checksum of the counted record in progress
    uint32_t rec_addr = 0;    // address at which a record was last begun or data received
    int flag = 0;             // writer-specific
    out_job *job = nullptr;
    // The data of the last record begun on contiguous bytes, with its digits
    // and what they added to the checksum: a record of the same bytes (fill,
    // erased or zeroed areas) copies them instead of encoding them again.
    struct {
        std::size_t n = 0; // bytes; 0: nothing held
        unsigned sum = 0;
        unsigned char raw[64];
        char text[128];
    } last_data;

    bool in_line() const { return used > line_at; }
    std::size_t line_len() const { return used - line_at; }
};

constexpr int OUT_MAX_CTX = 8;
extern out_ctx out_ctxs[OUT_MAX_CTX];

using out_writer = void (*)(int kind, out_ctx &ctx, const unsigned char *bytes, int count);

// A run of ROM words for one lane: word i is the `count` bytes at
// bytes + i * stride and belongs at output address addr + i * step.
struct out_run {
    const unsigned char *bytes;
    uint32_t stride;
    uint32_t nwords;
    int count;
    uint32_t addr;
    uint32_t step;
};
// A writer's data step. OUT_DATA is the run of one word at the job's address.
using out_run_writer = void (*)(out_ctx &ctx, const out_run &run);
// The run an OUT_DATA call stands for: `count` bytes at the job's address.
inline out_run out_one_word(const out_ctx &ctx, const unsigned char *bytes, int count) {
    return {bytes, 0, 1, count, ctx.job->addr, 0};
}

struct out_format {
    const char *name;
    int min_width; // bytes
    const char *ext;
    out_writer writer;
    out_run_writer put;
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

void output_reset(); // run-wide engine state (run start)

void out_order_bytes(unsigned char *bytes, uint32_t nbytes);
void out_write_units(const unsigned char *bytes, uint32_t nbytes);
// Orders and writes a run that is in target order: nbytes at bytes, continued
// by nmore bytes at more (pad bytes kept apart from the caller's). The
// caller's bytes are never written: bytes that keep their place go out from
// where they lie, others through an ordered copy of a block at a time.
void out_write_target(const unsigned char *bytes, uint64_t nbytes,
                      const unsigned char *more = nullptr, uint64_t nmore = 0);
// Writes whole memory words that each stay a ROM word of their own, also
// where ROM words are wider (image-mode fill between and after sections).
void out_write_words(const unsigned char *bytes, uint32_t nbytes);
// The one way a context's bytes reach its file: a checked write of a block
// (a failed write ends the run with the file's name and the reason).
void out_emit(out_ctx &ctx, const char *bytes, std::size_t n);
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
// Their data steps, each taking a whole run of one lane's ROM words.
void put_debug(out_ctx &ctx, const out_run &run);
void put_intel(out_ctx &ctx, const out_run &run);
void put_motorola(out_ctx &ctx, const out_run &run);
void put_qv_tagged(out_ctx &ctx, const out_run &run);
void put_tektronix(out_ctx &ctx, const out_run &run);
void put_ascii_hex(out_ctx &ctx, const out_run &run);
void put_generic(out_ctx &ctx, const out_run &run);
void put_binary(out_ctx &ctx, const out_run &run);
void put_qv_txt(out_ctx &ctx, const out_run &run);
