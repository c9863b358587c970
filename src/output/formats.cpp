// The format table: one row per output format, indexed by conv_settings.format.
#include "output/output.h"

// The engine picks a row by conv_settings.format and calls its writer for file and record events
// and its put for runs of words. The four Motorola rows share functions; write_motorola picks the
// record size from the job's format.
const out_format out_formats[OUT_FORMAT_COUNT] = {
    {"DEBUG", 1, ".d00", write_debug, put_debug},
    {"Intel", 1, ".i00", write_intel, put_intel},
    {"Motorola-S", 1, ".m00", write_motorola, put_motorola},
    {"Motorola-S1", 1, ".m00", write_motorola, put_motorola},
    {"Motorola-S2", 1, ".m00", write_motorola, put_motorola},
    {"Motorola-S3", 1, ".m00", write_motorola, put_motorola},
    {"QV-Tagged", 2, ".t00", write_qv_tagged, put_qv_tagged},
    {"Extended Tektronix", 1, ".x00", write_tektronix, put_tektronix},
    {"ASCII-Hex", 1, ".a00", write_ascii_hex, put_ascii_hex},
    {"Generic", 1, ".s00", write_generic, put_generic},
    {"Binary", 1, ".b00", write_binary, put_binary},
    {"QV-TXT", 1, ".txt", write_qv_txt, put_qv_txt},
};
