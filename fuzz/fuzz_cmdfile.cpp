// The command-file lexer and grammar: the input is a command file, read with
// a small valid COFF file. The conversion runs too, so that ranges, lanes, file
// lists and section placements reach the image builder and the writers.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_begin(data, size);
    fuzz_write_fixture("a.out");
    fuzz_write_file("fuzz.cmd", data, size);
    fuzz_run({"a.out", "fuzz.cmd"});
    fuzz_end();
    return 0;
}
