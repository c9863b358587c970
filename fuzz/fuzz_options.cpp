// The option parser: the input is the command line, one word per line (a NUL
// byte also ends a word). A small valid COFF file a.out and a command file
// c.cmd are there to be named.
#include "harness.h"

#include <cstring>

namespace {

constexpr std::size_t MAX_WORDS = 64;

const char small_cmd[] = "ROMS { R: o = 0x100, l = 0x100, files = { r.x } }\n"
                         "SECTIONS { .text .data }\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_begin(data, size);
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n' || c == '\0') {
            if (words.size() == MAX_WORDS) break;
            words.emplace_back();
        } else {
            words.back() += c;
        }
    }
    fuzz_write_fixture("a.out");
    fuzz_write_file("c.cmd", reinterpret_cast<const uint8_t *>(small_cmd), std::strlen(small_cmd));
    fuzz_run(words);
    fuzz_end();
    return 0;
}
