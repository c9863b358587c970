/*
 * Builds the byte images that conversion tests compare against, and runs romcast once on a
 * generated COFF program. The word helpers and cat compose expected images, with the word helper
 * chosen by the target's byte order. convert writes the program into a fresh scratch directory and
 * hands the arguments to a runner.
 */
#include "support/conversion.h"

#include "support/bytes.h"

bytes_t le32(uint32_t v) {
    // Lowest byte first: 0x12345678 gives 78 56 34 12; be32 gives the reverse.
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

bytes_t be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

bytes_t cat(std::initializer_list<bytes_t> parts) {
    bytes_t out;
    for (const bytes_t &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

bytes_t boot_text() {
    return counting(0x20, 0x40);
}

bytes_t boot_data() {
    return counting(6, 0xA0);
}

// Six bytes of .data are followed by two zero bytes so the next word starts on a four-byte
// boundary (6 + 2 = 8).
bytes_t text_and_data_table(bytes_t (*word)(uint32_t)) {
    return cat({word(0x100),
                word(0x20),
                word(0x100),
                boot_text(),
                word(6),
                word(0x200),
                boot_data(),
                {0, 0},
                word(0)});
}

std::string read_output(bool binary, const std::string &path) {
    return binary ? read_file(path) : read_text_file(path);
}

run_result convert(const coff_builder &b, const std::vector<std::string> &args,
                   romcast_runner run) {
    // The directory and prog.out are removed when convert returns, after run has already captured
    // the output.
    scratch_dir dir;
    b.write(dir.file("prog.out"));
    return run(args, dir.path);
}
