// The format table: one row per output format, indexed by conv_settings.format.
#include "output/output.h"
#include "output/record.h"

const out_format out_formats[OUT_FORMAT_COUNT] = {
    {"DEBUG", 1, ".d00", write_debug},
    {"Intel", 1, ".i00", write_intel, write_intel_run},
    {"Motorola-S", 1, ".m00", write_motorola, write_motorola_run},
    {"Motorola-S1", 1, ".m00", write_motorola, write_motorola_run},
    {"Motorola-S2", 1, ".m00", write_motorola, write_motorola_run},
    {"Motorola-S3", 1, ".m00", write_motorola, write_motorola_run},
    {"QV-Tagged", 2, ".t00", write_qv_tagged},
    {"Extended Tektronix", 1, ".x00", write_tektronix, write_tektronix_run},
    {"ASCII-Hex", 1, ".a00", write_ascii_hex},
    {"Generic", 1, ".s00", write_generic},
    {"Binary", 1, ".b00", write_binary},
    {"QV-TXT", 1, ".txt", write_qv_txt},
};

void output_reset() {
    motorola_reset();
}
